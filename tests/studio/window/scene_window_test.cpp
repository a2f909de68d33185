// The scene screen in the studio's window on the test's X server: a thing of the kit dragged from
// the palette into the view, moved by its x arrow and saved with Ctrl+S is written into the
// page's scene block (what the page then builds is the scene road's test, in-process).
#include <gtest/gtest.h>

#include <signal.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "bin/default_game.h"
#include "common/files.h"
#include "common/format.h"
#include "studio/driver.h"
#include "studio/games_folder.h"
#include "studio/scene_drag.h"
#include "studio/scene_screen/scene_screen.h"
#include "fir_drop.h"
#include "studio_program.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using studio_window_test::find_window;
using studio_window_test::output_of;
using studio_window_test::press_keys;
using studio_window_test::StudioProgram;
using studio_window_test::drag_in;

std::optional<std::vector<editor::Thing>> saved_things(const fs::path& page) {
  const auto text = common::read_utf8_file(page);
  if (!text) return std::nullopt;
  return scene_screen::show_page_scene(*text).things;
}

TEST(StudioSceneWindow, AKitThingDraggedIntoTheViewMovedAndSavedIsWritten) {
  TempFolder temp;
  const fs::path games = temp.path() / "games", err = temp.path() / "err.txt";
  const auto id = kestrune::make_default_game(games);
  ASSERT_TRUE(id) << id.error();
  const fs::path page = games / *id / "index.html";

  StudioProgram program({"--studio", games.string(), "--store", (temp.path() / "app/k.kept").string(), "--u", "2",
                         "--screen", "scene", "--rects"},
                        temp.path(), temp.path(), err);
  const std::optional<std::string> placed = program.wait_line_starting("  window at ");
  ASSERT_TRUE(placed) << program.all_lines() << read_file_text(err);
  float wx = 0, wy = 0;
  unsigned width = 0, height = 0;
  ASSERT_EQ(std::sscanf(placed->c_str(), "  window at %f,%f (%u×%u", &wx, &wy, &width, &height), 4) << *placed;
  const std::optional<std::string> save = program.wait_line_starting("  header.save at ");
  ASSERT_TRUE(save) << program.all_lines();

  // The same studio in-process, arranged at the window's size and scale, says where the palette,
  // the view and, after the same drop, the x arrow are.
  studio::Studio mirror = studio_test::make_studio(temp.path() / "mirror");
  ASSERT_TRUE(mirror.open_games_folder(games));
  ASSERT_EQ(mirror.screen, studio::StudioScreen::scene);
  studio_test::Driver driver(mirror, 2, static_cast<float>(width), static_cast<float>(height));
  driver.frame();
  driver.frame();
  {
    float sx = 0, sy = 0;
    ASSERT_EQ(std::sscanf(save->c_str(), "  header.save at %f,%f", &sx, &sy), 2);
    const ui::Rect s = *driver.rect("header.save");
    ASSERT_NEAR(s.x + s.width / 2, sx, 1) << "the window and the mirror are arranged alike";
    ASSERT_NEAR(s.y + s.height / 2, sy, 1);
  }
  const ui::Rect item = *driver.rect("asset:fir");  // the bench's kit comes first in the palette
  const ui::Rect view = *driver.rect("scene.view");
  const ui::Point from{std::round(item.x + item.width / 2), std::round(item.y + item.height / 2)};
  const ui::Point middle{std::round(view.x + view.width / 2), std::round(view.y + view.height / 2)};
  studio_test::left_drag(driver, from, middle);
  ASSERT_EQ(mirror.scene.things.size(), 1u);
  const editor::Vec3 dropped = mirror.scene.things[0].at;
  driver.frame();
  const auto arrow = studio_test::x_arrow_drag(mirror.scene, mirror.scene.things[0].id, *driver.rect("scene.view"), 60);
  ASSERT_TRUE(arrow);

  const unsigned long window = find_window("^Kestrune");
  ASSERT_NE(window, 0u);
  drag_in(window, from, middle);
  drag_in(window, arrow->grab, arrow->to);
  press_keys("ctrl+s");
  std::optional<std::vector<editor::Thing>> things;
  for (int wait = 0; wait < 100; ++wait) {
    things = saved_things(page);
    if (things && !things->empty()) break;
    std::this_thread::sleep_for(100ms);
  }
  ASSERT_TRUE(things && things->size() == 1u) << program.all_lines() << read_file_text(err);
  const editor::Thing& fir = things->front();
  EXPECT_EQ(fir.kit, std::optional<std::string>("fir"));
  EXPECT_NEAR(fir.at[2], dropped[2], 1e-3);
  EXPECT_GT(fir.at[0], dropped[0] + 0.5);
  studio_window_test::close_window(window);
  EXPECT_EQ(program.wait_exit(), 0) << read_file_text(err);
}

// A signal can't wait for an answer: the studio ends with the signal's status, its page as it was
// saved, and the fir dropped into the scene kept in a copy of the page in the application folder,
// which the terminal names. A second close by signal keeps its own copy beside the first, and the
// studio started again on the game says where they are.
TEST(StudioSceneWindow, AClosingSignalKeepsTheChangesNotSavedAside) {
  TempFolder temp;
  const fs::path games = temp.path() / "games", home = temp.path() / "home";
  const auto id = kestrune::make_default_game(games);
  ASSERT_TRUE(id) << id.error();
  fs::create_directories(home);
  const fs::path page = games / *id / "index.html";
  const std::string saved = read_file_text(page);
  std::vector<fs::path> copies;
  for (const int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    const fs::path err = temp.path() / common::format("err-{}.txt", signal);
    StudioProgram program({"--studio", games.string(), "--u", "2", "--screen", "scene", "--rects"}, home, temp.path(),
                          err);
    ASSERT_NE(studio_window_test::drop_a_fir(program, games, temp.path() / "mirror"), 0u) << read_file_text(err);
    std::this_thread::sleep_for(300ms);
    ::kill(program.pid(), signal);
    EXPECT_EQ(program.wait_exit(), 128 + signal) << program.all_lines() << read_file_text(err);
    EXPECT_EQ(read_file_text(page), saved);
    const std::string said = read_file_text(err);
    const std::string before = common::format("kestrune: the changes not saved to {} (scene) are kept in ", *id);
    const std::size_t at = said.find(before), end = said.find("; its page is as it was last saved\n");
    ASSERT_TRUE(at != std::string::npos && end != std::string::npos) << said;
    const fs::path copy = said.substr(at + before.size(), end - at - before.size());
    EXPECT_EQ(copy.parent_path(), home / "Kestrune/unsaved");
    const std::optional<std::vector<editor::Thing>> things = saved_things(copy);
    ASSERT_TRUE(things && things->size() == 1u) << read_file_text(copy);
    EXPECT_EQ(things->front().kit, std::optional<std::string>("fir"));
    copies.push_back(copy);
  }
  ASSERT_NE(copies[0], copies[1]);
  EXPECT_TRUE(fs::exists(copies[0]));

  const fs::path err = temp.path() / "err.txt";
  StudioProgram program({"--studio", games.string()}, home, temp.path(), err);
  EXPECT_TRUE(program.wait_line(common::format(
      "  Changes not saved when Kestrune was closed by a signal are kept in ~/Kestrune/unsaved/{} (and an earlier "
      "copy beside it).",
      copies[1].filename().string())))
      << program.all_lines() << read_file_text(err);
  studio_window_test::close_window(find_window("^Kestrune"));
  EXPECT_EQ(program.wait_exit(), 0) << read_file_text(err);
}

}  // namespace
