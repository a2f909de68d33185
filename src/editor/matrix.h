// The editor's geometry: 4 x 4 matrices of doubles in column-major order (the element of row r
// and column c at index 4c + r), points transformed as M x (p, 1), directions as M x (d, 0).
#pragma once

#include <array>

namespace editor {

using Vec3 = std::array<double, 3>;
using Mat4 = std::array<double, 16>;

inline constexpr Mat4 kIdentityMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// a x b.
Mat4 mat4_mul(const Mat4& a, const Mat4& b);

// The inverse through the adjugate; the identity when the determinant's magnitude is below
// 1e-12, so a flattened matrix never gives infinities.
Mat4 mat4_inverse(const Mat4& m);

// M x (p, 1) divided by nothing: the first three rows only.
Vec3 transform_point(const Mat4& m, const Vec3& p);

// M x (d, 0).
Vec3 transform_direction(const Mat4& m, const Vec3& d);

// Column 3: where a world matrix puts its origin.
inline Vec3 translation(const Mat4& m) { return {m[12], m[13], m[14]}; }

inline Vec3 operator+(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
inline Vec3 operator-(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline Vec3 operator*(const Vec3& a, double k) { return {a[0] * k, a[1] * k, a[2] * k}; }
inline double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double length(const Vec3& v);

// v divided by its length, or v unchanged when the length is below 1e-12.
Vec3 normalized(const Vec3& v);

}  // namespace editor
