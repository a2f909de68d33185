// The scene view's orbit camera: a target it turns around, two angles and a distance. The bench
// draws the picture from the eye, target, field of view, near and far this camera gives, and the
// editor's own geometry over that picture (picking, handles, dropping) uses the same matrices.
#pragma once

#include <optional>
#include <utility>

#include "editor/matrix.h"

namespace editor {

// A ray from `origin` along `direction` (of length 1 unless it could not be made so).
struct Ray {
  Vec3 origin{};
  Vec3 direction{};
};

// A point of a view in its own pixels: x to the right, y downwards from the top left corner.
struct Pixel {
  double x = 0;
  double y = 0;
};

struct OrbitCamera {
  Vec3 target{0, 0, 0};
  double yaw = 0.75;    // radians about the vertical; 0 puts the eye on the +z side
  double pitch = 0.5;   // radians above the horizontal
  double distance = 22;
  double fov = 0.9;     // vertical field of view, radians

  Vec3 eye() const;
  // min(1, max(0.02, 0.01 x distance)) and max(30 x distance, 600): sent to the bench as well.
  double near_distance() const;
  double far_distance() const;

  // (view, projection) for a view of that size; the projection is right-handed with clip depth
  // -1 at near and +1 at far, and its w is the distance in front of the eye.
  std::pair<Mat4, Mat4> matrices(double width, double height) const;

  // Moves the target so that what lies at its depth follows a mouse move of dx, dy pixels.
  void pan(double dx, double dy, double height);

  // The world ray from the eye through the pixel (x, y).
  Ray ray_through(double x, double y, double width, double height) const;

  // The pixel of a world point, or none when it lies behind the eye or on its plane. Points
  // outside the picture are not clipped.
  std::optional<Pixel> project(const Vec3& point, double width, double height) const;
};

}  // namespace editor
