/*
 * Draws the selected thing's move, size and turn handles and turns mouse drags on them into edits.
 * begin_handle_drag stores a copy of the thing, its world origin and where the mouse took hold;
 * each drag_handle call then works out the result afresh from that start. Rounding therefore never
 * builds up over a drag, and returning the mouse returns the value.
 */
#include "editor/handles.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "editor/scene.h"

namespace editor {
namespace {

constexpr double kDegreesARadian = 57.29577951308232;
constexpr int kRingSteps = 48;

// The world length that spans 90 pixels at the depth of P.
double handle_length(const OrbitCamera& camera, const Vec3& p, double height) {
  const Vec3 eye = camera.eye();
  const Vec3 forward = normalized(camera.target - eye);
  // Kept at least at the near distance, so a thing beside or behind the eye still gets a positive
  // length.
  const double depth = std::max(camera.near_distance(), dot(p - eye, forward));
  // At depth 22 with fov 0.9 and height 500 this is about 3.83 world units.
  return 90 * 2 * std::tan(camera.fov / 2) * depth / std::max(height, 1.0);
}

// Where along the line through `origin` with direction `axis` the ray comes nearest, measured
// from origin; 0 when the ray runs along the axis.
double nearest_along(const Vec3& origin, const Vec3& axis, const Ray& ray) {
  const double b = dot(ray.direction, axis);
  if (std::fabs(1 - b * b) < 1e-9) return 0;
  const Vec3 w = origin - ray.origin;
  // The closest-point formula for two lines, which holds only if axis and ray direction have
  // length 1. For the x axis through 0 and a ray from (3, 0, 10) along -z, b is 0 and the result
  // is 3.
  return (dot(ray.direction, w) * b - dot(axis, w)) / (1 - b * b);
}

// Halves away from zero.
double round_to(double value, double step) { return std::round(value / step) * step; }

}  // namespace

std::array<Vec3, 3> handle_axes(const Scene& scene, ThingId id, SceneTool tool) {
  // Moving and turning use the world's axes; size uses the thing's own, taken from the columns of
  // its world matrix and normalized to drop their scale.
  if (tool != SceneTool::size) return {Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}};
  const Mat4 world = scene.world_matrix(id);
  std::array<Vec3, 3> axes{};
  for (size_t c = 0; c < 3; ++c) axes[c] = normalized({world[4 * c], world[4 * c + 1], world[4 * c + 2]});
  return axes;
}

std::vector<HandleSegment> handle_shapes(const Scene& scene, ThingId id, SceneTool tool, const OrbitCamera& camera,
                                         double width, double height) {
  std::vector<HandleSegment> shapes;
  if (tool == SceneTool::view || !scene.find(id)) return shapes;
  const Vec3 p = translation(scene.world_matrix(id));
  const double l = handle_length(camera, p, height);
  const std::array<Vec3, 3> axes = handle_axes(scene, id, tool);
  for (int k = 0; k < 3; ++k) {
    const Vec3& a = axes[static_cast<size_t>(k)];
    if (tool != SceneTool::turn) {
      const std::optional<Pixel> from = camera.project(p, width, height);
      const std::optional<Pixel> to = camera.project(p + a * l, width, height);
      if (from && to) shapes.push_back({*from, k, *to});
      continue;
    }
    // The reference must not be parallel to the axis or the cross product vanishes, so an axis
    // close to vertical takes x instead of y.
    const Vec3 reference = std::fabs(a[1]) > 0.9 ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
    const Vec3 u = normalized(cross(a, reference));
    const Vec3 v = cross(a, u);
    std::optional<Pixel> last;
    // Runs to 48 inclusive: the last point repeats the first and closes the ring.
    for (int j = 0; j <= kRingSteps; ++j) {
      const double theta = 2 * std::numbers::pi * j / kRingSteps;
      const std::optional<Pixel> here =
          camera.project(p + (u * std::cos(theta) + v * std::sin(theta)) * (0.8 * l), width, height);
      if (last && here) shapes.push_back({*last, k, *here});
      // Stored even when the point has no pixel, so the ring shows a gap there instead of a line
      // across it.
      last = here;
    }
  }
  return shapes;
}

std::optional<HandleDrag> begin_handle_drag(const Scene& scene, ThingId id, SceneTool tool, int axis,
                                            const OrbitCamera& camera, double x, double y, double width, double height) {
  const Thing* thing = scene.find(id);
  if (!thing) return std::nullopt;
  HandleDrag drag{.start = *thing, .axis = std::clamp(axis, 0, 2), .press = {x, y}, .id = id, .tool = tool};
  drag.origin = translation(scene.world_matrix(id));
  const Vec3 a = handle_axes(scene, id, tool)[static_cast<size_t>(drag.axis)];
  // Later moves subtract this, so the thing doesn't jump to the mouse when the handle is gripped
  // away from its origin.
  drag.grab = nearest_along(drag.origin, a, camera.ray_through(x, y, width, height));
  return drag;
}

void drag_handle(Scene& scene, const HandleDrag& drag, const OrbitCamera& camera, double x, double y, double width,
                 double height, bool snap) {
  const size_t k = static_cast<size_t>(std::clamp(drag.axis, 0, 2));
  const Vec3 a = handle_axes(scene, drag.id, drag.tool)[k];
  const Thing* present = scene.find(drag.id);
  const Mat4 parent_world = present && present->parent != 0 ? scene.world_matrix(present->parent) : kIdentityMatrix;
  Thing moved = drag.start;
  switch (drag.tool) {
    case SceneTool::turn: {
      const std::optional<Pixel> c = camera.project(drag.origin, width, height);
      if (!c) return;
      const double a0 = std::atan2(drag.press.y - c->y, drag.press.x - c->x);
      const double a1 = std::atan2(y - c->y, x - c->x);
      double angle = (a1 - a0) * kDegreesARadian;
      // Pixel y runs downwards, so atan2 grows clockwise on the screen, while a positive turn
      // about an axis pointing at the viewer looks anticlockwise.
      if (dot(a, camera.eye() - drag.origin) > 0) angle = -angle;
      double value = drag.start.turn[k] + angle;
      // Snaps the final angle, not the amount turned, so a thing starting at 10 degrees lands on
      // multiples of 15.
      if (snap) value = round_to(value, 15);
      // Wraps into -180 up to but not including 180: 190 gives 730, remainder 10, so -170. This
      // also absorbs the 360 degree jump when the mouse crosses atan2's seam.
      double wrapped = std::fmod(value + 540, 360);
      if (wrapped < 0) wrapped += 360;
      moved.turn[k] = wrapped - 180;
      break;
    }
    case SceneTool::size: {
      const std::optional<Pixel> s0 = camera.project(drag.origin, width, height);
      const std::optional<Pixel> s1 = camera.project(drag.origin + a, width, height);
      if (!s0 || !s1) return;
      const double ex = s1->x - s0->x, ey = s1->y - s0->y;
      // Projects the mouse move onto the axis as seen on screen, in units of one world unit's
      // length there. The floor avoids dividing by zero when the axis points straight at the eye.
      const double t = ((x - drag.press.x) * ex + (y - drag.press.y) * ey) / std::max(ex * ex + ey * ey, 1e-6);
      const double l = handle_length(camera, drag.origin, height);
      // Pulling out by one full handle length doubles the size; half a length takes a size of 2 to
      // 3.
      double value = (t / std::max(l, 1e-6) + 1) * drag.start.size[k];
      if (snap) value = round_to(value, 0.1);
      // Clamped after snapping, because 0.04 snaps to 0 and a size must stay above zero.
      moved.size[k] = std::clamp(value, 0.01, 1000.0);
      break;
    }
    case SceneTool::move: {
      double delta = nearest_along(drag.origin, a, camera.ray_through(x, y, width, height)) - drag.grab;
      // Snaps the distance moved to half units, 1.3 becoming 1.5, so a thing that began off the
      // grid stays off it.
      if (snap) delta = std::round(delta * 2) / 2;
      // The new position is in world space, while a thing's position is relative to its parent,
      // hence the inverse.
      moved.at = transform_point(mat4_inverse(parent_world), drag.origin + a * delta);
      break;
    }
    case SceneTool::view:
      return;
  }
  // Writes back the whole copy from the start of the drag with one value changed, so other edits
  // made to the thing meanwhile are overwritten. A thing that no longer exists is left alone.
  if (Thing* thing = scene.find(drag.id)) *thing = std::move(moved);
}

}  // namespace editor
