// The editor's geometry against gl-matrix's (recorded by make_geometry_reference.cjs), and the
// orbit camera's, the handles' and picking's own promises.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <random>
#include <sstream>

#include "editor/scene.h"
#include "val/read.h"

namespace {

// Vectors are arrays of std, so their operators are named in.
using editor::operator+;
using editor::operator-;
using editor::operator*;
using editor::Mat4;
using editor::OrbitCamera;
using editor::Scene;
using editor::Thing;
using editor::Vec3;

// The static local runs its lambda once, so the file is read and parsed on the first call. The
// parsed value then lives until the program ends, and the tests can hold references and pointers
// into it.
const val::JsonValue& reference() {
  static const val::JsonValue kValue = [] {
    std::ifstream file(KESTRUNE_FIXTURES "/editor/geometry_reference.json");
    std::stringstream text;
    text << file.rdbuf();
    auto parsed = val::parse(text.str());
    // ADD_FAILURE rather than an ASSERT, because an ASSERT returns nothing and this lambda has to
    // return a value.
    if (!parsed) ADD_FAILURE() << parsed.error();
    return parsed ? *parsed : val::JsonValue();
  }();
  return kValue;
}

// A missing list or one that isn't an array gives an empty vector, and an element that isn't a
// number becomes NAN. Neither passes unnoticed: expect_close compares the sizes first, and
// EXPECT_NEAR fails on NAN.
std::vector<double> numbers(const val::JsonValue* list) {
  std::vector<double> out;
  if (list && list->as_array()) {
    for (const val::JsonValue& v : *list->as_array()) out.push_back(v.as_number().value_or(NAN));
  }
  return out;
}

// Anything but exactly three elements becomes a vector of NAN, so a malformed entry spoils the
// comparison instead of reading past the end.
Vec3 vec(const val::JsonValue* list) {
  const std::vector<double> n = numbers(list);
  return n.size() == 3 ? Vec3{n[0], n[1], n[2]} : Vec3{NAN, NAN, NAN};
}

// The key must be present, as the result of get is dereferenced at once; only a value of the wrong
// type turns into NAN.
double number(const val::JsonValue& item, const char* key) { return item.get(key)->as_number().value_or(NAN); }

// Relative to the larger of the magnitude and 1, so far planes of thousands compare alike.
void expect_close(std::span<const double> got, const std::vector<double>& want, double tolerance, int index) {
  // Stops this helper before want[i] could run past its end; the calling test itself goes on.
  ASSERT_EQ(got.size(), want.size()) << "case " << index;
  for (size_t i = 0; i < got.size(); ++i) {
    // With a tolerance of 1e-12, a wanted 6000 may be off by 6e-9, while a wanted 0.001 may still
    // be off by 1e-12.
    EXPECT_NEAR(got[i], want[i], tolerance * std::max(1.0, std::fabs(want[i]))) << "case " << index << ", element " << i;
  }
}

Thing thing_of(const val::JsonValue& item, editor::ThingId id, editor::ThingId parent) {
  Thing thing;
  thing.id = id;
  thing.kit = "cube";
  thing.at = vec(item.get("at"));
  thing.turn = vec(item.get("turn"));
  thing.size = vec(item.get("size"));
  thing.parent = parent;
  return thing;
}

TEST(EditorGeometry, CamerasAgreeWithGlMatrix) {
  const val::JsonValue::Array& cameras = *reference().get("cameras")->as_array();
  // Without this floor, an empty list would let the loop pass with nothing compared.
  ASSERT_GE(cameras.size(), 500u);
  for (size_t i = 0; i < cameras.size(); ++i) {
    const val::JsonValue& c = cameras[i];
    OrbitCamera camera{.target = vec(c.get("target")),
                       .yaw = number(c, "yaw"),
                       .pitch = number(c, "pitch"),
                       .distance = number(c, "distance"),
                       .fov = number(c, "fov")};
    const double w = number(c, "width"), h = number(c, "height");
    const auto [view, projection] = camera.matrices(w, h);
    expect_close(view, numbers(c.get("view")), 1e-12, static_cast<int>(i));
    expect_close(projection, numbers(c.get("projection")), 1e-12, static_cast<int>(i));

    const std::vector<double> clip = numbers(c.get("clip"));
    const std::optional<editor::Pixel> pixel = camera.project(vec(c.get("point")), w, h);
    // clip[3] is the homogeneous w, which the pixel formulas below divide by. A point with w of
    // 1e-6 or less must have no pixel.
    ASSERT_EQ(pixel.has_value(), clip[3] > 1e-6) << "case " << i;
    if (pixel) {
      // Dividing by w gives -1 to 1 across the picture, which is moved to 0 to w. For example, 0.5
      // in a picture 800 wide gives 1.5 / 2 * 800 = 600.
      EXPECT_NEAR(pixel->x, (clip[0] / clip[3] + 1) / 2 * w, 1e-9 * std::max(1.0, std::fabs(pixel->x))) << i;
      // Pixel rows count downwards while clip y points up, hence 1 minus the value: 0.5 in a
      // picture 600 high gives 0.5 / 2 * 600 = 150.
      EXPECT_NEAR(pixel->y, (1 - clip[1] / clip[3]) / 2 * h, 1e-9 * std::max(1.0, std::fabs(pixel->y))) << i;
    }
    // The target lies in the middle of the picture, and the ray through the middle runs to it.
    const std::optional<editor::Pixel> middle = camera.project(camera.target, w, h);
    ASSERT_TRUE(middle);
    EXPECT_NEAR(middle->x, w / 2, 1e-6 * w);
    EXPECT_NEAR(middle->y, h / 2, 1e-6 * h);
    const editor::Ray ray = camera.ray_through(w / 2, h / 2, w, h);
    const Vec3 towards = editor::normalized(camera.target - camera.eye());
    // The dot product of two unit vectors is 1 only when they point the same way; 1e-6 short of it
    // is an angle of about 0.0014 radians.
    EXPECT_NEAR(editor::dot(ray.direction, towards), 1, 1e-6) << i;
  }
}

TEST(EditorGeometry, ThingMatricesAgreeWithGlMatrix) {
  const val::JsonValue::Array& things = *reference().get("things")->as_array();
  ASSERT_GE(things.size(), 500u);
  for (size_t i = 0; i < things.size(); ++i) {
    const val::JsonValue& t = things[i];
    Scene scene;
    // Thing 1 has parent 0, which is no thing's id, and thing 2 hangs under thing 1, so its world
    // matrix takes in both local ones.
    scene.things = {thing_of(*t.get("parent"), 1, 0), thing_of(*t.get("child"), 2, 1)};
    const int index = static_cast<int>(i);
    expect_close(Thing::local_matrix(scene.things, 1), numbers(t.get("parent_local")), 1e-12, index);
    expect_close(Thing::local_matrix(scene.things, 2), numbers(t.get("child_local")), 1e-12, index);
    const Mat4 world = scene.world_matrix(2);
    expect_close(world, numbers(t.get("world")), 1e-12, index);
    // A looser tolerance than the others, since inverting magnifies the rounding errors of the
    // matrix it starts from.
    expect_close(editor::mat4_inverse(world), numbers(t.get("inverse")), 1e-9, index);
    const Vec3 moved = editor::transform_point(world, vec(t.get("point")));
    expect_close(moved, numbers(t.get("moved")), 1e-12, index);
  }
}

TEST(OrbitCamera, TheNewEyeNearFarAndPan) {
  OrbitCamera camera;
  const Vec3 eye = camera.eye();
  // These three lie 22 from the origin, the new camera's target: their squares add up to about
  // 484.
  EXPECT_NEAR(eye[0], 13.160, 1e-3);
  EXPECT_NEAR(eye[1], 10.547, 1e-3);
  EXPECT_NEAR(eye[2], 14.127, 1e-3);
  // The eye itself has no depth to divide by. The next point is as far behind the eye as the
  // target is in front, and a plain division would put it in the middle of the picture.
  EXPECT_FALSE(camera.project(eye, 800, 600));
  EXPECT_FALSE(camera.project(eye + (eye - camera.target), 800, 600));

  struct Case {
    double distance, near, far;
  };
  // At 10 the near plane is a hundredth of the distance. At 200 that would be 2 but 1 is expected,
  // and at 0.5 it would be 0.005 but 0.02 is expected. The far plane is 600 except at 200, where
  // it is 30 times the distance.
  for (const Case c : {Case{10, 0.1, 600}, Case{200, 1, 6000}, Case{0.5, 0.02, 600}}) {
    camera.distance = c.distance;
    EXPECT_DOUBLE_EQ(camera.near_distance(), c.near);
    EXPECT_DOUBLE_EQ(camera.far_distance(), c.far);
  }
  // A view of height 0 still has a projection.
  EXPECT_TRUE(std::isfinite(camera.matrices(100, 0).second[0]));

  // A pan keeps the point at the target's depth under the mouse.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> any(-300, 300);
  for (int i = 0; i < 50; ++i) {
    // The divisors scale one range of -300 to 300 to each field: the pitch stays within 1.2 either
    // way, short of straight up or down at about 1.57, and the distance is at least 5.
    OrbitCamera moved{.target = {any(random) / 10, 0, any(random) / 10}, .yaw = any(random) / 50,
                      .pitch = any(random) / 250, .distance = 5 + std::fabs(any(random)), .fov = 0.9};
    // x falls in 100 to 700 and y in 150 to 450, so the drags of up to 100 pixels below stay
    // inside the picture.
    const double w = 800, h = 600, x = 400 + any(random), y = 300 + any(random) / 2;
    const editor::Ray ray = moved.ray_through(x, y, w, h);
    const Vec3 forward = editor::normalized(moved.target - moved.eye());
    // The plane through the target that faces the camera is distance away along forward. A slanted
    // ray needs distance divided by the cosine of its angle to forward: twice as far at 60
    // degrees. This must be worked out before the pan moves the camera.
    const Vec3 grabbed = ray.origin + ray.direction * (moved.distance / editor::dot(ray.direction, forward));
    const double dx = any(random) / 3, dy = any(random) / 3;
    moved.pan(dx, dy, h);
    const std::optional<editor::Pixel> now = moved.project(grabbed, w, h);
    ASSERT_TRUE(now);
    EXPECT_NEAR(now->x, x + dx, 1e-6);
    EXPECT_NEAR(now->y, y + dy, 1e-6);
  }
  OrbitCamera still;
  still.pan(0, 0, 600);
  EXPECT_EQ(still.target, (Vec3{0, 0, 0}));
  still.pan(0, 600, 600);
  // Dragging by the full height moves the target by the world height seen at its depth, 2 *
  // distance * tan(fov / 2), here about 21.25.
  EXPECT_NEAR(editor::length(still.target), 2 * 22 * std::tan(0.45), 1e-9);
}

TEST(EditorGeometry, AFlatMatrixInvertsToTheIdentity) {
  Mat4 flat = editor::kIdentityMatrix;
  // Element 5 scales y. At 0 it squashes everything onto a plane, so the determinant is 0 and no
  // true inverse exists.
  flat[5] = 0;
  EXPECT_EQ(editor::mat4_inverse(flat), editor::kIdentityMatrix);
}

// The nearest hit of a ray with a triangle (Möller and Trumbore), none behind the origin.
std::optional<double> hit_triangle(const Vec3& o, const Vec3& d, const Vec3& a, const Vec3& b, const Vec3& c) {
  const Vec3 e1 = b - a, e2 = c - a, p = editor::cross(d, e2);
  const double det = editor::dot(e1, p);
  // A determinant near 0 means the ray runs parallel to the triangle. The sign is ignored, so a
  // triangle is hit from either side and the order of its corners doesn't matter.
  if (std::fabs(det) < 1e-14) return std::nullopt;
  const Vec3 s = o - a;
  const double u = editor::dot(s, p) / det;
  if (u < 0 || u > 1) return std::nullopt;
  const Vec3 q = editor::cross(s, e1);
  const double v = editor::dot(d, q) / det;
  // u and v are the weights of b and c in the hit point a + u * e1 + v * e2; a sum over 1 lies
  // beyond the edge from b to c.
  if (v < 0 || u + v > 1) return std::nullopt;
  const double t = editor::dot(e2, q) / det;
  return t >= 0 ? std::optional(t) : std::nullopt;
}

TEST(Picking, FindsTheNearestOfEachBoxsTwelveWorldTriangles) {
  std::mt19937 random(11);
  std::uniform_real_distribution<double> unit(0, 1);
  // Every draw comes from the one seeded generator, so adding, removing or reordering a call
  // changes all the scenes after it.
  const auto in = [&](double lo, double hi) { return lo + unit(random) * (hi - lo); };
  // Corner numbers are bits: 1 for high x, 2 for high y, 4 for high z. Each face lists its corners
  // in order around its edge, so the cut from the first to the third splits it into two triangles.
  const int faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
  int hits = 0, checked = 0;
  for (int round = 0; round < 60; ++round) {
    Scene scene;
    editor::ModelBoxes boxes;
    for (editor::ThingId id = 1; id <= 12; ++id) {
      Thing thing;
      thing.id = id;
      // The parent is drawn from the ids below this one, so no cycle can arise; the test for id >
      // 1 also keeps the modulo from dividing by 0.
      thing.parent = id > 1 && unit(random) < 0.6 ? static_cast<editor::ThingId>(1 + random() % (id - 1)) : 0;
      thing.at = {in(-6, 6), in(-2, 2), in(-6, 6)};
      thing.turn = {in(-180, 180), in(-180, 180), in(-180, 180)};
      thing.size = {in(0.3, 2), in(0.3, 2), in(0.3, 2)};
      // About a fifth of the things get no kit: they can't be picked, but may still be parents
      // that move others.
      if (unit(random) < 0.8) {
        thing.kit = "k" + std::to_string(id % 4);
        thing.seed = id % 3;
        // The low corner is at most 0 and the high one at least 0.1, so the box holds the thing's
        // origin, the point the rays are aimed near.
        boxes[editor::model_key(thing)] = {in(-1, 0), in(-1, 0), in(-1, 0), in(0.1, 1), in(0.1, 1), in(0.1, 1)};
      }
      scene.things.push_back(thing);
    }
    const std::unordered_map<editor::ThingId, Mat4> worlds = scene.world_matrices();
    for (int shot = 0; shot < 20; ++shot) {
      OrbitCamera camera{.target = {in(-3, 3), 0, in(-3, 3)}, .yaw = in(-3, 3), .pitch = in(-1.2, 1.2),
                         .distance = in(8, 30), .fov = 0.9};
      // Aimed near a thing, so that most rays hit something and many hit several.
      const Vec3 aim = editor::translation(worlds.at(scene.things[random() % scene.things.size()].id));
      // A thing the camera can't project has no pixel, so the shot goes near the middle of the
      // picture instead.
      const editor::Pixel near = camera.project(aim, 640, 480).value_or(editor::Pixel{320, 240});
      const editor::Ray ray = camera.ray_through(near.x + in(-15, 15), near.y + in(-15, 15), 640, 480);
      std::optional<editor::ThingId> nearest;
      double best = INFINITY;
      for (const Thing& thing : scene.things) {
        const auto box = boxes.find(editor::model_key(thing));
        if (!thing.kit || box == boxes.end()) continue;
        std::array<Vec3, 8> corners{};
        for (size_t k = 0; k < 8; ++k) {
          // The box holds the low x, y, z and then the high ones. Corner 5 has bits 1 and 4 set,
          // so it takes elements 3, 1 and 5.
          corners[k] = editor::transform_point(worlds.at(thing.id), {box->second[(k & 1) ? 3 : 0],
                                                                    box->second[(k & 2) ? 4 : 1],
                                                                    box->second[(k & 4) ? 5 : 2]});
        }
        for (const auto& face : faces) {
          for (const auto& [a, b, c] : {std::array{face[0], face[1], face[2]}, std::array{face[0], face[2], face[3]}}) {
            const auto t = hit_triangle(ray.origin, ray.direction, corners[static_cast<size_t>(a)],
                                        corners[static_cast<size_t>(b)], corners[static_cast<size_t>(c)]);
            // A later thing must be nearer by more than 1e-9 to win, so rounding can't take a tie
            // from the earlier one.
            if (t && *t < best - 1e-9) {
              best = *t;
              nearest = thing.id;
            }
          }
        }
      }
      const std::optional<editor::ThingId> picked = editor::pick_thing(scene, boxes, ray.origin, ray.direction);
      ++checked;
      hits += nearest ? 1 : 0;
      // Misses count too: pick_thing must find nothing exactly where the triangles give nothing.
      EXPECT_EQ(picked.has_value(), nearest.has_value()) << "round " << round << ", shot " << shot;
      if (picked && nearest) {
        EXPECT_EQ(*picked, *nearest) << "round " << round << ", shot " << shot;
      }
    }
  }
  EXPECT_GT(hits, checked / 2);  // the scenes are hit often enough to mean something
}

TEST(Picking, TiesGoToTheEarlierThingAndUnknownBoxesCannotBePicked) {
  Scene scene;
  for (editor::ThingId id = 1; id <= 3; ++id) {
    Thing thing;
    thing.id = id;
    thing.kit = id == 3 ? "unknown" : "cube";
    scene.things.push_back(thing);
  }
  const editor::ModelBoxes boxes = {{"cube|1|1", {-1, -1, -1, 1, 1, 1}}};
  // Things 1 and 2 share the same box at the origin, so the ray from z = 10 meets both at z = 1,
  // after 9 units.
  EXPECT_EQ(editor::pick_thing(scene, boxes, {0, 0, 10}, {0, 0, -1}), std::optional<editor::ThingId>(1));
  // Swapping the two shows that the place in the list settles a tie, not the smaller id.
  std::swap(scene.things[0], scene.things[1]);
  EXPECT_EQ(editor::pick_thing(scene, boxes, {0, 0, 10}, {0, 0, -1}), std::optional<editor::ThingId>(2));
  scene.things.resize(1);
  scene.things[0].kit = "unknown";
  EXPECT_EQ(editor::pick_thing(scene, boxes, {0, 0, 10}, {0, 0, -1}), std::nullopt);
  // The thing that couldn't be picked still gets corners, a box reaching 0.3 either way from its
  // origin. Corner 0 is the low one and corner 7 the high one.
  const auto corners = editor::thing_box_corners(scene, 2, boxes);
  ASSERT_TRUE(corners);
  EXPECT_EQ((*corners)[0], (Vec3{-0.3, -0.3, -0.3}));
  EXPECT_EQ((*corners)[7], (Vec3{0.3, 0.3, 0.3}));
}

}  // namespace
