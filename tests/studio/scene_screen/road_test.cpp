// The road of an edit from the mouse to a played page: a thing of the kit dragged into the view,
// moved by its x arrow, saved; the saved page then builds it in the page host.
#include <gtest/gtest.h>

#include <cstdlib>

#include "bin/default_game.h"
#include "common/files.h"
#include "common/format.h"
#include "js/big_stack.h"
#include "js/page_host.h"
#include "studio/driver.h"
#include "studio/games_folder.h"
#include "studio/scene_drag.h"
#include "studio/scene_screen/scene_screen.h"
#include "support/command_output.h"

namespace {

TEST(SceneRoad, APlacedAndMovedFirIsSavedAndBuiltByThePage) {
  TempFolder temp;
  const std::filesystem::path games = temp.path() / "games";
  const auto id = kestrune::make_default_game(games);
  ASSERT_TRUE(id) << id.error();
  studio::Studio studio = studio_test::make_studio(temp.path() / "app");
  ASSERT_TRUE(studio.open_games_folder(games));
  ASSERT_EQ(studio.screen, studio::StudioScreen::scene);  // the starting page builds its scene
  studio_test::Driver driver(studio, 2);
  driver.frame();

  const ui::Rect item = *driver.rect("asset:fir");  // the bench's kit comes first in the palette
  const ui::Rect view = *driver.rect("scene.view");
  const ui::Point middle{view.x + view.width / 2, view.y + view.height / 2};
  studio_test::left_drag(driver, {item.x + 3, item.y + 3}, middle);
  ASSERT_EQ(studio.scene.things.size(), 1u);
  const editor::Vec3 dropped = studio.scene.things[0].at;

  // Its x arrow, where the next frame draws it, dragged 60 pixels along itself.
  driver.frame();
  const auto arrow = studio_test::x_arrow_drag(studio.scene, studio.scene.things[0].id, *driver.rect("scene.view"), 60);
  ASSERT_TRUE(arrow);
  studio_test::left_drag(driver, arrow->grab, arrow->to);
  const editor::Vec3 moved = studio.scene.things[0].at;
  EXPECT_GT(moved[0], dropped[0] + 0.5);
  EXPECT_NEAR(moved[2], dropped[2], 1e-3);
  EXPECT_EQ(studio.scene.history.undo.size(), 2u);

  ASSERT_TRUE(studio.save());
  const auto page = common::read_utf8_file(games / *id / "index.html");
  ASSERT_TRUE(page);
  EXPECT_EQ(scene_screen::show_page_scene(*page).things.size(), 1u);

  js::run_on_big_stack([&] {
    js::HostSettings settings = js::HostSettings::make(games, *id);
    settings.hash = "gl";
    settings.real_clock = false;
    auto host = js::PageHost::open(settings);
    ASSERT_TRUE(host) << host.error();
    for (int frame = 0; frame < 120; ++frame) ASSERT_TRUE(host->tick(1000 + frame * 16.7));
    for (const js::ConsoleLine& line : host->state().log) EXPECT_NE(line.kind, "error") << line.text;
    const auto built = host->ask("window.krSceneBuilt");
    EXPECT_EQ(built.value_or(built.error()), "1");
  });

  // And so does a browser.
  if (std::system("command -v chromium >/dev/null && command -v node >/dev/null") != 0) {
    GTEST_SKIP() << "no chromium or node here";
  }
  EXPECT_EQ(command_output(common::format("node {}/tests/studio/scene_screen/play_in_chromium.cjs '{}' '{}' 2>&1",
                                       KESTRUNE_SOURCE_DIR, games.string(), *id)),
            "1\n");
}

}  // namespace
