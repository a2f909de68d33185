#include "raster/raster.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "raster/avx2.h"
#include "raster/bands.h"
#include "raster/over.h"
#include "raster/over_table.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The arithmetic below repeats host/canvas2d.js operation for operation, in the same order, so
// that its results are the script's to the last bit: no fused multiply-adds, no reassociation.

namespace raster {
namespace {

// The size in pixels of a call that may be drawn in bands; -1 (one thread) where what it reads
// may be what it writes, whose result then depends on the order of its rows.
inline std::int64_t band_pixels(std::int64_t pixels, std::span<const std::uint8_t> read,
                                std::span<const std::uint8_t> written) {
  const auto at = [](const std::uint8_t* p) { return reinterpret_cast<std::uintptr_t>(p); };
  const bool apart = read.empty() || written.empty() || at(read.data() + read.size()) <= at(written.data()) ||
                     at(written.data() + written.size()) <= at(read.data());
  return apart ? pixels : -1;
}

// A number as a Uint8ClampedArray stores it: NaN and below 0 as 0, above 255 as 255, otherwise
// the nearest integer with ties to even. Adding and taking away 2^52 rounds to the nearest
// integer in the default rounding mode, ties to even, as the store does.
inline std::uint8_t clamped(double v) {
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  constexpr double kBig = 4503599627370496.0;  // 2^52
  const double whole = (v + kBig) - kBig;
  return static_cast<std::uint8_t>(whole);
}

// Every byte the pixel readers and writers can make, worked out once by the same arithmetic:
// indexed by alpha × 256 + colour byte.
struct Tables {
  std::array<std::uint8_t, 65536> read{};      // getImageData: c · 255 / a, the store's rounding
  std::array<std::uint8_t, 65536> write{};     // putImageData: c · a / 255, the store's rounding
  std::array<std::uint8_t, 65536> straight{};  // the GPU's picture: min(255, trunc(c · 255 / a + 0.5))
};

const Tables& tables() {
  static const Tables made = [] {
    Tables t;
    for (int a = 0; a < 256; ++a) {
      for (int c = 0; c < 256; ++c) {
        const std::size_t i = static_cast<std::size_t>(a * 256 + c);
        t.write[i] = clamped(c * static_cast<double>(a) / 255);
        if (a == 0) continue;
        t.read[i] = clamped(c * 255.0 / a);
        t.straight[i] = static_cast<std::uint8_t>(std::min(255.0, std::trunc(c * 255.0 / a + 0.5)));
      }
    }
    return t;
  }();
  return made;
}

#if defined(__SSE2__)
// Four channels as two pairs of doubles; the same operations as the scalar code, two at a time.
struct Pairs {
  __m128d rg, ba;
};

inline Pairs pairs_of(const std::uint8_t* p) {
  std::uint32_t word;
  std::memcpy(&word, p, 4);
  const __m128i zero = _mm_setzero_si128();
  const __m128i lanes = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(word)), zero), zero);
  return {_mm_cvtepi32_pd(lanes), _mm_cvtepi32_pd(_mm_shuffle_epi32(lanes, 0x0e))};
}

inline Pairs pairs_at(const double* p) { return {_mm_loadu_pd(p), _mm_loadu_pd(p + 2)}; }

// Whether each of four pixels has alpha 255.
inline bool all_opaque(__m128i four) {
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xff000000u));
  return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(four, alpha), alpha)) == 0xffff;
}

// Whether each of `count` pixels from p on has alpha 255 (their alphas ANDed, sixteen at a time,
// given up at the first sixteen that are not).
inline bool row_opaque(const std::uint8_t* p, std::int64_t count) {
  std::int64_t k = 0;
  for (; k + 16 <= count; k += 16) {
    const auto* at = reinterpret_cast<const __m128i*>(p + k * 4);
    if (!all_opaque(_mm_and_si128(_mm_and_si128(_mm_loadu_si128(at), _mm_loadu_si128(at + 1)),
                                  _mm_and_si128(_mm_loadu_si128(at + 2), _mm_loadu_si128(at + 3)))))
      return false;
  }
  for (; k < count; ++k)
    if (p[k * 4 + 3] != 255) return false;
  return true;
}

// Four straight pixels premultiplied as the write table does it: c · a / 255 rounded to nearest
// (c · a / 255 is never halfway, so that is the exact (t + (t >> 8)) >> 8 with t = c · a + 128),
// alpha kept.
inline __m128i premultiplied(__m128i four) {
  const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128);
  const auto times_alpha = [&](__m128i two) {
    const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(two, 0xff), 0xff);
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(two, alpha), half);
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
  };
  const __m128i made = _mm_packus_epi16(times_alpha(_mm_unpacklo_epi8(four, zero)),
                                        times_alpha(_mm_unpackhi_epi8(four, zero)));
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xff000000u));
  return _mm_or_si128(_mm_andnot_si128(alpha, made), _mm_and_si128(four, alpha));
}

// 0 + p00 w00 + p10 w10 + p01 w01 + p11 w11, added in that order; the pixels as doubles.
inline Pairs bilinear(const double* p00, const double* p10, const double* p01, const double* p11,
                      double w00, double w10, double w01, double w11) {
  const Pairs a = pairs_at(p00), b = pairs_at(p10), c = pairs_at(p01), d = pairs_at(p11);
  const __m128d k00 = _mm_set1_pd(w00), k10 = _mm_set1_pd(w10), k01 = _mm_set1_pd(w01), k11 = _mm_set1_pd(w11);
  __m128d rg = _mm_add_pd(_mm_setzero_pd(), _mm_mul_pd(a.rg, k00));
  __m128d ba = _mm_add_pd(_mm_setzero_pd(), _mm_mul_pd(a.ba, k00));
  rg = _mm_add_pd(rg, _mm_mul_pd(b.rg, k10));
  ba = _mm_add_pd(ba, _mm_mul_pd(b.ba, k10));
  rg = _mm_add_pd(rg, _mm_mul_pd(c.rg, k01));
  ba = _mm_add_pd(ba, _mm_mul_pd(c.ba, k01));
  rg = _mm_add_pd(rg, _mm_mul_pd(d.rg, k11));
  ba = _mm_add_pd(ba, _mm_mul_pd(d.ba, k11));
  return {rg, ba};
}

// The sample s (already times its coverage) laid over the pixel at px by source-over, where
// f = 1 - s.a / 255 is the share of the pixel that shows through: s + px f, rounded as the
// store rounds (nearest, ties to even; NaN and below 0 as 0, above 255 as 255).
inline void over_scaled(std::uint8_t* px, const Pairs& s, double f, bool opaque) {
  if (f == 1) return;
  __m128i rg, ba;
  if (f == 0) {
    // Nothing of the pixel shows through: adding its zero share changes no number.
    rg = _mm_cvtpd_epi32(s.rg);
    ba = _mm_cvtpd_epi32(s.ba);
  } else {
    const Pairs d = pairs_of(px);
    const __m128d ff = _mm_set1_pd(f);
    rg = _mm_cvtpd_epi32(_mm_add_pd(s.rg, _mm_mul_pd(d.rg, ff)));
    ba = _mm_cvtpd_epi32(_mm_add_pd(s.ba, _mm_mul_pd(d.ba, ff)));
  }
  const __m128i words = _mm_unpacklo_epi64(rg, ba);
  const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(words, words), words);
  std::uint32_t word = static_cast<std::uint32_t>(_mm_cvtsi128_si32(bytes));
  std::memcpy(px, &word, 4);
  if (opaque) px[3] = 255;
}

// The sample times k laid over the pixel at px by source-over: s k + px (1 - s.a k / 255).
inline void over(std::uint8_t* px, const Pairs& sample, double k, bool opaque) {
  const __m128d kk = _mm_set1_pd(k);
  const Pairs s = {_mm_mul_pd(sample.rg, kk), _mm_mul_pd(sample.ba, kk)};
  over_scaled(px, s, 1 - _mm_cvtsd_f64(_mm_unpackhi_pd(s.ba, s.ba)) / 255, opaque);
}

// over() at k = 1 with the sample's f = 1 - a / 255 given: the same operations, less the
// multiplications by 1 and the division.
inline void over_whole(std::uint8_t* px, const double* sample, double f, bool opaque) {
  over_scaled(px, pairs_at(sample), f, opaque);
}
#endif

// A buffer of this thread's, kept between calls so drawing makes no new memory.
template <class T>
std::vector<T>& scratch(int which, std::size_t n) {
  thread_local std::vector<T> buffers[3];
  std::vector<T>& b = buffers[which];
  if (b.size() < n) b.resize(n);
  return b;
}

// std::floor without a call into the library (which a build for the baseline processor makes):
// below 2^52 a double truncated to a whole number and back is exact, one less where truncating
// went up; -0, NaN, the infinities and every double from 2^52 on are their own floor.
inline double floor_of(double v) {
  if (!(std::fabs(v) < 4503599627370496.0)) return v;
  const double t = static_cast<double>(static_cast<std::int64_t>(v));
  return t == v ? v : (t > v ? t - 1 : t);
}

inline double ceil_of(double v) { return -floor_of(-v); }

inline bool is_whole(double v) { return std::isfinite(v) && floor_of(v) == v; }

// A whole number kept within lo..hi (NaN as lo), made an index only once it is in range.
inline std::int64_t limit(double v, std::int64_t lo, std::int64_t hi) {
  if (!(v >= static_cast<double>(lo))) return lo;
  if (v >= static_cast<double>(hi)) return hi;
  return static_cast<std::int64_t>(v);
}

// The premultiplied colour of a paint at a device point.
struct Colour {
  double r = 0, g = 0, b = 0, a = 0;
};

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

// The table entry of a gradient's t (not NaN): the nearest of its 1024 places. Between 0 and 1,
// t · 1023 + 0.5 is positive, where cutting off the fraction is its floor.
inline std::size_t table_place(double t) {
  return t <= 0 ? 0 : t >= 1 ? kTable - 1 : static_cast<std::size_t>(t * (kTable - 1) + 0.5);
}

// A radial gradient whose circles share their centre and differ in radius.
inline bool concentric(const Paint& p) {
  const auto& n = p.num;
  return p.kind == PaintKind::radial && n[9] - n[6] == 0 && n[10] - n[7] == 0 && n[11] - n[8] != 0;
}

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

inline void look_up(const Paint& p, double t, Colour& out) {
  if (std::isnan(t) || p.table.size() < kTable * 4) {
    out = {};
    return;
  }
  const std::size_t i = table_place(t) * 4;
  out = {p.table[i], p.table[i + 1], p.table[i + 2], p.table[i + 3]};
}

// JavaScript's % on whole numbers.
inline double modulo(double a, double b) { return std::fmod(a, b); }

void paint_at(const Paint& p, double x, double y, Colour& out) {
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

// Lays the premultiplied source over the pixel at px by operation op.
inline void composite(std::uint8_t* px, double sr, double sg, double sb, double sa, Op op, bool opaque) {
  switch (op) {
    case Op::in: {
      const double da = px[3] / 255.0;
      px[0] = clamped(sr * da);
      px[1] = clamped(sg * da);
      px[2] = clamped(sb * da);
      px[3] = clamped(sa * da);
      break;
    }
    case Op::copy:
      px[0] = clamped(sr);
      px[1] = clamped(sg);
      px[2] = clamped(sb);
      px[3] = clamped(sa);
      break;
    case Op::lighter:
      px[0] = clamped(px[0] + sr);
      px[1] = clamped(px[1] + sg);
      px[2] = clamped(px[2] + sb);
      px[3] = clamped(px[3] + sa);
      break;
    case Op::out: {
      const double f = 1 - sa / 255;
      px[0] = clamped(px[0] * f);
      px[1] = clamped(px[1] * f);
      px[2] = clamped(px[2] * f);
      px[3] = clamped(px[3] * f);
      break;
    }
    case Op::over: {
      const double f = 1 - sa / 255;
      px[0] = clamped(sr + px[0] * f);
      px[1] = clamped(sg + px[1] * f);
      px[2] = clamped(sb + px[2] * f);
      px[3] = clamped(sa + px[3] * f);
      break;
    }
  }
  if (opaque) px[3] = 255;
}

// The sample times k laid over the pixel by op, as the script's paths that sample each pixel lay
// it: source-over written out, and skipped where the source adds nothing.
inline void lay_sample(std::uint8_t* px, const Colour& sample, double k, Op op, bool opaque) {
  if (op != Op::over) {
    composite(px, sample.r * k, sample.g * k, sample.b * k, sample.a * k, op, opaque);
    return;
  }
  const double sa = sample.a * k, f = 1 - sa / 255;
  if (f == 1) return;
  px[0] = clamped(sample.r * k + px[0] * f);
  px[1] = clamped(sample.g * k + px[1] * f);
  px[2] = clamped(sample.b * k + px[2] * f);
  px[3] = opaque ? 255 : clamped(sa + px[3] * f);
}

// The four bytes a fully covered pixel becomes whatever was there, when that is so.
bool constant_pixel(const Paint& p, Op op, double ga, bool opaque, std::uint8_t out[4]) {
  if (p.kind != PaintKind::solid) return false;
  const double sa = p.num[3] * ga;
  if ((op == Op::over && sa == 255) || op == Op::copy) {
    out[0] = clamped(p.num[0] * ga);
    out[1] = clamped(p.num[1] * ga);
    out[2] = clamped(p.num[2] * ga);
    out[3] = opaque ? 255 : clamped(sa);
    return true;
  }
  if (op == Op::out && sa == 255) {
    out[0] = out[1] = out[2] = 0;
    out[3] = opaque ? 255 : 0;
    return true;
  }
  return false;
}

void fill_pixels(std::uint8_t* at, std::int64_t count, const std::uint8_t word[4]) {
  std::uint32_t packed;
  std::memcpy(&packed, word, 4);
  if (count >= 16 && runs_avx2()) {
    fill_words_avx2(at, count, packed);
    return;
  }
  auto* end = at + count * 4;
#if defined(__SSE2__)
  const __m128i four = _mm_set1_epi32(static_cast<int>(packed));
  for (; at + 16 <= end; at += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(at), four);
#endif
  for (; at < end; at += 4) std::memcpy(at, &packed, 4);
}

#if defined(__SSE2__)
// Runs at least this long are laid through a colour's table, once it is made.
constexpr std::int64_t kTableRun = 16;

// The table of the colour `one` times k laid over by over(), made again only for another colour
// (its making costs about as much as laying 256 pixels, so a new colour takes it from 256 on).
// Nullptr when the run is too short to pay for a new one.
const OverTable* over_table(const Pairs& one, double k, bool opaque, std::int64_t run) {
  struct Made {
    double key[6] = {NAN, NAN, NAN, NAN, NAN, NAN};
    OverTable table;
  };
  thread_local Made made;
  double key[6];
  _mm_storeu_pd(key, one.rg);
  _mm_storeu_pd(key + 2, one.ba);
  key[4] = k;
  key[5] = opaque ? 1 : 0;
  if (std::memcmp(key, made.key, sizeof key) == 0) return &made.table;
  if (run < 256) return nullptr;
  for (unsigned d = 0; d < 256; ++d) {
    std::uint8_t px[4] = {static_cast<std::uint8_t>(d), static_cast<std::uint8_t>(d), static_cast<std::uint8_t>(d),
                          static_cast<std::uint8_t>(d)};
    over(px, one, k, opaque);
    for (std::size_t c = 0; c < 4; ++c) made.table.bytes[c][d] = px[c];
  }
  std::memcpy(made.key, key, sizeof key);
  return &made.table;
}
#endif

// The table places of the last radial gradient laid, kept row by row while its numbers and the
// store's sizes stay the same: a page that lays the same gradient every frame (a vignette over the
// whole canvas) finds a row's places again instead of working them out. A row's places are kept
// for the one run they were made for and given back only for that run, so they are the places
// `make(out)` would write again. Gives where the run's places are: kept ones, or `places` when
// the store is too big to keep them.
template <class Make>
const std::uint16_t* kept_places(const Paint& p, const Store& s, std::int64_t y, std::int64_t x0, std::int64_t x1,
                                 std::uint16_t* places, Make make) {
  // (8 MiB of places at most)
  constexpr std::uint64_t kMostPlaces = std::uint64_t{1} << 22;
  struct Kept {
    std::array<std::uint64_t, 12> key{};
    std::uint32_t width = 0, height = 0;
    std::vector<std::int64_t> from, to;  // each row's run (none where to <= from)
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
  if (kept.from[row] == x0 && kept.to[row] == x1) return at;
  make(at);
  kept.from[row] = x0;
  kept.to[row] = x1;
  return at;
}

// Blends the paint, times coverage c and the global alpha, into pixels x0 <= x < x1 of row y.
void blend_run(const Store& s, const Paint& p, Blend blend, std::int64_t y, std::int64_t x0, std::int64_t x1,
               double c) {
  const double k = c * blend.alpha;
  const Op op = blend.op;
  std::uint8_t* row = s.bytes.data() + static_cast<std::size_t>(y) * s.width * 4;
  const bool flat_rows = p.kind == PaintKind::linear && p.num[3] != 0;
  if (p.kind == PaintKind::solid || flat_rows) {
    // One colour along the run: each pixel's word becomes a word that depends on nothing else,
    // so runs of equal pixels (a background) are worked out once.
    Colour sample;
    if (p.kind == PaintKind::solid) sample = {p.num[0], p.num[1], p.num[2], p.num[3]};
    else paint_at(p, static_cast<double>(x0) + 0.5, static_cast<double>(y) + 0.5, sample);
    const double sr = sample.r * k, sg = sample.g * k, sb = sample.b * k, sa = sample.a * k;
    if (op == Op::copy || (op == Op::over && sa == 255)) {
      // Nothing of the pixels shows through: the run becomes one word (a share of 0 adds 0).
      std::uint8_t word[4] = {0, 0, 0, 0};
      composite(word, sr, sg, sb, sa, op, s.opaque);
      fill_pixels(row + x0 * 4, x1 - x0, word);
      return;
    }
    std::uint32_t last_in = 0, last_out = 0;
    bool have = false, repeat = false;
#if defined(__SSE2__)
    const Pairs one = {_mm_set_pd(sample.g, sample.r), _mm_set_pd(sample.a, sample.b)};
    if (op == Op::over && x1 - x0 >= kTableRun && table_lay_available()) {
      if (const OverTable* table = over_table(one, k, s.opaque, x1 - x0)) {
        lay_by_table(row + x0 * 4, x1 - x0, *table);
        return;
      }
    }
#endif
    for (std::int64_t x = x0; x < x1; ++x) {
      std::uint8_t* px = row + x * 4;
#if defined(__SSE2__)
      // In a run (the pixel before was the same as the one laid before it), four pixels at a
      // time that are the same become what it became; noise pays no such look ahead.
      if (repeat) {
        const __m128i same = _mm_set1_epi32(static_cast<int>(last_in)), into = _mm_set1_epi32(static_cast<int>(last_out));
        while (x + 4 <= x1) {
          const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px));
          if (_mm_movemask_epi8(_mm_cmpeq_epi32(four, same)) != 0xffff) break;
          _mm_storeu_si128(reinterpret_cast<__m128i*>(px), into);
          x += 4;
          px += 16;
        }
        if (x >= x1) break;
      }
#endif
      std::uint32_t word;
      std::memcpy(&word, px, 4);
      repeat = have && word == last_in;
      if (!repeat) {
        have = true;
        last_in = word;
#if defined(__SSE2__)
        // over() is composite()'s source-over, the same operations two channels at a time
        if (op == Op::over) over(px, one, k, s.opaque);
        else composite(px, sr, sg, sb, sa, op, s.opaque);
#else
        composite(px, sr, sg, sb, sa, op, s.opaque);
#endif
        std::memcpy(&last_out, px, 4);
      } else {
        std::memcpy(px, &last_out, 4);
      }
    }
    return;
  }
#if defined(__SSE2__)
  if ((p.kind == PaintKind::linear || p.kind == PaintKind::radial) && op == Op::over && p.table.size() >= kTable * 4) {
    // A gradient over: each pixel's table entry laid by over(), which skips reading the pixel
    // when the entry hides it.
    const auto& n = p.num;
    const double* table = p.table.data();
    // each colour's 1 - a / 255, when the table has them and the colours are laid whole
    const double* shares = k == 1 && p.table.size() >= kTable * 5 ? table + kTable * 4 : nullptr;
    const double fy = static_cast<double>(y) + 0.5;
    if (shares && p.table.size() >= kTableWithFloats && runs_avx2()) {
      // Laid whole: the places first, then the colours eight pixels at a time in floats.
      std::uint16_t* made = scratch<std::uint16_t>(2, static_cast<std::size_t>(x1 - x0)).data();
      const std::uint16_t* places = made;
      if (concentric(p)) {
        places = kept_places(p, s, y, x0, x1, made, [&](std::uint16_t* out) { concentric_places(p, fy, x0, x1, out); });
      } else if (p.kind == PaintKind::linear) {
        linear_places_avx2(n, fy, x0, x1, made);
      } else if (n[9] - n[6] != 0 || n[10] - n[7] != 0) {
        places = kept_places(p, s, y, x0, x1, made, [&](std::uint16_t* out) { radial_places_avx2(n, fy, x0, x1, out); });
      } else {
        for (std::int64_t x = x0; x < x1; ++x) {
          const double fx = static_cast<double>(x) + 0.5;
          const double t = radial_t(n[0] * fx + n[2] * fy + n[4], n[1] * fx + n[3] * fy + n[5], n);
          made[x - x0] = std::isnan(t) ? kNoPlace : static_cast<std::uint16_t>(table_place(t));
        }
      }
      if (all_hiding(table)) {
        // Every colour hides the pixel: its word, worked out with the table.
        const std::uint32_t* words = hiding_words(table);
        const std::uint32_t set = s.opaque ? 0xff000000u : 0;
        for (std::int64_t x = x0; x < x1; ++x) {
          const std::uint16_t place = places[x - x0];
          if (place == kNoPlace) continue;
          const std::uint32_t word = words[place] | set;
          std::memcpy(row + x * 4, &word, 4);
        }
        return;
      }
      lay_places_avx2(row + x0 * 4, places, x1 - x0, table, s.opaque,
                      [](std::uint8_t* px, const double* colours, std::uint16_t place, bool opaque) {
                        over_whole(px, colours + place * 4, colours[kTable * 4 + place], opaque);
                      });
      return;
    }
    if (concentric(p)) {
      const std::uint16_t* places =
          kept_places(p, s, y, x0, x1, scratch<std::uint16_t>(2, static_cast<std::size_t>(x1 - x0)).data(),
                      [&](std::uint16_t* out) { concentric_places(p, fy, x0, x1, out); });
      for (std::int64_t x = x0; x < x1; ++x) {
        const std::uint16_t place = places[x - x0];
        if (place == kNoPlace) continue;
        if (shares) over_whole(row + x * 4, table + place * 4, shares[place], s.opaque);
        else over(row + x * 4, pairs_at(table + place * 4), k, s.opaque);
      }
      return;
    }
    for (std::int64_t x = x0; x < x1; ++x) {
      const double fx = static_cast<double>(x) + 0.5;
      const double t = p.kind == PaintKind::linear ? n[0] + n[1] * fx + n[2] * fy
                                                    : radial_t(n[0] * fx + n[2] * fy + n[4], n[1] * fx + n[3] * fy + n[5], n);
      // NaN paints nothing: a clear sample laid over leaves the pixel
      if (std::isnan(t)) continue;
      const std::size_t place = table_place(t);
      if (shares) over_whole(row + x * 4, table + place * 4, shares[place], s.opaque);
      else over(row + x * 4, pairs_at(table + place * 4), k, s.opaque);
    }
    return;
  }
#endif
  Colour sample;
  for (std::int64_t x = x0; x < x1; ++x) {
    paint_at(p, static_cast<double>(x) + 0.5, static_cast<double>(y) + 0.5, sample);
    lay_sample(row + x * 4, sample, k, op, s.opaque);
  }
}

// Limits a run to the store's row; false when nothing of it is left.
bool within(const Store& s, std::int64_t y, std::int64_t& x0, std::int64_t& x1) {
  if (y < 0 || y >= static_cast<std::int64_t>(s.height)) return false;
  x0 = std::max<std::int64_t>(x0, 0);
  x1 = std::min<std::int64_t>(x1, s.width);
  return x0 < x1;
}

// The sample of a picture drawn turned or skewed at the user point (ux, uy).
void turned_sample(const TurnedPicture& t, double ux, double uy, Colour& out) {
  const double fx = t.sx + (ux - t.left) * t.kx, fy = t.sy + (uy - t.top) * t.ky;
  const auto add = [&](std::int64_t x, std::int64_t y, double w) {
    const std::uint8_t* s = t.source + (y * t.width + x) * 4;
    out.r += s[0] * w;
    out.g += s[1] * w;
    out.b += s[2] * w;
    out.a += s[3] * w;
  };
  if (t.smooth) {
    const double gx = fx - 0.5, gy = fy - 0.5, fx0 = floor_of(gx), fy0 = floor_of(gy);
    const double tx = gx - fx0, ty = gy - fy0;
    if (tx != 0 || ty != 0) {
      const std::int64_t xa = limit(fx0, t.lox, t.hix), xb = limit(fx0 + 1, t.lox, t.hix);
      const std::int64_t ya = limit(fy0, t.loy, t.hiy), yb = limit(fy0 + 1, t.loy, t.hiy);
      out = {};
      add(xa, ya, (1 - tx) * (1 - ty));
      add(xb, ya, tx * (1 - ty));
      add(xa, yb, (1 - tx) * ty);
      add(xb, yb, tx * ty);
      return;
    }
  }
  const std::int64_t nx = limit(floor_of(fx), 0, t.width - 1), ny = limit(floor_of(fy), 0, t.height - 1);
  const std::uint8_t* s = t.source + (ny * t.width + nx) * 4;
  out = {static_cast<double>(s[0]), static_cast<double>(s[1]), static_cast<double>(s[2]), static_cast<double>(s[3])};
}

// Narrows the columns from <= k < to of a row, column k at x = x0 + k, to those whose centre
// cx = x + 0.5 can take a user coordinate u = (a cx + down) + e within lo <= u < hi: the span the
// exact coordinate keeps, widened by a pixel each side and by a margin far above what the sums'
// rounding can stray, so every column left out surely fails the exact test. Leaves the span where a
// is 0 (u is the same along the row) or a number is not finite.
void narrow_span(double a, double down, double e, double lo, double hi, std::int64_t x0, std::int64_t& from,
                 std::int64_t& to) {
  if (a == 0 || !std::isfinite(a + down + e + lo + hi)) return;
  const double base = static_cast<double>(x0);
  const double reach = std::fabs(a) * (std::fabs(base) + static_cast<double>(to) + 1);
  const double margin = 1e-7 * (reach + std::fabs(down) + std::fabs(e) + std::fabs(lo) + std::fabs(hi));
  const double b = down + e;
  double c0 = (lo - margin - b) / a, c1 = (hi + margin - b) / a;
  if (c0 > c1) std::swap(c0, c1);
  const double first = floor_of(c0 - 0.5) - 1 - base, last = ceil_of(c1 - 0.5) + 1 - base;
  if (!(first < last)) return;
  if (first > static_cast<double>(from)) from = first >= static_cast<double>(to) ? to : static_cast<std::int64_t>(first);
  if (last + 1 < static_cast<double>(to)) to = last + 1 <= static_cast<double>(from) ? from : static_cast<std::int64_t>(last + 1);
}

// A picture drawn turned or skewed over the device box x0 <= x < x1, y0 <= y < y1: a pixel is
// covered whole when its centre, taken back, lies inside. Each row is walked only over the columns
// that can be inside, and a column's centre is taken back by two adds.
void draw_turned(const Store& store, const Picture& pic, TurnedPicture t, Blend blend, std::int64_t x0,
                 std::int64_t x1, std::int64_t y0, std::int64_t y1) {
  const auto& inv = pic.inv;
  const std::int64_t n = x1 - x0;
  // inv[0] cx and inv[1] cx of each column, and four more for the AVX2 lanes past the last
  double* across = scratch<double>(0, static_cast<std::size_t>(2 * (n + 4))).data();
  std::fill(across, across + 2 * (n + 4), 0.0);
  for (std::int64_t k = 0; k < n; ++k) {
    const double cx = static_cast<double>(x0 + k) + 0.5;
    across[k] = inv[0] * cx;
    across[n + 4 + k] = inv[1] * cx;
  }
  t.across_x = across;
  t.across_y = across + n + 4;
  // (the AVX2 rows find a source pixel by its index, y width + x, in 32 bits)
  const bool fast = blend.op == Op::over && t.width < (1 << 30) && t.height < (1 << 30) &&
                    t.width * t.height <= (std::int64_t{1} << 31) && runs_avx2();
  const std::span<const std::uint8_t> source(t.source, static_cast<std::size_t>(t.width * t.height * 4));
  const std::int64_t band_size = band_pixels(n * (y1 - y0), source, store.bytes);
  in_bands(y0, y1, band_size, [&](std::int64_t from_row, std::int64_t to_row) {
    for (std::int64_t y = from_row; y < to_row; ++y) {
      const double cy = static_cast<double>(y) + 0.5;
      const double down_x = inv[2] * cy, down_y = inv[3] * cy;
      std::int64_t from = 0, to = n;
      narrow_span(inv[0], down_x, inv[4], t.left, t.right, x0, from, to);
      narrow_span(inv[1], down_y, inv[5], t.top, t.bottom, x0, from, to);
      if (from >= to) continue;
      std::uint8_t* row = store.bytes.data() + (static_cast<std::size_t>(y) * store.width + static_cast<std::size_t>(x0)) * 4;
      if (fast) {
        lay_turned_row_avx2(row, from, to, down_x, down_y, t, blend.alpha, store.opaque);
        continue;
      }
      Colour sample;
      for (std::int64_t k = from; k < to; ++k) {
        const double ux = (t.across_x[k] + down_x) + inv[4], uy = (t.across_y[k] + down_y) + inv[5];
        if (!(ux >= t.left && ux < t.right && uy >= t.top && uy < t.bottom)) continue;
        turned_sample(t, ux, uy, sample);
        lay_sample(row + k * 4, sample, blend.alpha, blend.op, store.opaque);
      }
    }
  });
}

// The stored pixel s laid over `count` pixels from px on.
void lay_stored_run(std::uint8_t* px, std::int64_t count, const std::uint8_t* s, bool opaque) {
  if (s[3] == 255) {
    fill_pixels(px, count, s);
    return;
  }
  if (s[3] == 0) return;
  std::int64_t k = 0;
#if defined(__SSE2__)
  std::int32_t word;
  std::memcpy(&word, s, 4);
  const __m128i four = _mm_set1_epi32(word);
  const __m128i opaque_alpha = _mm_set1_epi32(opaque ? static_cast<int>(0xff000000u) : 0);
  for (; k + 4 <= count; k += 4) {
    std::uint8_t* at = px + k * 4;
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), over_stored4(four, d, opaque_alpha));
  }
#endif
  for (; k < count; ++k) over_stored(px + k * 4, s, opaque);
}

}  // namespace

bool usable(const Store& store) {
  const std::uint64_t need = std::uint64_t{store.width} * store.height * 4;
  return need == store.bytes.size();
}

void lay(const Store& store, const Paint& paint, Blend blend, std::int64_t y, std::int64_t x0, std::int64_t x1,
         double coverage) {
  if (!usable(store) || !within(store, y, x0, x1)) return;
  const double c = coverage < 1 ? coverage : 1;
  if (!(c > 0)) return;
  std::uint8_t word[4];
  if (c == 1 && constant_pixel(paint, blend.op, blend.alpha, store.opaque, word)) {
    fill_pixels(store.bytes.data() + (static_cast<std::size_t>(y) * store.width + static_cast<std::size_t>(x0)) * 4,
                x1 - x0, word);
    return;
  }
  blend_run(store, paint, blend, y, x0, x1, c);
}

void lay_row(const Store& store, const Paint& paint, Blend blend, std::int64_t y, std::int64_t x0,
             std::int64_t x1, std::span<const double> coverage) {
  if (!usable(store) || !within(store, y, x0, x1)) return;
  x1 = std::min<std::int64_t>(x1, static_cast<std::int64_t>(coverage.size()));
  std::uint8_t word[4];
  const bool constant = constant_pixel(paint, blend.op, blend.alpha, store.opaque, word);
  std::uint8_t* row = store.bytes.data() + static_cast<std::size_t>(y) * store.width * 4;
  std::int64_t x = x0;
  while (x < x1) {
    const double c = coverage[static_cast<std::size_t>(x)];
    if (!(c > 0)) {
      ++x;
      continue;
    }
    std::int64_t end = x + 1;
    if (c >= 1) {
      while (end < x1 && coverage[static_cast<std::size_t>(end)] >= 1) ++end;
      if (constant) fill_pixels(row + x * 4, end - x, word);
      else blend_run(store, paint, blend, y, x, end, 1);
    } else {
      blend_run(store, paint, blend, y, x, end, c);
    }
    x = end;
  }
}

RunLayer::RunLayer(const Store& store, const Paint& paint, Blend blend)
    : store_(store), paint_(paint), blend_(blend), usable_(usable(store)) {
  constant_ = constant_pixel(paint, blend.op, blend.alpha, store.opaque, word_);
}

void RunLayer::lay(std::int64_t y, std::span<const Run> runs) const {
  if (!usable_ || y < 0 || y >= static_cast<std::int64_t>(store_.height)) return;
  std::uint8_t* row = store_.bytes.data() + static_cast<std::size_t>(y) * store_.width * 4;
#if defined(__SSE2__)
  // A lone pixel of one colour laid over is blend_run's one step, without its setting out.
  const bool solid_over = paint_.kind == PaintKind::solid && blend_.op == Op::over;
  const auto& n = paint_.num;
  const Pairs one = {_mm_set_pd(n[1], n[0]), _mm_set_pd(n[3], n[2])};
#endif
  for (const Run& r : runs) {
    std::int64_t x0 = r.x0, x1 = r.x1;
    if (!within(store_, y, x0, x1)) continue;
    const double c = r.coverage < 1 ? r.coverage : 1;
    if (!(c > 0)) continue;
    if (c == 1 && constant_) {
      fill_pixels(row + x0 * 4, x1 - x0, word_);
      continue;
    }
#if defined(__SSE2__)
    const double k = c * blend_.alpha;
    if (solid_over && x1 - x0 == 1 && n[3] * k != 255) {
      over(row + x0 * 4, one, k, store_.opaque);
      continue;
    }
#endif
    blend_run(store_, paint_, blend_, y, x0, x1, c);
  }
}

void rect(const Store& store, const Paint& paint, Blend blend, double x0, double x1, double y0, double y1) {
  if (!usable(store)) return;
  x0 = std::max(x0, 0.0);
  x1 = std::min(x1, static_cast<double>(store.width));
  y0 = std::max(y0, 0.0);
  y1 = std::min(y1, static_cast<double>(store.height));
  if (!(x0 < x1) || !(y0 < y1)) return;
  const bool whole = is_whole(x0) && is_whole(x1);
  const auto px0 = static_cast<std::int64_t>(floor_of(x0)), px1 = static_cast<std::int64_t>(ceil_of(x1));
  const auto first = static_cast<std::int64_t>(floor_of(y0)), last = static_cast<std::int64_t>(ceil_of(y1));
  // Each row's pixels depend only on its place: the rows may be drawn in bands.
  const std::int64_t band_size = band_pixels((px1 - px0) * (last - first), paint.source, store.bytes);
  in_bands(first, last, band_size, [&](std::int64_t from, std::int64_t to) {
    // (this thread's coverage buffer)
    double* cover_of = scratch<double>(0, static_cast<std::size_t>(px1)).data();
    const std::span<const double> cov(cover_of, static_cast<std::size_t>(px1));
    for (std::int64_t row = from; row < to; ++row) {
      const double r = static_cast<double>(row);
      const double cover = std::min(r + 1, y1) - std::max(r, y0);
      if (whole && cover >= 1) {
        lay(store, paint, blend, row, px0, px1, 1);
        continue;
      }
      for (std::int64_t i = px0; i < px1; ++i) {
        const double d = static_cast<double>(i);
        cover_of[i] = (std::min(d + 1, x1) - std::max(d, x0)) * cover;
      }
      lay_row(store, paint, blend, row, px0, px1, cov);
    }
  });
}

void draw_picture(const Store& store, std::span<const std::uint8_t> source, std::uint32_t source_width,
                  std::uint32_t source_height, const Picture& pic, Blend blend) {
  if (!usable(store) || source_width == 0 || source_height == 0) return;
  if (std::uint64_t{source_width} * source_height * 4 != source.size()) return;
  const auto SW = static_cast<std::int64_t>(source_width), SH = static_cast<std::int64_t>(source_height);
  const auto W = static_cast<double>(store.width), H = static_cast<double>(store.height);
  const auto& m = pic.m;
  const auto& inv = pic.inv;
  const double lox_f = std::max(floor_of(pic.sx), 0.0), hix_f = std::min(ceil_of(pic.sx + pic.sw) - 1, static_cast<double>(SW - 1));
  const double loy_f = std::max(floor_of(pic.sy), 0.0), hiy_f = std::min(ceil_of(pic.sy + pic.sh) - 1, static_cast<double>(SH - 1));
  // The device bounding box of the destination's four corners.
  const double ax = m[0] * pic.dx + m[2] * pic.dy + m[4], ay = m[1] * pic.dx + m[3] * pic.dy + m[5];
  const double ux = m[0] * pic.dw, uy = m[1] * pic.dw, vx = m[2] * pic.dh, vy = m[3] * pic.dh;
  const double bx0 = ax + std::min(0.0, ux) + std::min(0.0, vx), bx1 = ax + std::max(0.0, ux) + std::max(0.0, vx);
  const double by0 = ay + std::min(0.0, uy) + std::min(0.0, vy), by1 = ay + std::max(0.0, uy) + std::max(0.0, vy);
  const double fx0 = std::max(0.0, floor_of(bx0)), fx1 = std::min(W, ceil_of(bx1));
  const double fy0 = std::max(0.0, floor_of(by0)), fy1 = std::min(H, ceil_of(by1));
  if (!(fx0 < fx1) || !(fy0 < fy1)) return;
  const auto x0 = static_cast<std::int64_t>(fx0), x1 = static_cast<std::int64_t>(fx1);
  const auto y0 = static_cast<std::int64_t>(fy0), y1 = static_cast<std::int64_t>(fy1);
  const bool aligned = m[1] == 0 && m[2] == 0;
  const bool smooth = pic.smooth && lox_f <= hix_f && loy_f <= hiy_f;
  const double kx = pic.sw / pic.dw, ky = pic.sh / pic.dh;
  const bool whole = aligned && m[0] > 0 && m[3] > 0 && is_whole(bx0) && is_whole(bx1) && is_whole(by0) &&
                     is_whole(by1);
  const bool exact = whole && m[0] * pic.dw == pic.sw && m[3] * pic.dh == pic.sh && is_whole(pic.sx) && is_whole(pic.sy);
  std::uint8_t* out = store.bytes.data();
  const auto stride = static_cast<std::int64_t>(store.width);
  const std::int64_t n = x1 - x0;
  if (whole && (!pic.smooth || exact) && blend.alpha == 1 && blend.op == Op::over) {
    // Whole source pixels over whole device pixels: an opaque source pixel replaces the one
    // there, a clear one leaves it, the others blend.
    std::int64_t* columns = scratch<std::int64_t>(1, static_cast<std::size_t>(n)).data();
    bool in_step = true;  // each column the next source column: whole rows of the source are read
    std::int64_t runs = 0;  // runs of one source column
    for (std::int64_t k = 0; k < n; ++k) {
      const double x = static_cast<double>(x0 + k);
      columns[k] = limit(floor_of(pic.sx + (inv[0] * (x + 0.5) + inv[4] - pic.dx) * kx), 0, SW - 1);
      in_step = in_step && (k == 0 || columns[k] == columns[k - 1] + 1);
      if (k == 0 || columns[k] != columns[k - 1]) ++runs;
    }
    // A picture drawn at least four times its width: each source pixel is laid over its run of
    // device pixels in one go.
    const bool in_runs = !in_step && runs * 4 <= n;
    std::int64_t* run_ends = scratch<std::int64_t>(2, static_cast<std::size_t>(runs)).data();
    if (in_runs) {
      for (std::int64_t k = 0, r = 0; k < n; ++k) {
        if (k + 1 == n || columns[k + 1] != columns[k]) run_ends[r++] = k + 1;
      }
    }
#if defined(__SSE2__)
    const __m128i opaque_alpha = _mm_set1_epi32(store.opaque ? static_cast<int>(0xff000000u) : 0);
#endif
    const std::int64_t band_size = band_pixels(n * (y1 - y0), source, store.bytes);
    in_bands(y0, y1, band_size, [&](std::int64_t from_row, std::int64_t to_row) {
      for (std::int64_t y = from_row; y < to_row; ++y) {
        const double yy = static_cast<double>(y);
        const std::int64_t from = limit(floor_of(pic.sy + (inv[3] * (yy + 0.5) + inv[5] - pic.dy) * ky), 0, SH - 1) * SW;
        const std::uint8_t* source_row = source.data() + from * 4;
        std::uint8_t* px = out + (y * stride + x0) * 4;
        if (in_runs) {
          for (std::int64_t r = 0, start = 0; r < runs; start = run_ends[r++]) {
            lay_stored_run(px + start * 4, run_ends[r] - start, source_row + columns[start] * 4, store.opaque);
          }
          continue;
        }
        if (in_step && runs_avx2()) {
          over_stored_row_avx2(px, source_row + columns[0] * 4, n, store.opaque);
          continue;
        }
        std::int64_t k = 0;
#if defined(__SSE2__)
        for (; k + 4 <= n; k += 4, px += 16) {
          __m128i s;
          if (in_step) {
            s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source_row + columns[k] * 4));
          } else {
            std::int32_t w[4];
            for (int i = 0; i < 4; ++i) std::memcpy(&w[i], source_row + columns[k + i] * 4, 4);
            s = _mm_set_epi32(w[3], w[2], w[1], w[0]);
          }
          over_stored4_at(px, s, opaque_alpha);
        }
#endif
        for (; k < n; ++k, px += 4) over_stored(px, source_row + columns[k] * 4, store.opaque);
      }
    });
    return;
  }
  const std::int64_t lox = static_cast<std::int64_t>(lox_f), hix = static_cast<std::int64_t>(hix_f);
  const std::int64_t loy = static_cast<std::int64_t>(loy_f), hiy = static_cast<std::int64_t>(hiy_f);
  if (aligned) {
    // Neither turned nor skewed: a pixel's place in the source and its coverage split into a part
    // of its column and a part of its row, each worked out once.
    using Axis = PictureAxis;
    Axis* cols = scratch<Axis>(2, static_cast<std::size_t>(n)).data();
    const auto axis = [&](double f, std::int64_t lo, std::int64_t hi, std::int64_t top, Axis& e) {
      const double g = f - 0.5, g0 = floor_of(g);
      e.t = g - g0;
      e.rest = 1 - e.t;
      e.a = limit(g0, lo, hi);
      e.b = limit(g0 + 1, lo, hi);
      e.nearest = limit(floor_of(f), 0, top);
    };
    for (std::int64_t k = 0; k < n; ++k) {
      const double x = static_cast<double>(x0 + k), cx = x + 0.5;
      const double u = inv[0] * cx + inv[2] * 0.5 + inv[4];
      axis(pic.sx + (u - pic.dx) * kx, lox, hix, SW - 1, cols[k]);
      cols[k].cover = std::min(x + 1, bx1) - std::max(x, bx0);
    }
    const std::uint8_t* src = source.data();
    // Smoothed over: a row at a time in floats where AVX2 runs (see avx2.h).
    const bool fast_smooth = smooth && blend.op == Op::over && runs_avx2();
    // Every column at a whole place: a row at a whole place takes each pixel's nearest source pixel.
    const bool columns_whole = !smooth || std::all_of(cols, cols + n, [](const Axis& c) { return c.t == 0; });
    const bool fast_nearest = blend.op == Op::over && columns_whole && runs_avx2();
    const std::int64_t band_size = band_pixels(n * (y1 - y0), source, store.bytes);
    in_bands(y0, y1, band_size, [&](std::int64_t from_row, std::int64_t to_row) {
#if defined(__SSE2__)
      // (the band's own: this thread's buffer, and the rows it last made doubles)
      double* rows = scratch<double>(1, static_cast<std::size_t>(SW) * 8).data();
      std::int64_t held[2] = {-1, -1};
      int oldest = 0;
      const auto doubles = [&](std::int64_t r) -> const double* {
        for (int i = 0; i < 2; ++i)
          if (held[i] == r) return rows + i * SW * 4;
        const int i = oldest;
        oldest ^= 1;
        held[i] = r;
        double* to = rows + i * SW * 4;
        const std::uint8_t* from = src + r * SW * 4;
        for (std::int64_t k = 0; k < SW * 4; ++k) to[k] = from[k];
        return to;
      };
#endif
      for (std::int64_t y = from_row; y < to_row; ++y) {
        const double yy = static_cast<double>(y), cy = yy + 0.5;
        const double cover = std::min(yy + 1, by1) - std::max(yy, by0);
        if (cover <= 0) continue;
        Axis row;
        axis(pic.sy + (inv[1] * 0.5 + inv[3] * cy + inv[5] - pic.dy) * ky, loy, hiy, SH - 1, row);
        const std::uint8_t* ra = src + row.a * SW * 4;
        const std::uint8_t* rb = src + row.b * SW * 4;
        const std::uint8_t* rn = src + row.nearest * SW * 4;
        std::uint8_t* const px_row = out + (y * stride + x0) * 4;
        const bool nearest_row = fast_nearest && (!smooth || row.t == 0);
#if defined(__SSE2__)
        // The two source rows blended, as doubles, kept while the next rows use them too.
        const bool blends_doubles = !fast_smooth && !nearest_row;
        const double* da = blends_doubles ? doubles(row.a) : nullptr;
        const double* db = blends_doubles ? doubles(row.b) : nullptr;
#endif
        const auto one = [&](std::int64_t k) {
          std::uint8_t* px = px_row + k * 4;
          const Axis& c = cols[k];
          const double c0 = c.cover * cover;
          if (!(c0 > 0)) return;
          const double kk = (c0 >= 1 ? 1 : c0) * blend.alpha;
#if defined(__SSE2__)
          if (blend.op == Op::over && (!smooth || (c.t == 0 && row.t == 0))) {
            // The nearest pixel: a clear one changes nothing (its share is 0, the pixel's 1), an
            // opaque one laid whole is the pixel (the pixel's share is 0).
            const std::uint8_t* p = rn + c.nearest * 4;
            if (p[3] == 0) return;
            if (p[3] == 255 && kk == 1) {
              std::memcpy(px, p, 4);
              return;
            }
            over(px, pairs_of(p), kk, store.opaque);
            return;
          }
          if (blend.op == Op::over && blends_doubles) {
            const double *q00 = da + c.a * 4, *q10 = da + c.b * 4, *q01 = db + c.a * 4, *q11 = db + c.b * 4;
            if (q00[3] == 0 && q10[3] == 0 && q01[3] == 0 && q11[3] == 0) return;
            if (smooth && (c.t != 0 || row.t != 0)) {
              over(px, bilinear(q00, q10, q01, q11, c.rest * row.rest, c.t * row.rest, c.rest * row.t, c.t * row.t), kk,
                   store.opaque);
            }
            return;
          }
#endif
          // (the floats' left pixels are few: they read their four source pixels as bytes rather
          // than have both source rows made doubles)
          Colour sample;
          if (smooth && (c.t != 0 || row.t != 0)) {
            const std::uint8_t *p00 = ra + c.a * 4, *p10 = ra + c.b * 4, *p01 = rb + c.a * 4, *p11 = rb + c.b * 4;
            const double w00 = c.rest * row.rest, w10 = c.t * row.rest, w01 = c.rest * row.t, w11 = c.t * row.t;
            sample.r = 0 + p00[0] * w00 + p10[0] * w10 + p01[0] * w01 + p11[0] * w11;
            sample.g = 0 + p00[1] * w00 + p10[1] * w10 + p01[1] * w01 + p11[1] * w11;
            sample.b = 0 + p00[2] * w00 + p10[2] * w10 + p01[2] * w01 + p11[2] * w11;
            sample.a = 0 + p00[3] * w00 + p10[3] * w10 + p01[3] * w01 + p11[3] * w11;
          } else {
            const std::uint8_t* p = rn + c.nearest * 4;
            sample = {static_cast<double>(p[0]), static_cast<double>(p[1]), static_cast<double>(p[2]), static_cast<double>(p[3])};
          }
          lay_sample(px, sample, kk, blend.op, store.opaque);
        };
        if (nearest_row) {
          std::int64_t* left = scratch<std::int64_t>(1, static_cast<std::size_t>(n)).data();
          const NearestRow laid{cols, rn, cover, blend.alpha};
          const std::int64_t lefts = lay_nearest_row_avx2(px_row, n, laid, store.opaque, left);
          for (std::int64_t i = 0; i < lefts; ++i) one(left[i]);
          continue;
        }
        if (fast_smooth) {
          std::int64_t* left = scratch<std::int64_t>(1, static_cast<std::size_t>(n)).data();
          const SmoothRow laid{cols, ra, rb, row, cover, blend.alpha};
          const std::int64_t lefts = lay_smooth_row_avx2(px_row, n, laid, store.opaque, left);
          for (std::int64_t i = 0; i < lefts; ++i) one(left[i]);
          continue;
        }
        for (std::int64_t k = 0; k < n; ++k) one(k);
      }
    });
    return;
  }
  const TurnedPicture turned{source.data(), SW, SH, lox, hix, loy, hiy, nullptr, nullptr, inv[4], inv[5],
                             pic.dx, pic.dx + pic.dw, pic.dy, pic.dy + pic.dh, pic.sx, pic.sy, kx, ky, smooth};
  draw_turned(store, pic, turned, blend, x0, x1, y0, y1);
}

namespace {

// Each colour as over_whole lays it where it hides the pixel (its share 0: the colour rounded as
// the store rounds it), and whether every colour does.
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
}

}  // namespace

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

void read_image(const Store& store, std::span<std::uint8_t> image, std::uint32_t image_width,
                std::uint32_t image_height, std::int64_t x, std::int64_t y) {
  if (!usable(store) || std::uint64_t{image_width} * image_height * 4 > image.size()) return;
  const auto W = static_cast<std::int64_t>(store.width), H = static_cast<std::int64_t>(store.height);
  const std::uint8_t* read = tables().read.data();
  const std::int64_t band_size = band_pixels(std::int64_t{image_width} * image_height, store.bytes, image);
  in_bands(0, image_height, band_size, [&](std::int64_t from_row, std::int64_t to_row) {
    for (std::int64_t j = from_row; j < to_row; ++j) {
      const std::int64_t sy = y + j;
      if (sy < 0 || sy >= H) continue;
      const std::int64_t i0 = std::max<std::int64_t>(0, -x), i1 = std::min<std::int64_t>(image_width, W - x);
      if (i0 >= i1) continue;
      // (offsets, not pointers, until the pixel: x may be left of the store)
      const std::int64_t from = (sy * W + x) * 4, to = j * image_width * 4;
      const auto one = [&](std::int64_t i) {
        const std::uint8_t* s = store.bytes.data() + (from + i * 4);
        std::uint8_t* d = image.data() + (to + i * 4);
        const std::uint8_t a = s[3];
        if (a == 255) {
          std::memcpy(d, s, 4);
        } else if (a != 0) {
          const std::uint8_t* t = read + a * 256;
          d[0] = t[s[0]];
          d[1] = t[s[1]];
          d[2] = t[s[2]];
          d[3] = a;
        }
      };
      std::int64_t i = i0;
#if defined(__SSE2__)
      // A row of opaque pixels is read as it is stored; elsewhere four opaque pixels at a time.
      if (row_opaque(store.bytes.data() + (from + i0 * 4), i1 - i0)) {
        std::memcpy(image.data() + (to + i0 * 4), store.bytes.data() + (from + i0 * 4), static_cast<std::size_t>(i1 - i0) * 4);
        continue;
      }
      for (; i + 4 <= i1; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(store.bytes.data() + (from + i * 4)));
        if (all_opaque(v)) {
          _mm_storeu_si128(reinterpret_cast<__m128i*>(image.data() + (to + i * 4)), v);
        } else {
          for (std::int64_t k = i; k < i + 4; ++k) one(k);
        }
      }
#endif
      for (; i < i1; ++i) one(i);
    }
  });
}

void write_image(const Store& store, std::span<const std::uint8_t> image, std::uint32_t image_width,
                 std::uint32_t image_height, std::int64_t x, std::int64_t y) {
  if (!usable(store) || std::uint64_t{image_width} * image_height * 4 > image.size()) return;
  const auto W = static_cast<std::int64_t>(store.width), H = static_cast<std::int64_t>(store.height);
  const std::uint8_t* write = tables().write.data();
  const std::int64_t band_size = band_pixels(std::int64_t{image_width} * image_height, image, store.bytes);
  in_bands(0, image_height, band_size, [&](std::int64_t from_row, std::int64_t to_row) {
    for (std::int64_t j = from_row; j < to_row; ++j) {
      const std::int64_t ty = y + j;
      if (ty < 0 || ty >= H) continue;
      const std::int64_t i0 = std::max<std::int64_t>(0, -x), i1 = std::min<std::int64_t>(image_width, W - x);
      if (i0 >= i1) continue;
      // (offsets, not pointers, until the pixel: x may be left of the store)
      const std::int64_t from = j * image_width * 4, to = (ty * W + x) * 4;
      const auto one = [&](std::int64_t i) {
        const std::uint8_t* s = image.data() + (from + i * 4);
        std::uint8_t* d = store.bytes.data() + (to + i * 4);
        const std::uint8_t a = s[3];
        if (store.opaque) {
          d[0] = s[0];
          d[1] = s[1];
          d[2] = s[2];
          d[3] = 255;
          return;
        }
        const std::uint8_t* t = write + a * 256;
        d[0] = t[s[0]];
        d[1] = t[s[1]];
        d[2] = t[s[2]];
        d[3] = a;
      };
      std::int64_t i = i0;
#if defined(__SSE2__)
      // Four pixels at a time: into an opaque store as they are with alpha set, else premultiplied.
      // A row of opaque pixels into a store with alpha is stored as it is.
      if (!store.opaque && row_opaque(image.data() + (from + i0 * 4), i1 - i0)) {
        std::memcpy(store.bytes.data() + (to + i0 * 4), image.data() + (from + i0 * 4), static_cast<std::size_t>(i1 - i0) * 4);
        continue;
      }
      if (runs_avx2()) i += write_row_avx2(image.data() + (from + i * 4), store.bytes.data() + (to + i * 4), i1 - i, store.opaque);
      const __m128i set = _mm_set1_epi32(static_cast<int>(0xff000000u));
      const std::uint8_t* in = image.data();
      std::uint8_t* out = store.bytes.data();
      const auto four_at = [&](std::int64_t k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + (from + k * 4))); };
      const auto put = [&](std::int64_t k, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(out + (to + k * 4)), v); };
      if (store.opaque) {
        for (; i + 4 <= i1; i += 4) put(i, _mm_or_si128(four_at(i), set));
      } else {
        for (; i + 4 <= i1; i += 4) {
          const __m128i v = four_at(i);
          put(i, all_opaque(v) ? v : premultiplied(v));
        }
      }
#endif
      for (; i < i1; ++i) one(i);
    }
  });
}

void straight_rgba(std::span<const std::uint8_t> store, std::span<std::uint8_t> out, bool opaque) {
  const std::size_t n = std::min(store.size(), out.size()) / 4 * 4;
  const std::uint8_t* in = store.data();
  std::uint8_t* to = out.data();
  const std::uint8_t* table = tables().straight.data();
  if (runs_avx2()) {
    straight_rgba_avx2(in, to, n, opaque, table);
    return;
  }
  const auto one = [&](std::size_t i) { straight_pixel(in + i, to + i, table, opaque); };
  std::size_t i = 0;
#if defined(__SSE2__)
  // Four pixels at a time where each is opaque or clear: those keep their colour bytes.
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xff000000u)), zero = _mm_setzero_si128();
  const __m128i set = opaque ? alpha : zero;
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const __m128i a = _mm_and_si128(v, alpha);
    const __m128i plain = _mm_or_si128(_mm_cmpeq_epi32(a, alpha), _mm_cmpeq_epi32(a, zero));
    if (_mm_movemask_epi8(plain) == 0xffff) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_or_si128(v, set));
    } else {
      for (std::size_t k = i; k < i + 16; k += 4) one(k);
    }
  }
#endif
  for (; i < n; i += 4) one(i);
}

}  // namespace raster
