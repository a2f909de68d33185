// The camera matrices a test expects, worked out in doubles from their usual definitions:
// column-major (row r, column c at c * 4 + r), a right-handed view looking down its -z, clip
// depth -1 at near and 1 at far.
#pragma once

#include <array>
#include <cmath>

#include "stream/draw_record.h"

namespace capture_test {

using M = std::array<double, 16>;
using V = std::array<double, 3>;

inline V minus(V a, V b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline V cross(V a, V b) { return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}; }
inline double dot(V a, V b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline V unit(V a) {
  const double l = std::sqrt(dot(a, a));
  return {a[0] / l, a[1] / l, a[2] / l};
}

// The view from `eye` towards `target` with `up` as near up as it can be.
inline M look_at(V eye, V target, V up) {
  const V z = unit(minus(eye, target));
  const V x = unit(cross(up, z));
  const V y = cross(z, x);
  return {x[0], y[0], z[0], 0, x[1], y[1], z[1], 0, x[2], y[2], z[2], 0,
          -dot(x, eye), -dot(y, eye), -dot(z, eye), 1};
}

inline M perspective(double fovy, double aspect, double near, double far) {
  const double f = 1 / std::tan(fovy / 2);
  M m{};
  m[0] = f / aspect;
  m[5] = f;
  m[10] = (far + near) / (near - far);
  m[11] = -1;
  m[14] = 2 * far * near / (near - far);
  return m;
}

inline M orthographic(double left, double right, double bottom, double top, double near, double far) {
  M m{};
  m[0] = 2 / (right - left);
  m[5] = 2 / (top - bottom);
  m[10] = -2 / (far - near);
  m[12] = -(right + left) / (right - left);
  m[13] = -(top + bottom) / (top - bottom);
  m[14] = -(far + near) / (far - near);
  m[15] = 1;
  return m;
}

inline M times(const M& a, const M& b) {
  M o{};
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += a[static_cast<std::size_t>(k * 4 + r)] * b[static_cast<std::size_t>(c * 4 + k)];
      o[static_cast<std::size_t>(c * 4 + r)] = sum;
    }
  }
  return o;
}

// The view without its move: the same view turned about the eye.
inline M turned(M view) {
  view[12] = view[13] = view[14] = 0;
  return view;
}

inline stream::Matrix floats(const M& m) {
  stream::Matrix out{};
  for (std::size_t k = 0; k < 16; ++k) out[k] = static_cast<float>(m[k]);
  return out;
}

}  // namespace capture_test
