/*
 * Multiplies, inverts and applies the matrices that carry things between their own space and the
 * world. A product applies its right factor first, so a world matrix grows as the parent's matrix
 * times the child's local one. Going back into a thing's or a parent's space takes mat4_inverse
 * followed by transform_point or transform_direction.
 */
#include "editor/matrix.h"

#include <cmath>
#include <cstddef>

namespace editor {

Mat4 mat4_mul(const Mat4& a, const Mat4& b) {
  Mat4 out{};
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += a[4 * k + r] * b[4 * c + k];
      out[4 * c + r] = sum;
    }
  }
  return out;
}

Mat4 mat4_inverse(const Mat4& m) {
  // a(i, j) = m[4i + j] is the transpose; the inverse of the transpose, written back the same
  // way, is the inverse. The cofactors come from 2 x 2 minors of its first two and last two rows.
  const auto a = [&m](int i, int j) { return m[static_cast<size_t>(4 * i + j)]; };
  const double s0 = a(0, 0) * a(1, 1) - a(1, 0) * a(0, 1), s1 = a(0, 0) * a(1, 2) - a(1, 0) * a(0, 2);
  const double s2 = a(0, 0) * a(1, 3) - a(1, 0) * a(0, 3), s3 = a(0, 1) * a(1, 2) - a(1, 1) * a(0, 2);
  const double s4 = a(0, 1) * a(1, 3) - a(1, 1) * a(0, 3), s5 = a(0, 2) * a(1, 3) - a(1, 2) * a(0, 3);
  const double c5 = a(2, 2) * a(3, 3) - a(3, 2) * a(2, 3), c4 = a(2, 1) * a(3, 3) - a(3, 1) * a(2, 3);
  const double c3 = a(2, 1) * a(3, 2) - a(3, 1) * a(2, 2), c2 = a(2, 0) * a(3, 3) - a(3, 0) * a(2, 3);
  const double c1 = a(2, 0) * a(3, 2) - a(3, 0) * a(2, 2), c0 = a(2, 0) * a(3, 1) - a(3, 0) * a(2, 1);
  const double det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
  // Written as a negated >= so that a NaN determinant also gives the identity. The test is on
  // volume, not on a single axis: scaling all three axes by 0.00005 has determinant 1.25e-13 and
  // gives the identity too.
  if (!(std::fabs(det) >= 1e-12)) return kIdentityMatrix;
  const double k = 1 / det;
  return {(a(1, 1) * c5 - a(1, 2) * c4 + a(1, 3) * c3) * k,  (-a(0, 1) * c5 + a(0, 2) * c4 - a(0, 3) * c3) * k,
          (a(3, 1) * s5 - a(3, 2) * s4 + a(3, 3) * s3) * k,  (-a(2, 1) * s5 + a(2, 2) * s4 - a(2, 3) * s3) * k,
          (-a(1, 0) * c5 + a(1, 2) * c2 - a(1, 3) * c1) * k, (a(0, 0) * c5 - a(0, 2) * c2 + a(0, 3) * c1) * k,
          (-a(3, 0) * s5 + a(3, 2) * s2 - a(3, 3) * s1) * k, (a(2, 0) * s5 - a(2, 2) * s2 + a(2, 3) * s1) * k,
          (a(1, 0) * c4 - a(1, 1) * c2 + a(1, 3) * c0) * k,  (-a(0, 0) * c4 + a(0, 1) * c2 - a(0, 3) * c0) * k,
          (a(3, 0) * s4 - a(3, 1) * s2 + a(3, 3) * s0) * k,  (-a(2, 0) * s4 + a(2, 1) * s2 - a(2, 3) * s0) * k,
          (-a(1, 0) * c3 + a(1, 1) * c1 - a(1, 2) * c0) * k, (a(0, 0) * c3 - a(0, 1) * c1 + a(0, 2) * c0) * k,
          (-a(3, 0) * s3 + a(3, 1) * s1 - a(3, 2) * s0) * k, (a(2, 0) * s3 - a(2, 1) * s1 + a(2, 2) * s0) * k};
}

Vec3 transform_point(const Mat4& m, const Vec3& p) {
  return {m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12], m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13],
          m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14]};
}

// Column 3 is left out, so moving a thing never changes a direction. The result keeps the matrix's
// scale and isn't brought to length 1: a distance t along a ray then means the same point before
// and after, which pick_thing needs when it maps o + e * t back to the world.
Vec3 transform_direction(const Mat4& m, const Vec3& d) {
  return {m[0] * d[0] + m[4] * d[1] + m[8] * d[2], m[1] * d[0] + m[5] * d[1] + m[9] * d[2],
          m[2] * d[0] + m[6] * d[1] + m[10] * d[2]};
}

double length(const Vec3& v) { return std::sqrt(dot(v, v)); }

Vec3 normalized(const Vec3& v) {
  const double l = length(v);
  return l >= 1e-12 ? v * (1 / l) : v;
}

}  // namespace editor
