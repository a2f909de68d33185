/*
 * Derives the eye, the matrices and the conversions between pixels and world from one target, two
 * angles and a distance. project and ray_through both go through matrices, so what is drawn and
 * what is picked agree. Matrices are stored column by column, with the translation in elements 12
 * to 14.
 */
#include "editor/camera.h"

#include <algorithm>
#include <cmath>

namespace editor {
namespace {

struct Frame {
  Vec3 r, u, f;  // right, up, and backwards from the target towards the eye
};

Frame look_frame(const OrbitCamera& camera, bool replace_zero) {
  Vec3 f = normalized(camera.eye() - camera.target);
  // With distance 0 the eye sits on the target and there is no direction; the view then looks
  // along -z.
  if (replace_zero && f == Vec3{0, 0, 0}) f = {0, 0, 1};
  const Vec3 r = normalized({f[2], 0, -f[0]});  // (0, 1, 0) x f
  return {r, cross(f, r), f};
}

}  // namespace

Vec3 OrbitCamera::eye() const {
  return target + Vec3{std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch)} * distance;
}

// A distance of 22 gives near 0.22 and far 660; a distance of 1 gives 0.02 and 600.
double OrbitCamera::near_distance() const { return std::min(1.0, std::max(0.02, 0.01 * distance)); }

double OrbitCamera::far_distance() const { return std::max(30 * distance, 600.0); }

std::pair<Mat4, Mat4> OrbitCamera::matrices(double width, double height) const {
  const Vec3 e = eye();
  const auto [r, u, f] = look_frame(*this, true);
  const Mat4 view{r[0], u[0], f[0], 0, r[1], u[1], f[1], 0, r[2], u[2], f[2], 0, -dot(r, e), -dot(u, e), -dot(f, e), 1};
  const double t = std::tan(fov / 2), aspect = width / std::max(height, 1.0);
  const double n = near_distance(), fa = far_distance();
  Mat4 projection{};
  projection[0] = 1 / t / aspect;
  projection[5] = 1 / t;
  projection[10] = (fa + n) / (n - fa);
  projection[11] = -1;
  projection[14] = 2 * fa * n / (n - fa);
  return {view, projection};
}

void OrbitCamera::pan(double dx, double dy, double height) {
  const auto [r, u, f] = look_frame(*this, false);
  // World units a pixel at the target's depth: with distance 22, fov 0.9 and height 500 about
  // 0.0425, so dragging 100 pixels right moves the target about 4.25 left.
  const double k = 2 * distance * std::tan(fov / 2) / std::max(height, 1.0);
  target = target + r * (-dx * k) + u * (dy * k);
}

Ray OrbitCamera::ray_through(double x, double y, double width, double height) const {
  const auto [view, projection] = matrices(width, height);
  const Mat4 inverse = mat4_inverse(mat4_mul(projection, view));
  const double nx = 2 * x / width - 1, ny = 1 - 2 * y / height;
  const auto unproject = [&inverse](double nx_, double ny_, double nz) {
    const Vec3 p = transform_point(inverse, {nx_, ny_, nz});
    const double w = inverse[3] * nx_ + inverse[7] * ny_ + inverse[11] * nz + inverse[15];
    // The inverse yields homogeneous coordinates, so the point is real only after dividing by w.
    return p * (1 / w);
  };
  const Vec3 a = unproject(nx, ny, -1), b = unproject(nx, ny, 1);
  return {eye(), normalized(b - a)};
}

std::optional<Pixel> OrbitCamera::project(const Vec3& point, double width, double height) const {
  const auto [view, projection] = matrices(width, height);
  const Mat4 m = mat4_mul(projection, view);
  const double w = m[3] * point[0] + m[7] * point[1] + m[11] * point[2] + m[15];
  // Written as a negation so that a NaN is rejected as well.
  if (!(w > 1e-6)) return std::nullopt;
  const Vec3 clip = transform_point(m, point);
  return Pixel{(clip[0] / w + 1) / 2 * width, (1 - clip[1] / w) / 2 * height};
}

}  // namespace editor
