// Internal to raster: the steps its drawing files share. A pixel's reference is the double path:
// the paint's sample in doubles (Colour), laid by composite or lay_sample and stored as a
// Uint8ClampedArray stores a number (clamped). Their arithmetic is written out in the order it is
// done, with no fused multiply-adds and no reassociation, so the faster ways of the drawing files
// (over() and its kin, the same operations two channels at a time; whole-number blends; tables;
// AVX2) can be held to its bytes.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "raster/raster.h"

namespace raster {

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

// The sample times k laid over the pixel by op, as the paths that sample each pixel lay it:
// source-over written out, and skipped where the source adds nothing.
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

// Pixel s's colour bytes through its alpha's row of a table (indexed by alpha × 256 + colour byte)
// into d, its alpha kept.
inline void through_table(const std::uint8_t* table, const std::uint8_t* s, std::uint8_t* d) {
  const std::uint8_t* t = table + s[3] * 256;
  d[0] = t[s[0]];
  d[1] = t[s[1]];
  d[2] = t[s[2]];
  d[3] = s[3];
}

// A stored pixel s read into d by getImageData's table (a clear one leaves d as it is).
inline void read_pixel(const std::uint8_t* s, std::uint8_t* d, const std::uint8_t* table) {
  const std::uint8_t a = s[3];
  if (a == 255) {
    std::memcpy(d, s, 4);
  } else if (a != 0) {
    through_table(table, s, d);
  }
}

// A straight pixel s written into d by putImageData's table, or into an opaque store as it is
// with alpha 255.
inline void write_pixel(const std::uint8_t* s, std::uint8_t* d, bool opaque, const std::uint8_t* table) {
  if (opaque) {
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
    d[3] = 255;
    return;
  }
  through_table(table, s, d);
}


}  // namespace raster
