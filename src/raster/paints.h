// Internal to raster: a paint's colour at a point by the double path, and a gradient's table
// indices along a run of a row.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "raster/gradient_table.h"
#include "raster/raster.h"
#include "raster/steps.h"

namespace raster {

// A radial gradient's t at the point (px, py) of its own space (num as Paint::num); NaN where
// neither circle reaches it.
double radial_t(double px, double py, const std::array<double, 12>& n);

// The table entry of a gradient's t (not NaN): the nearest of its 1024 entries. Between 0 and 1,
// t · 1023 + 0.5 is positive, where cutting off the fraction is its floor.
inline std::size_t table_index(double t) {
  return t <= 0 ? 0 : t >= 1 ? kTable - 1 : static_cast<std::size_t>(t * (kTable - 1) + 0.5);
}

// A radial gradient whose circles share their centre and differ in radius.
inline bool concentric(const Paint& p) {
  const auto& n = p.num;
  return p.kind == PaintKind::radial && n[9] - n[6] == 0 && n[10] - n[7] == 0 && n[11] - n[8] != 0;
}

inline void look_up(const Paint& p, double t, Colour& out) {
  if (std::isnan(t) || p.table.size() < kTable * 4) {
    out = {};
    return;
  }
  const std::size_t i = table_index(t) * 4;
  out = {p.table[i], p.table[i + 1], p.table[i + 2], p.table[i + 3]};
}

// JavaScript's % on whole numbers.
inline double modulo(double a, double b) { return std::fmod(a, b); }

inline void paint_at(const Paint& p, double x, double y, Colour& out) {
  const auto& n = p.num;
  switch (p.kind) {
    case PaintKind::solid:
      out = {n[0], n[1], n[2], n[3]};
      return;
    case PaintKind::linear:
      look_up(p, n[0] + n[1] * x + n[2] * y, out);
      return;
    case PaintKind::radial:
      look_up(p, radial_t(n[0] * x + n[2] * y + n[4], n[1] * x + n[3] * y + n[5], n), out);
      return;
    case PaintKind::pattern: {
      double sx = floor_of(n[0] * x + n[2] * y + n[4]);
      double sy = floor_of(n[1] * x + n[3] * y + n[5]);
      const double sw = n[6], sh = n[7];
      if (n[8] != 0) sx = modulo(modulo(sx, sw) + sw, sw);
      if (n[9] != 0) sy = modulo(modulo(sy, sh) + sh, sh);
      if (!(sx >= 0 && sx < sw && sy >= 0 && sy < sh)) {
        out = {};
        return;
      }
      const std::size_t i = (static_cast<std::size_t>(sy) * static_cast<std::size_t>(sw) + static_cast<std::size_t>(sx)) * 4;
      if (i + 3 >= p.source.size()) {
        out = {};
        return;
      }
      out = {static_cast<double>(p.source[i]), static_cast<double>(p.source[i + 1]),
             static_cast<double>(p.source[i + 2]), static_cast<double>(p.source[i + 3])};
      return;
    }
  }
  out = {};
}

// A concentric radial gradient's indices along the row whose centre is at fy: t = (|p - centre| -
// r0) / dr, as radial_t gives it. The distance is taken with sqrt rather than hypot, which is many
// times slower; the two differ by an ulp or so, so wherever t · 1023 + 0.5 lies farther from a step
// between indices than a bound many times that (`slack`), both give the same index. The few pixels
// nearer a step take radial_t itself. The instruction sets' concentric_indices work out a row's indices so.
struct ConcentricRow {
  static constexpr double kTop = kTable - 1;
  const std::array<double, 12>& n;
  double fy, cx, cy, r0, dr;
  double farthest = 0;  // the greatest distance along the run (at one of its ends)
  double slack = 0;

  // t exactly, where the shortcut can't tell
  std::uint16_t exact_index(std::int64_t x) const {
    const double fx = static_cast<double>(x) + 0.5;
    const double t = radial_t(n[0] * fx + n[2] * fy + n[4], n[1] * fx + n[3] * fy + n[5], n);
    return std::isnan(t) ? kNoIndex : static_cast<std::uint16_t>(table_index(t));
  }
  double distance(double fx) const {
    const double px = n[0] * fx + n[2] * fy + n[4] - cx, py = n[1] * fx + n[3] * fy + n[5] - cy;
    return std::sqrt(px * px + py * py);
  }
  // The index of u = t · 1023 when u is surely on one side of every step, else kNoIndex.
  std::uint16_t quick_index(double u, double rest, std::int32_t whole) const {
    if (u <= -slack) return 0;
    if (u - kTop >= slack) return kTable - 1;
    if (u > slack && kTop - u > slack && rest > slack && 1 - rest > slack) return static_cast<std::uint16_t>(whole);
    return kNoIndex;
  }
  // The scalar index of pixel x: the shortcut in doubles, else t exactly.
  std::uint16_t scalar_index(std::int64_t x) const {
    const double h = distance(static_cast<double>(x) + 0.5);
    const double u = (h - r0) / dr * kTop, v = u + 0.5;
    const double whole = std::isfinite(v) && std::fabs(v) < 2e9 ? std::trunc(v) : 0;
    const std::uint16_t index = std::isfinite(u) ? quick_index(u, v - whole, static_cast<std::int32_t>(whole)) : kNoIndex;
    return index == kNoIndex ? exact_index(x) : index;
  }
};

// The table indices of a gradient laid whole (linear, or radial) along pixels x0 <= x < x1 of row
// y, eight pixels at a time (the AVX2 instruction set's); kNoIndex where t is NaN. Gives where they
// are: `made`, room for x1 - x0 indices, or the indices kept from the last time a radial gradient
// was laid over the same run.
const std::uint16_t* gradient_indices_avx2(const Paint& p, const Store& s, std::int64_t y, std::int64_t x0,
                                           std::int64_t x1, std::uint16_t* made);

// The table indices of a concentric radial gradient (concentric(p)) along the run, kept as above.
const std::uint16_t* concentric_row_indices(const Paint& p, const Store& s, std::int64_t y, std::int64_t x0,
                                            std::int64_t x1, std::uint16_t* made);

}  // namespace raster
