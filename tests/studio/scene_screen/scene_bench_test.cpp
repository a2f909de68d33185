// The scene screen with the studio's bench: the palette offers what the scene builder builds, and
// a click picks by the bench's box of the thing it built.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "studio/driver.h"
#include "studio/games_folder.h"
#include "studio/scene_screen/scene_screen.h"

namespace {

class SceneBench : public testing::Test {
 protected:
  void SetUp() override {
    studio_test::add_game(temp, "games", "kova", studio_test::page("Kova", studio_test::block("scene", "")));
    ASSERT_TRUE(studio.open_games_folder(temp.path() / "games"));
    ASSERT_TRUE(studio.bench) << "the bench didn't start";
    studio.screen = studio::StudioScreen::scene;
    driver.frame();
  }

  TempFolder temp;
  studio::Studio studio = studio_test::make_studio(temp.path() / "app");
  studio_test::Driver driver{studio, 2};
};

TEST_F(SceneBench, ThePaletteOffersEveryThingTheSceneBuilderBuilds) {
  std::vector<std::string> offered;
  for (const scene_screen::KitEntry& entry : scene_screen::kit_list(studio)) offered.push_back(entry.id);
  const val::JsonValue* kits = studio.scene_state.get("kits");
  ASSERT_TRUE(kits && kits->as_array());
  std::vector<std::string> built;
  for (const val::JsonValue& id : *kits->as_array()) built.push_back(id.as_string() ? *id.as_string() : "");
  EXPECT_EQ(offered, built);
}

TEST_F(SceneBench, AClickPicksByTheBenchsBoxOfTheBuiltThing) {
  scene_screen::place_kit_thing(studio, "fir", {0, 0, 0});
  studio.scene.selection.reset();
  driver.frame();
  driver.frame();
  const auto box = studio.scene.model_boxes.find("fir|1|1");
  ASSERT_NE(box, studio.scene.model_boxes.end());
  EXPECT_GT(box->second[4], 5) << "a fir is taller than the unit box";
  const auto state = [&](std::string_view key) {
    const val::JsonValue* value = studio.scene_state.get(key);
    return value ? value->as_number().value_or(-1) : -1;
  };
  EXPECT_EQ(state("things"), 1);
  EXPECT_GT(state("tris"), 50);

  // High up its crown, where the unit box would miss it; and over it, where the box ends.
  const ui::Rect view = *driver.rect("scene.view");
  const auto click_at = [&](editor::Vec3 point) {
    const auto pixel = studio.scene.camera.project(point, view.width, view.height);
    ASSERT_TRUE(pixel);
    ui::UiInput press = studio_test::Driver::at(
        {view.x + static_cast<float>(pixel->x), view.y + static_cast<float>(pixel->y)});
    press.left_pressed = press.left_down = true;
    driver.frame(press);
    ui::UiInput release = studio_test::Driver::at(press.mouse);
    release.left_released = true;
    driver.frame(release);
  };
  click_at({0, 5, 0});
  EXPECT_EQ(studio.scene.selection, std::optional<editor::ThingId>(studio.scene.things[0].id));
  studio.scene.selection.reset();
  click_at({0, box->second[4] + 1.5, 0});
  EXPECT_EQ(studio.scene.selection, std::nullopt);
}

}  // namespace
