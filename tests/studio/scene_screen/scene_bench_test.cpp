// The scene screen with the studio's bench: the palette offers what the scene builder builds, a
// click picks by the bench's box of the thing it built, and the bench draws each thing where the
// editor puts it through drags and edits.
#include <gtest/gtest.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "common/format.h"
#include "js/script_watch.h"
#include "studio/bench.h"
#include "studio/driver.h"
#include "studio/games_folder.h"
#include "studio/scene_drag.h"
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

// Where the bench drew each kit thing in the last frame, against the editor's world matrix of it
// (the bench's are floats); empty when they agree.
std::string misdrawn(studio::Studio& studio) {
  const Result<val::JsonValue> drawn = studio::bench_ask(studio, "T.drawn.slice(2)");
  if (!drawn || !drawn->as_array()) return "no draws: " + (drawn ? std::string("not a list") : drawn.error());
  std::vector<editor::ThingId> ids;
  for (const editor::Thing& thing : studio.scene.things) {
    if (thing.kit) ids.push_back(thing.id);
  }
  if (drawn->as_array()->size() != ids.size()) return common::format("{} drawn of {}", drawn->as_array()->size(), ids.size());
  for (size_t k = 0; k < ids.size(); ++k) {
    const editor::Mat4 want = studio.scene.world_matrix(ids[k]);
    const val::JsonValue::Array& got = *(*drawn->as_array())[k].as_array();
    for (size_t i = 0; i < 16; ++i) {
      if (!(std::abs(got[i].as_number().value_or(NAN) - want[i]) < 1e-4)) return common::format("thing {} [{}]", ids[k], i);
    }
  }
  return "";
}

// A group dragged by its arrow carries what is under it, with the frames sending the bench only
// what changed; a thing put under the group, one deleted and brought back by undo are drawn
// where they are.
TEST_F(SceneBench, TheViewDrawsEachThingWhereTheEditorPutsItThroughDragsAndEdits) {
  ASSERT_TRUE(studio::bench_ask(studio, R"((() => {
    globalThis.T = { drawn: [], sets: 0 };
    const lit = Mur3D.GL.prototype.lit, set = KRBench.scene.set;
    Mur3D.GL.prototype.lit = function (h, M, ...rest) {
      T.drawn.push(Array.from(M));
      return lit.call(this, h, M, ...rest);
    };
    KRBench.scene.set = (s) => (T.sets++, set(s));
    return true;
  })())"));
  editor::Thing group, cube, other;
  group.id = 1;
  group.name = "yard";
  group.turn = {0, 30, 0};
  cube.id = 2;
  cube.kit = "cube";
  cube.at = {2, 0, 0};
  cube.turn = {0, 0, 20};
  cube.parent = 1;
  other.id = 3;
  other.kit = "cube";
  other.at = {-3, 0, 1};
  studio.scene.things = {group, cube, other};
  studio.scene.saved = studio.scene.things;
  studio.scene.selection = 1;
  studio.scene.tool = editor::SceneTool::move;

  // A frame sends the bench the things as the last one left them: each is followed by one with
  // the button as it is left, which draws them.
  const auto frame = [&](const ui::UiInput& input) {
    driver.frame(input);
    ui::UiInput held = studio_test::Driver::at(input.mouse);
    held.left_down = input.left_down;
    ASSERT_TRUE(studio::bench_ask(studio, "T.drawn = []"));
    driver.frame(held);
    EXPECT_EQ(misdrawn(studio), "");
  };
  const auto sets = [&] { return studio::bench_ask(studio, "T.sets")->as_number().value_or(-1); };
  // The group's x arrow pressed, moved a few pixels a frame and let go: one set at most, when
  // the group is first shown.
  const auto drag_group = [&] {
    frame(studio_test::Driver::at({0, 0}));
    const auto arrow = studio_test::x_arrow_drag(studio.scene, 1, *driver.rect("scene.view"), 60);
    ASSERT_TRUE(arrow);
    const double before = studio.scene.things[0].at[0], set_before = sets();
    for (int step = 0; step <= 4; ++step) {
      ui::UiInput input = studio_test::Driver::at(
          {arrow->grab.x + (arrow->to.x - arrow->grab.x) * static_cast<float>(step) / 4,
           arrow->grab.y + (arrow->to.y - arrow->grab.y) * static_cast<float>(step) / 4});
      input.left_down = true;
      input.left_pressed = step == 0;
      frame(input);
    }
    ui::UiInput release = studio_test::Driver::at(arrow->to);
    release.left_released = true;
    frame(release);
    EXPECT_GT(studio.scene.things[0].at[0], before + 0.5);
    EXPECT_EQ(sets(), set_before) << "a drag sends the bench only what changed";
  };

  drag_group();
  ASSERT_TRUE(scene_screen::reparent(studio, 3, 1));
  frame(studio_test::Driver::at({0, 0}));
  drag_group();
  studio.scene.selection = 2;
  scene_screen::delete_selection(studio);
  frame(studio_test::Driver::at({0, 0}));
  ASSERT_EQ(studio.scene.things.size(), 2u);
  scene_screen::undo(studio);
  frame(studio_test::Driver::at({0, 0}));
  ASSERT_EQ(studio.scene.things.size(), 3u);
  studio.scene.selection = 1;
  drag_group();
}

// The processor time of the whole process: while the bench answers a call, its page's thread is
// the one that runs.
std::chrono::nanoseconds process_time() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// A scene the bench can't build within one call's limit, as a game's page builds it while it
// opens (where a call may run for a minute): stone houses of seeds of their own, as many as take
// this machine's bench half as long again as the limit. The view builds them over its frames,
// each a moment's work, and shows them all once it has.
TEST(SceneBenchBuilds, AScenePastOneCallsLimitIsBuiltOverFrames) {
  TempFolder temp;
  studio_test::add_game(temp, "games", "kova", studio_test::page("Kova", studio_test::block("scene", "")));
  studio::Studio studio = studio_test::make_studio(temp.path() / "app");
  ASSERT_TRUE(studio.open_games_folder(temp.path() / "games"));
  ASSERT_TRUE(studio.bench) << "the bench didn't start";

  constexpr int kTried = 20;
  const std::chrono::nanoseconds before = process_time();
  ASSERT_TRUE(studio::bench_ask(studio, common::format(R"((() => {{
    for (let seed = 100000; seed < 100000 + {}; seed++) {{
      krScene.make(Mur3D, "house-stone", new Mur3D.Mesh(1024), new Mur3D.Mesh(64), {{ seed: seed, detail: 2 }}, null);
    }}
    return true;
  }})())",
                                                       kTried)));
  const std::chrono::nanoseconds each = std::max((process_time() - before) / kTried, std::chrono::nanoseconds(1));
  const auto count = static_cast<editor::ThingId>(js::kPageScriptLimit * 3 / 2 / each + 1);
  ASSERT_LT(count, 100000u) << "building one house took " << each.count() << " ns";

  for (editor::ThingId id = 1; id <= count; ++id) {
    editor::Thing house;
    house.id = id;
    house.name = "house";
    house.kit = "house-stone";
    house.detail = 2;
    house.seed = id;
    house.at = {static_cast<double>(id % 20) * 12, 0, static_cast<double>(id / 20) * 12};
    studio.scene.things.push_back(house);
  }
  studio.scene.saved = studio.scene.things;
  studio.screen = studio::StudioScreen::scene;
  studio_test::Driver driver(studio, 2);
  const auto number = [&](std::string_view key) {
    const val::JsonValue* value = studio.scene_state.get(key);
    return value ? value->as_number().value_or(-1) : -1;
  };
  driver.frame();
  EXPECT_GT(number("building"), 0) << "a frame builds only some of them";
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(3);
  while (number("building") > 0 && !studio.status_warning && std::chrono::steady_clock::now() < give_up) {
    driver.frame();
  }

  EXPECT_FALSE(studio.status_warning) << studio.status.value_or("");
  EXPECT_EQ(number("building"), 0);
  EXPECT_EQ(number("things"), count);
  EXPECT_GT(number("tris"), 100.0 * count);
  // Each house's box was read once the last was built.
  EXPECT_EQ(studio.scene.model_boxes.size(), count);
}

}  // namespace
