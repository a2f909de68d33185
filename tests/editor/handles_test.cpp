// The handles: their shapes on the screen, and each tool's drag with and without snapping;
// framing the scene and the selection.
#include <gtest/gtest.h>

#include <cmath>

#include "editor/handles.h"
#include "editor/scene.h"

namespace {

// Vectors are arrays of std, so their operators are named in.
using editor::operator+;
using editor::operator-;
using editor::operator*;
using editor::OrbitCamera;
using editor::Pixel;
using editor::Scene;
using editor::SceneTool;
using editor::Thing;
using editor::Vec3;

constexpr double kWidth = 800, kHeight = 600;

Scene one_thing(Vec3 at) {
  Scene scene;
  Thing thing;
  thing.id = 1;
  thing.kit = "cube";
  thing.at = at;
  scene.things.push_back(thing);
  return scene;
}

// Where on the screen a world point lies.
Pixel pixel_of(const OrbitCamera& camera, const Vec3& p) {
  const std::optional<Pixel> pixel = camera.project(p, kWidth, kHeight);
  EXPECT_TRUE(pixel);
  return pixel.value_or(Pixel{});
}

// A drag of the thing's handle from its origin's pixel to the pixel of `to`.
void drag(Scene& scene, SceneTool tool, int axis, Pixel from, Pixel to, bool snap) {
  const auto started = editor::begin_handle_drag(scene, 1, tool, axis, scene.camera, from.x, from.y, kWidth, kHeight);
  ASSERT_TRUE(started);
  editor::drag_handle(scene, *started, scene.camera, to.x, to.y, kWidth, kHeight, snap);
}

TEST(Handles, ShapesOfEachTool) {
  Scene scene = one_thing({1, 0, 0});
  EXPECT_TRUE(editor::handle_shapes(scene, 1, SceneTool::view, scene.camera, kWidth, kHeight).empty());
  EXPECT_TRUE(editor::handle_shapes(scene, 7, SceneTool::move, scene.camera, kWidth, kHeight).empty());
  const auto arrows = editor::handle_shapes(scene, 1, SceneTool::move, scene.camera, kWidth, kHeight);
  ASSERT_EQ(arrows.size(), 3u);
  // An arrow at the target's depth seen straight on is 90 pixels long: the y arrow with no pitch.
  scene.camera.pitch = 0;
  scene.things[0].at = {0, 0, 0};
  const auto level = editor::handle_shapes(scene, 1, SceneTool::move, scene.camera, kWidth, kHeight);
  ASSERT_EQ(level.size(), 3u);
  EXPECT_EQ(level[1].axis, 1);
  EXPECT_NEAR(std::hypot(level[1].to.x - level[1].from.x, level[1].to.y - level[1].from.y), 90, 1e-6);
  EXPECT_EQ(editor::handle_shapes(scene, 1, SceneTool::turn, scene.camera, kWidth, kHeight).size(), 3u * 48);
  // A thing behind the eye has no handles there.
  scene.things[0].at = scene.camera.eye() + (scene.camera.eye() - scene.camera.target);
  EXPECT_TRUE(editor::handle_shapes(scene, 1, SceneTool::move, scene.camera, kWidth, kHeight).empty());
}

TEST(Handles, MoveFollowsTheMouseAlongTheAxisAndSnapsFromTheStart) {
  Scene scene = one_thing({1.3, 0, 0});
  const Pixel from = pixel_of(scene.camera, {1.3, 0, 0});
  drag(scene, SceneTool::move, 0, from, pixel_of(scene.camera, {3.9, 0, 0}), false);
  EXPECT_NEAR(scene.things[0].at[0], 3.9, 1e-9);
  EXPECT_NEAR(scene.things[0].at[2], 0, 1e-9);
  scene.things[0].at = {1.3, 0, 0};
  drag(scene, SceneTool::move, 0, from, pixel_of(scene.camera, {2.4, 0, 0}), true);
  EXPECT_NEAR(scene.things[0].at[0], 2.3, 1e-9);

  // A child of a group turned 90 degrees about y, moved along the world's x: its at moves along
  // its parent's z.
  Scene nested = one_thing({0, 0, 0});
  Thing yard;
  yard.id = 2;
  yard.turn = {0, 90, 0};
  nested.things.push_back(yard);
  nested.things[0].parent = 2;
  drag(nested, SceneTool::move, 0, pixel_of(nested.camera, {0, 0, 0}), pixel_of(nested.camera, {2, 0, 0}), false);
  EXPECT_NEAR(nested.things[0].at[0], 0, 1e-9);
  EXPECT_NEAR(nested.things[0].at[2], 2, 1e-9);
}

TEST(Handles, TurnWrapsAndSnapsToFifteenDegrees) {
  struct Case {
    double start, degrees;
    bool snap;
    double turned;
  };
  const Case cases[] = {{0, 22, true, 15}, {0, 23, true, 30}, {170, 10, false, -180}, {0, 22, false, 22},
                        {-170, -20, false, 170}};
  for (const Case& c : cases) {
    Scene scene = one_thing({0, 0, 0});
    scene.things[0].turn[1] = c.start;
    scene.camera.pitch = 1.2;  // looking down: the y axis points towards the viewer
    const Pixel centre = pixel_of(scene.camera, {0, 0, 0});
    const Pixel from{centre.x + 100, centre.y};
    const double angle = -c.degrees / 57.29577951308232;  // the axis faces us, so the screen turn is negated
    const Pixel to{centre.x + 100 * std::cos(angle), centre.y + 100 * std::sin(angle)};
    drag(scene, SceneTool::turn, 1, from, to, c.snap);
    EXPECT_NEAR(scene.things[0].turn[1], c.turned, 1e-9) << c.start << " + " << c.degrees;
  }
}

TEST(Handles, SizeDoublesOverOneHandleLengthAndNeverReachesZero) {
  Scene scene = one_thing({0, 0, 0});
  scene.camera.pitch = 0;
  const auto shapes = editor::handle_shapes(scene, 1, SceneTool::size, scene.camera, kWidth, kHeight);
  ASSERT_EQ(shapes.size(), 3u);
  const editor::HandleSegment& y = shapes[1];
  drag(scene, SceneTool::size, 1, y.from, y.to, false);
  EXPECT_NEAR(scene.things[0].size[1], 2, 1e-9);
  drag(scene, SceneTool::size, 1, y.to, {y.from.x, y.from.y + 400}, false);
  EXPECT_EQ(scene.things[0].size[1], 0.01);
  scene.things[0].size[1] = 1;
  drag(scene, SceneTool::size, 1, y.from, {y.from.x, (y.from.y + y.to.y) / 2 - 2}, true);
  EXPECT_NEAR(scene.things[0].size[1], 1.5, 1e-12);
}

TEST(Framing, AllAndSelection) {
  Scene scene;
  scene.frame_all();
  EXPECT_EQ(scene.camera.target, (Vec3{0, 0, 0}));
  EXPECT_NEAR(scene.camera.distance, 8 / std::sin(0.45) * 1.15, 1e-12);
  EXPECT_NEAR(scene.camera.distance, 21.15, 0.01);
  scene = one_thing({10, 0, 0});
  scene.frame_all();
  EXPECT_EQ(scene.camera.target, (Vec3{10, 0, 0}));
  EXPECT_NEAR(scene.camera.distance, 7 / std::sin(0.45) * 1.15, 1e-12);
  // The selection's box: the 0.3 cube while the bench hasn't told its model box.
  scene.selection = 1;
  scene.frame_selection();
  EXPECT_NEAR(scene.camera.distance, std::sqrt(0.27) / std::sin(0.45) * 1.15, 1e-12);
  scene.model_boxes["cube|1|1"] = {-2, 0, -2, 2, 8, 2};
  scene.frame_selection();
  EXPECT_NEAR(scene.camera.target[1], 4, 1e-12);
  EXPECT_NEAR(scene.camera.distance, std::sqrt(4 + 16 + 4) / std::sin(0.45) * 1.15, 1e-9);
}

}  // namespace
