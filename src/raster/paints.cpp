// Paints: a radial gradient's t, the places of a gradient's table along a run (kept from one frame
// to the next for a radial gradient laid again), and the tables themselves.
#include "raster/paints.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace raster {
namespace {

// The table places of a concentric radial gradient along pixels x0 <= x < x1 of the row whose
// centre is at fy: t = (|p - centre| - r0) / dr, as radial_t gives it. The distance is taken with
// sqrt rather than hypot, which is many times slower; the two differ by an ulp or so, so wherever
// t · 1023 + 0.5 lies farther from a step between places than a bound many times that, both give
// the same place. The few pixels nearer a step take radial_t itself.
void concentric_places(const Paint& p, double fy, std::int64_t x0, std::int64_t x1, std::uint16_t* places) {
  const auto& n = p.num;
  const double cx = n[6], cy = n[7], r0 = n[8], dr = n[11] - r0;
  constexpr double kTop = kTable - 1;
  // t exactly, where the shortcut can't tell
  const auto exact_place = [&](std::int64_t x) -> std::uint16_t {
    const double fx = static_cast<double>(x) + 0.5;
    const double t = radial_t(n[0] * fx + n[2] * fy + n[4], n[1] * fx + n[3] * fy + n[5], n);
    return std::isnan(t) ? kNoPlace : static_cast<std::uint16_t>(table_place(t));
  };
  const auto distance = [&](double fx) {
    const double px = n[0] * fx + n[2] * fy + n[4] - cx, py = n[1] * fx + n[3] * fy + n[5] - cy;
    return std::sqrt(px * px + py * py);
  };
  // The distance along the run is greatest at one of its ends; the bound on u's error, taken
  // there, holds for the whole run.
  const double farthest = std::max(distance(static_cast<double>(x0) + 0.5), distance(static_cast<double>(x1) - 0.5));
  if (!std::isfinite(farthest)) {
    for (std::int64_t x = x0; x < x1; ++x) places[x - x0] = exact_place(x);
    return;
  }
  const double slack = (farthest + std::fabs(r0)) * 1e-12 * kTable / std::fabs(dr) + 1e-9;
  // The place of u = t · 1023 when u is surely on one side of every step, else kNoPlace.
  const auto quick_place = [&](double u, double rest, std::int32_t whole) -> std::uint16_t {
    if (u <= -slack) return 0;
    if (u - kTop >= slack) return kTable - 1;
    if (u > slack && kTop - u > slack && rest > slack && 1 - rest > slack) return static_cast<std::uint16_t>(whole);
    return kNoPlace;
  };
  // The scalar place of pixel x: the shortcut in doubles, else t exactly.
  const auto scalar_place = [&](std::int64_t x) -> std::uint16_t {
    const double h = distance(static_cast<double>(x) + 0.5);
    const double u = (h - r0) / dr * kTop, v = u + 0.5;
    const double whole = std::isfinite(v) && std::fabs(v) < 2e9 ? std::trunc(v) : 0;
    const std::uint16_t place = std::isfinite(u) ? quick_place(u, v - whole, static_cast<std::int32_t>(whole)) : kNoPlace;
    return place == kNoPlace ? exact_place(x) : place;
  };
  if (runs_avx2() && farthest < 1e15) {
    // Eight at a time in floats, whose error (see concentric_places_avx2) is bounded by a few
    // float ulps of the distance and of r0 in places, and by the doubles' rounding of the point;
    // the places they can't tell take the scalar way.
    const double k = kTop / std::fabs(dr);
    const double reach = std::fabs(n[0]) * static_cast<double>(x1) + std::fabs(n[2] * fy) + std::fabs(n[4]) + std::fabs(cx) +
                         std::fabs(n[1]) * static_cast<double>(x1) + std::fabs(n[3] * fy) + std::fabs(n[5]) + std::fabs(cy);
    const double sure = std::ldexp((farthest + std::fabs(r0)) * k + 1, -21) + std::ldexp(reach * k, -48) + slack;
    std::int64_t* unsure = scratch<std::int64_t>(0, static_cast<std::size_t>(x1 - x0)).data();
    const std::size_t left = concentric_places_avx2(n, fy, x0, x1, sure, places, unsure);
    for (std::size_t i = 0; i < left; ++i) places[unsure[i] - x0] = scalar_place(unsure[i]);
    return;
  }
  std::int64_t x = x0;
#if defined(__SSE2__)
  // Two pixels at a time.
  const __m128d n0 = _mm_set1_pd(n[0]), n1 = _mm_set1_pd(n[1]), c0 = _mm_set1_pd(n[2] * fy), c1 = _mm_set1_pd(n[3] * fy);
  const __m128d n4 = _mm_set1_pd(n[4] - cx), n5 = _mm_set1_pd(n[5] - cy);
  const __m128d start = _mm_set1_pd(r0), span = _mm_set1_pd(dr), top = _mm_set1_pd(kTop), half = _mm_set1_pd(0.5);
  const __m128d two = _mm_set1_pd(2), one = _mm_set1_pd(1), near = _mm_set1_pd(slack);
  __m128d fx = _mm_set_pd(static_cast<double>(x0) + 1.5, static_cast<double>(x0) + 0.5);
  for (; x + 2 <= x1; x += 2, fx = _mm_add_pd(fx, two)) {
    const __m128d px = _mm_add_pd(_mm_add_pd(_mm_mul_pd(n0, fx), c0), n4);
    const __m128d py = _mm_add_pd(_mm_add_pd(_mm_mul_pd(n1, fx), c1), n5);
    const __m128d h = _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(px, px), _mm_mul_pd(py, py)));
    const __m128d u = _mm_mul_pd(_mm_div_pd(_mm_sub_pd(h, start), span), top);
    const __m128d v = _mm_add_pd(u, half);
    const __m128i whole = _mm_cvttpd_epi32(v);
    const __m128d rest = _mm_sub_pd(v, _mm_cvtepi32_pd(whole));
    // Both surely between two steps (NaN compares false): their places are the whole parts.
    const __m128d within = _mm_and_pd(_mm_and_pd(_mm_cmpgt_pd(u, near), _mm_cmpgt_pd(_mm_sub_pd(top, u), near)),
                                      _mm_and_pd(_mm_cmpgt_pd(rest, near), _mm_cmpgt_pd(_mm_sub_pd(one, rest), near)));
    alignas(16) std::int32_t wholes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(wholes), whole);
    if (_mm_movemask_pd(within) == 3) {
      places[x - x0] = static_cast<std::uint16_t>(wholes[0]);
      places[x + 1 - x0] = static_cast<std::uint16_t>(wholes[1]);
      continue;
    }
    alignas(16) double us[2], rests[2];
    _mm_store_pd(us, u);
    _mm_store_pd(rests, rest);
    for (int i = 0; i < 2; ++i) {
      std::uint16_t place = std::isfinite(us[i]) ? quick_place(us[i], rests[i], wholes[i]) : kNoPlace;
      places[x + i - x0] = place == kNoPlace ? exact_place(x + i) : place;
    }
  }
#endif
  for (; x < x1; ++x) places[x - x0] = scalar_place(x);
}

// The table places of the last radial gradient laid, kept row by row while its numbers and the
// store's sizes stay the same: a page that lays the same gradient every frame (a vignette over the
// whole canvas) finds a row's places again instead of working them out. A pixel's place depends
// on its place in the store alone, never on the run it was laid in, so each row keeps the one
// span its runs made (runs that meet or overlap join it: a disc's edge pixels and its inside) and
// gives back any run within it, the places `make(out)` would write again. Gives where the run's
// places are: kept ones, or `places` when the store is too big to keep them.
template <class Make>
const std::uint16_t* kept_places(const Paint& p, const Store& s, std::int64_t y, std::int64_t x0, std::int64_t x1,
                                 std::uint16_t* places, Make make) {
  // (8 MiB of places at most)
  constexpr std::uint64_t kMostPlaces = std::uint64_t{1} << 22;
  struct Kept {
    std::array<std::uint64_t, 12> key{};
    std::uint32_t width = 0, height = 0;
    std::vector<std::int64_t> from, to;  // each row's span of kept places (none where to <= from)
    std::vector<std::uint16_t> places;   // width × height
  };
  thread_local Kept kept;
  const std::uint64_t area = std::uint64_t{s.width} * s.height;
  if (area > kMostPlaces) {
    make(places);
    return places;
  }
  std::array<std::uint64_t, 12> key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = std::bit_cast<std::uint64_t>(p.num[i]);
  if (kept.key != key || kept.width != s.width || kept.height != s.height || kept.from.size() != s.height) {
    kept.key = key;
    kept.width = s.width;
    kept.height = s.height;
    kept.from.assign(s.height, 0);
    kept.to.assign(s.height, 0);
    kept.places.resize(static_cast<std::size_t>(area));
  }
  const auto row = static_cast<std::size_t>(y);
  std::uint16_t* at = kept.places.data() + row * s.width + static_cast<std::size_t>(x0);
  std::int64_t& from = kept.from[row];
  std::int64_t& to = kept.to[row];
  if (from <= x0 && x1 <= to) return at;
  make(at);
  if (from < to && x0 <= to && from <= x1) {
    from = std::min(from, x0);
    to = std::max(to, x1);
  } else {
    from = x0;
    to = x1;
  }
  return at;
}

// Each colour as over_whole lays it where it hides the pixel (its share 0: the colour rounded as
// the store rounds it), and whether every colour does; and where 'lighter' can add it so.
void fill_hiding_words(double* table) {
  std::uint32_t* words = hiding_words(table);
  bool all = true;
  for (std::size_t i = 0; i < kTable; ++i) {
    const double* c = table + i * 4;
    const std::uint8_t bytes[4] = {clamped(c[0]), clamped(c[1]), clamped(c[2]), clamped(c[3])};
    std::memcpy(words + i, bytes, 4);
    all = all && table[kTable * 4 + i] == 0;
  }
  table[kTableWithFloats - 1] = all ? 1 : 0;
  fill_near_halves(table);
}

}  // namespace

double radial_t(double px, double py, const std::array<double, 12>& n) {
  const double x0 = n[6], y0 = n[7], r0 = n[8], cx = n[9] - x0, cy = n[10] - y0, dr = n[11] - r0;
  px -= x0;
  py -= y0;
  if (cx == 0 && cy == 0) return dr == 0 ? NAN : (std::hypot(px, py) - r0) / dr;
  const double A = cx * cx + cy * cy - dr * dr;
  const double B = px * cx + py * cy + r0 * dr;
  const double C = px * px + py * py - r0 * r0;
  if (std::fabs(A) < 1e-9) {
    const double t = C / (2 * B);
    return r0 + t * dr >= 0 ? t : NAN;
  }
  const double D = B * B - A * C;
  if (D < 0) return NAN;
  const double s = std::sqrt(D);
  const double p = (B + s) / A, q = (B - s) / A;
  const double big = std::fmax(p, q), small = std::fmin(p, q);
  if (r0 + big * dr >= 0) return big;
  if (r0 + small * dr >= 0) return small;
  return NAN;
}

const std::uint16_t* gradient_places_avx2(const Paint& p, const Store& s, std::int64_t y, std::int64_t x0,
                                          std::int64_t x1, std::uint16_t* made) {
  const auto& n = p.num;
  const double fy = static_cast<double>(y) + 0.5;
  if (concentric(p)) return concentric_row_places(p, s, y, x0, x1, made);
  if (p.kind == PaintKind::linear) {
    linear_places_avx2(n, fy, x0, x1, made);
    return made;
  }
  if (n[9] - n[6] != 0 || n[10] - n[7] != 0) {
    return kept_places(p, s, y, x0, x1, made, [&](std::uint16_t* out) { radial_places_avx2(n, fy, x0, x1, out); });
  }
  for (std::int64_t x = x0; x < x1; ++x) {
    const double fx = static_cast<double>(x) + 0.5;
    const double t = radial_t(n[0] * fx + n[2] * fy + n[4], n[1] * fx + n[3] * fy + n[5], n);
    made[x - x0] = std::isnan(t) ? kNoPlace : static_cast<std::uint16_t>(table_place(t));
  }
  return made;
}

const std::uint16_t* concentric_row_places(const Paint& p, const Store& s, std::int64_t y, std::int64_t x0,
                                           std::int64_t x1, std::uint16_t* made) {
  const double fy = static_cast<double>(y) + 0.5;
  return kept_places(p, s, y, x0, x1, made, [&](std::uint16_t* out) { concentric_places(p, fy, x0, x1, out); });
}

void gradient_table(std::span<const double> offsets, std::span<const double> colours, std::span<double> table) {
  const std::size_t n = std::min(offsets.size(), colours.size() / 4);
  if (table.size() < kTable * 4) return;
  std::fill(table.begin(), table.begin() + std::min(table.size(), kTable * 5), 0.0);
  if (n == 0) {
    if (table.size() >= kTable * 5) std::fill(table.begin() + kTable * 4, table.begin() + kTable * 5, 1.0);
    if (table.size() >= kTableWithFloats) {
      fill_floats(table.data());
      fill_hiding_words(table.data());
    }
    return;
  }
  for (std::size_t i = 0; i < kTable; ++i) {
    const double pos = static_cast<double>(i) / (kTable - 1);
    std::size_t k = 0;
    while (k + 1 < n && offsets[k + 1] < pos) ++k;
    const std::size_t j = k + 1 < n ? k + 1 : k;
    const double po = offsets[k], qo = offsets[j];
    const double f = pos <= po ? 0 : pos >= qo ? 1 : (pos - po) / (qo - po);
    const double* p = colours.data() + k * 4;
    const double* q = colours.data() + j * 4;
    const double pa = p[3], qa = q[3];
    for (std::size_t ch = 0; ch < 3; ++ch) {
      const double pc = p[ch] * pa, qc = q[ch] * qa;
      table[i * 4 + ch] = pc + (qc - pc) * f;
    }
    table[i * 4 + 3] = (pa + (qa - pa) * f) * 255;
  }
  if (table.size() >= kTable * 5) {
    for (std::size_t i = 0; i < kTable; ++i) table[kTable * 4 + i] = 1 - table[i * 4 + 3] / 255;
  }
  if (table.size() >= kTableWithFloats) fill_floats(table.data());
  if (table.size() >= kTableWithFloats) fill_hiding_words(table.data());
}

}  // namespace raster
