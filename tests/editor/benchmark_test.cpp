// Benchmarks, not run by the tests (--gtest_also_run_disabled_tests): picking among 1,000 things,
// and the editor's own share of one handle-drag step in a scene of 500 things.
#include <gtest/gtest.h>

#include <chrono>
#include <format>
#include <iostream>

#include "editor/block.h"
#include "editor/scene.h"

namespace {

using Clock = std::chrono::steady_clock;

// 20 distinct models, in groups four deep: every fifth thing a group under the one before.
editor::Scene big_scene(editor::ThingId count, editor::ModelBoxes& boxes) {
  editor::Scene scene;
  editor::ThingId last_group = 0;
  for (editor::ThingId id = 1; id <= count; ++id) {
    editor::Thing thing;
    thing.id = id;
    thing.at = {static_cast<double>(id % 37) - 18, 0, static_cast<double>(id % 23) - 11};
    thing.turn = {0, static_cast<double>(id * 7 % 360), 0};
    if (id % 5 == 1) {
      thing.name = "group";
      thing.parent = id > 20 && id % 20 != 1 ? last_group : 0;
      last_group = id;
    } else {
      thing.kit = std::format("kit{}", id % 20);
      thing.name = *thing.kit;
      thing.parent = last_group;
      boxes[editor::model_key(thing)] = {-0.5, 0, -0.5, 0.5, 1, 0.5};
    }
    scene.things.push_back(thing);
  }
  return scene;
}

double milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

TEST(EditorBenchmark, DISABLED_PickAmongAThousandThings) {
  editor::ModelBoxes boxes;
  const editor::Scene scene = big_scene(1000, boxes);
  const editor::Ray ray = scene.camera.ray_through(400, 300, 800, 600);
  constexpr int rounds = 50;
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < rounds; ++i) ASSERT_TRUE(editor::pick_thing(scene, boxes, ray.origin, ray.direction));
  std::cout << std::format("pick_thing over 1,000 things: {:.3f} ms\n", milliseconds(Clock::now() - start) / rounds);
}

TEST(EditorBenchmark, DISABLED_AHandleDragStepAmongFiveHundredThings) {
  editor::ModelBoxes boxes;
  editor::Scene scene = big_scene(500, boxes);
  scene.model_boxes = boxes;
  const editor::ThingId id = 499;
  const auto drag = editor::begin_handle_drag(scene, id, editor::SceneTool::move, 0, scene.camera, 400, 300, 800, 600);
  ASSERT_TRUE(drag);
  const std::vector<editor::Thing> saved = editor::things_to_vec(scene.things);
  constexpr int rounds = 100;
  size_t bytes = 0;
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < rounds; ++i) {
    // The step, the commit (rounding, the comparison and the block), the bench's text and the
    // shapes drawn over the view.
    editor::drag_handle(scene, *drag, scene.camera, 400 + i, 300, 800, 600, false);
    scene.round_values();
    if (!editor::things_equal(scene.things, saved)) bytes += editor::scene_block_text(scene.things).size();
    bytes += editor::bench_scene_text(scene.things).size();
    bytes += editor::handle_shapes(scene, id, editor::SceneTool::move, scene.camera, 800, 600).size();
    bytes += editor::thing_box_corners(scene, id, boxes).has_value() ? 1 : 0;
  }
  std::cout << std::format("a handle-drag step among 500 things, the editor's share: {:.3f} ms ({} bytes)\n",
                           milliseconds(Clock::now() - start) / rounds, bytes / rounds);
}

}  // namespace
