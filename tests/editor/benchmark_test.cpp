// Benchmarks, not run by the tests (--gtest_also_run_disabled_tests): picking among 1,000 things,
// and the editor's own share of one handle-drag step in a scene of 500 things.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <string>

#include "common/format.h"
#include "editor/bench_sync.h"
#include "editor/benchmark_scene.h"
#include "editor/block.h"
#include "editor/handles.h"
#include "editor/scene.h"

namespace {

using Clock = std::chrono::steady_clock;

double milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

TEST(EditorBenchmark, DISABLED_PickAmongAThousandThings) {
  editor::ModelBoxes boxes;
  const editor::Scene scene = benchmark_scene::big_scene(1000, boxes);
  const editor::Ray ray = scene.camera.ray_through(400, 300, 800, 600);
  constexpr int kRounds = 50;
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < kRounds; ++i) ASSERT_TRUE(editor::pick_thing(scene, boxes, ray.origin, ray.direction));
  std::cout << common::format("pick_thing over 1,000 things: {:.3f} ms\n", milliseconds(Clock::now() - start) / kRounds);
}

TEST(EditorBenchmark, DISABLED_AHandleDragStepAmongFiveHundredThings) {
  editor::ModelBoxes boxes;
  editor::Scene scene = benchmark_scene::big_scene(500, boxes);
  scene.model_boxes = boxes;
  const editor::ThingId id = 499;
  const auto drag = editor::begin_handle_drag(scene, id, editor::SceneTool::move, 0, scene.camera, 400, 300, 800, 600);
  ASSERT_TRUE(drag);
  constexpr int kRounds = 200;
  size_t bytes = 0;
  editor::BenchSent sent;
  (void)editor::bench_scene_change(scene.things, sent);
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < kRounds; ++i) {
    // What the screen does in a frame while a handle is dragged: the step, the call that sends
    // the bench what changed since the last (the moved thing), the handles and the selection
    // box drawn over the view.
    editor::drag_handle(scene, *drag, scene.camera, 400 + i, 300, 800, 600, false);
    if (const auto change = editor::bench_scene_change(scene.things, sent)) {
      for (const std::string& script : change->changed) bytes += script.size();
    }
    bytes += editor::handle_shapes(scene, id, editor::SceneTool::move, scene.camera, 800, 600).size();
    bytes += editor::thing_box_corners(scene, id, boxes).has_value() ? 1 : 0;
  }
  const double step = milliseconds(Clock::now() - start) / kRounds;
  const size_t step_bytes = bytes / kRounds;

  // The drag's end, once: the commit rounds the things, compares them with the saved copy and
  // writes the block.
  const std::vector<editor::Thing> saved = editor::things_to_vec(scene.things);
  editor::drag_handle(scene, *drag, scene.camera, 300, 300, 800, 600, false);
  const Clock::time_point end_start = Clock::now();
  for (int i = 0; i < kRounds; ++i) {
    scene.round_values();
    if (!editor::things_equal(scene.things, saved)) bytes += editor::scene_block_text(scene.things).size();
  }
  const double end = milliseconds(Clock::now() - end_start) / kRounds;
  std::cout << common::format(
      "a handle-drag step among 500 things, the editor's share: {:.3f} ms ({} bytes sent); the drag's end: {:.3f} ms\n",
      step, step_bytes, end);
}

}  // namespace
