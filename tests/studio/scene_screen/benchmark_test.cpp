// Benchmarks, not run by the tests (--gtest_also_run_disabled_tests): the studio's frame on the
// scene screen while a handle is dragged among 500 things, of one of them or of a group holding
// them all: everything the window thread does for it but the GPU's drawing, the interface, the
// panels, the view's handles, the editor's step, and the bench's share (the things sent, its
// boxes asked, the camera, the bench's tick and its capture) when the bench runs.
#include <gtest/gtest.h>

#include <chrono>
#include <format>
#include <iostream>

#include "editor/benchmark_scene.h"
#include "editor/handles.h"
#include "studio/driver.h"
#include "studio/games_folder.h"
#include "studio/scene_screen/scene_screen.h"

namespace {

using Clock = std::chrono::steady_clock;

// The frame's time, once a handle of `id` is grabbed and then dragged a pixel a frame; `under_one`
// puts every group of the scene under the first, so that a drag of it moves all 500.
void time_a_drag(editor::ThingId id, bool under_one) {
  TempFolder temp;
  studio_test::add_game(temp, "games", "kova", studio_test::page("Kova", studio_test::block("scene", "")));
  studio::Studio studio = studio_test::make_studio(temp.path() / "app");
  ASSERT_TRUE(studio.open_games_folder(temp.path() / "games"));
  studio.screen = studio::StudioScreen::scene;
  editor::ModelBoxes boxes;
  editor::Scene big = benchmark_scene::big_scene(500, boxes);
  if (under_one) {
    for (editor::Thing& thing : big.things) {
      if (!thing.kit && thing.parent == 0 && thing.id != 1) thing.parent = 1;
    }
  }
  studio.scene.things = big.things;
  studio.scene.saved = big.things;
  studio.scene.model_boxes = boxes;
  studio.scene.selection = id;
  studio.scene.frame_selection();
  studio_test::Driver driver(studio, 1, 1920, 1080);
  driver.frame();
  driver.frame();

  // Grabs the x arrow in its middle, then drags it a pixel a frame.
  const ui::Rect view = *driver.rect("scene.view");
  const auto shapes = editor::handle_shapes(studio.scene, id, editor::SceneTool::move, studio.scene.camera,
                                            view.width, view.height);
  ASSERT_EQ(shapes.size(), 3u);
  const ui::Point grab{view.x + static_cast<float>((shapes[0].from.x + shapes[0].to.x) / 2),
                       view.y + static_cast<float>((shapes[0].from.y + shapes[0].to.y) / 2)};
  ui::UiInput press = studio_test::Driver::at(grab);
  press.left_pressed = press.left_down = true;
  driver.frame(press);
  ASSERT_TRUE(studio.scene.handle_drag);

  constexpr int rounds = 200;
  const Clock::time_point start = Clock::now();
  for (int i = 1; i <= rounds; ++i) {
    ui::UiInput held = studio_test::Driver::at({grab.x + static_cast<float>(i % 100), grab.y});
    held.left_down = true;
    driver.frame(held);
  }
  const double frame = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / rounds;
  ASSERT_TRUE(studio.scene.handle_drag);
  std::cout << std::format("a studio frame of a handle drag among 500 things ({}), {} the bench: {:.3f} ms\n",
                           under_one ? "a group holding them all" : "one of them", studio.bench ? "with" : "without",
                           frame);
}

TEST(SceneScreenBenchmark, DISABLED_AFrameOfAHandleDragAmongFiveHundredThings) { time_a_drag(499, false); }

TEST(SceneScreenBenchmark, DISABLED_AFrameOfAHandleDragOfAGroupHoldingFiveHundredThings) { time_a_drag(1, true); }

}  // namespace
