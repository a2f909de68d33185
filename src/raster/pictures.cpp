// Pictures drawn from a source store: whole source pixels over whole device pixels, upright
// pictures scaled (nearest or smoothed), and turned or skewed ones.
#include "raster/raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "raster/avx2.h"
#include "raster/bands.h"
#include "raster/over.h"
#include "raster/runs.h"
#include "raster/steps.h"
#include "raster/instruction_sets.h"

namespace raster {
namespace {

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
  const auto fast = blend.op == Op::over && t.width < (1 << 30) && t.height < (1 << 30) &&
                            t.width * t.height <= (std::int64_t{1} << 31)
                        ? kernels().turned_row
                        : nullptr;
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
        fast(row, from, to, down_x, down_y, t, blend.alpha, store.opaque);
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
  kernels().stored_run(px, count, s, opaque);
}

// Whether the `count` pixels from p on all have alpha 255 (their alphas ANDed two pixels at a time).
bool all_opaque(const std::uint8_t* p, std::int64_t count) {
  std::uint64_t both = ~std::uint64_t{0};
  std::int64_t k = 0;
  for (; k + 2 <= count; k += 2) {
    std::uint64_t two;
    std::memcpy(&two, p + k * 4, 8);
    both &= two;
  }
  if (k < count) both &= std::uint64_t{p[k * 4 + 3]} << 56 | 0x00ffffffffffffffull;
  return (both | 0x00ffffff00ffffffull) == ~std::uint64_t{0};
}

// A picture placed over the store: what draw_picture works out once, whichever way it is drawn.
struct Placed {
  const Picture& pic;
  std::span<const std::uint8_t> source;
  std::int64_t sw, sh;                     // the source's size
  double bx0, bx1, by0, by1;               // the destination's device bounding box
  std::int64_t x0, x1, y0, y1;             // the store's pixels it may cover
  double kx, ky;                           // source pixels a unit of the destination
  bool smooth;                             // smoothed, with source pixels to blend
  std::int64_t lox = 0, hix = 0, loy = 0, hiy = 0;  // the source pixels a sample may read
};

// The pixels from px on with `count` stored pixels taken out of them by destination-out, pixel k
// by the source row's pixel columns[k]: each byte d left d (255 - a) / 255 of the source's alpha
// a, as composite() rounds it (never a half: see over.h), alpha 255 in an opaque store.
void out_row(std::uint8_t* px, const std::uint8_t* source_row, const std::int64_t* columns, std::int64_t count,
             bool opaque) {
  for (std::int64_t k = 0; k < count; ++k, px += 4) {
    const unsigned a = source_row[columns[k] * 4 + 3];
    if (a == 0) continue;
    for (int c = 0; c < 4; ++c) px[c] = over_byte(0, px[c], 255 - a);
    if (opaque) px[3] = 255;
  }
}

// Whole source pixels over whole device pixels, laid whole by source-over (an opaque source pixel
// replaces the one there, a clear one leaves it, the others blend) or by destination-out.
void draw_whole(const Store& store, const Placed& at, Op op) {
  const Picture& pic = at.pic;
  const auto& inv = pic.inv;
  const std::int64_t SW = at.sw, SH = at.sh, x0 = at.x0, n = at.x1 - at.x0;
  std::uint8_t* out = store.bytes.data();
  const auto stride = static_cast<std::int64_t>(store.width);
  std::int64_t* columns = scratch<std::int64_t>(1, static_cast<std::size_t>(n)).data();
  bool in_step = true;  // each column the next source column: whole rows of the source are read
  std::int64_t runs = 0;  // runs of one source column
  for (std::int64_t k = 0; k < n; ++k) {
    const double x = static_cast<double>(x0 + k);
    columns[k] = limit(floor_of(pic.sx + (inv[0] * (x + 0.5) + inv[4] - pic.dx) * at.kx), 0, SW - 1);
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
  const RowKernels& chosen = kernels();
  // A picture drawn taller than its source draws rows from the source row the row above was drawn
  // from; where that row's pixels are all opaque it lays them as they are (nothing under them
  // shows), so such a row is the row above copied, and a row of them drawn wider than the source
  // is its pixels picked. Other rows drawn wider, where the instruction set lays a row faster than
  // it picks pixels to lay, are picked once for the rows that share their source row, then laid.
  const bool pick_then_lay = !in_step && !in_runs && chosen.over_row != nullptr;
  const bool taller = inv[3] * at.ky < 1;
  std::int64_t first_column = 0, read = 0;
  if (taller) {
    const auto [least, most] = std::minmax_element(columns, columns + n);
    first_column = *least;
    read = *most - *least + 1;
  }
  const std::int64_t band_size = band_pixels(n * (at.y1 - at.y0), at.source, store.bytes);
  // (each row's source row, and a row laid from it as it stands)
  const auto source_row_of = [&](std::int64_t y) {
    const double yy = static_cast<double>(y);
    return at.source.data() + limit(floor_of(pic.sy + (inv[3] * (yy + 0.5) + inv[5] - pic.dy) * at.ky), 0, SH - 1) * SW * 4;
  };
  const auto lay_row = [&](std::uint8_t* px, const std::uint8_t* source_row) {
    if (in_runs) {
      for (std::int64_t r = 0, start = 0; r < runs; start = run_ends[r++]) {
        lay_stored_run(px + start * 4, run_ends[r] - start, source_row + columns[start] * 4, store.opaque);
      }
      return;
    }
    chosen.stored_row(px, source_row, columns, n, in_step, store.opaque);
  };
  in_bands(at.y0, at.y1, band_size, [&](std::int64_t from_row, std::int64_t to_row) {
    if (op == Op::out) {
      for (std::int64_t y = from_row; y < to_row; ++y) out_row(out + (y * stride + x0) * 4, source_row_of(y), columns, n, store.opaque);
      return;
    }
    if (!taller && !pick_then_lay) {
      for (std::int64_t y = from_row; y < to_row; ++y) lay_row(out + (y * stride + x0) * 4, source_row_of(y));
      return;
    }
    const std::uint8_t* opaque_above = nullptr;  // the source row the row above laid opaque, if it did
    const std::uint8_t* picked_from = nullptr;   // the source row whose pixels `picked` holds
    std::uint8_t* picked =
        pick_then_lay ? reinterpret_cast<std::uint8_t*>(scratch<std::uint32_t>(0, static_cast<std::size_t>(n)).data())
                      : nullptr;
    for (std::int64_t y = from_row; y < to_row; ++y) {
      const std::uint8_t* source_row = source_row_of(y);
      std::uint8_t* px = out + (y * stride + x0) * 4;
      if (source_row == opaque_above) {
        std::memcpy(px, px - stride * 4, static_cast<std::size_t>(n) * 4);
        continue;
      }
      opaque_above = nullptr;
      if (taller && all_opaque(source_row + first_column * 4, read)) {
        opaque_above = source_row;
        if (!in_step) {
          chosen.picked_row(px, source_row, columns, n);
          continue;
        }
      }
      if (pick_then_lay) {
        if (source_row != picked_from) {
          chosen.picked_row(picked, source_row, columns, n);
          picked_from = source_row;
        }
        chosen.over_row(px, picked, n, store.opaque);
        continue;
      }
      lay_row(px, source_row);
    }
  });
}

// A picture neither turned nor skewed: a pixel's place in the source and its coverage split into
// a part of its column and a part of its row, each worked out once.
void draw_upright(const Store& store, const Placed& at, Blend blend) {
  const Picture& pic = at.pic;
  const auto& inv = pic.inv;
  const std::int64_t SW = at.sw, SH = at.sh, x0 = at.x0, n = at.x1 - at.x0;
  const bool smooth = at.smooth;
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
    axis(pic.sx + (u - pic.dx) * at.kx, at.lox, at.hix, SW - 1, cols[k]);
    cols[k].cover = std::min(x + 1, at.bx1) - std::max(x, at.bx0);
  }
  const std::uint8_t* src = at.source.data();
  const RowKernels& chosen = kernels();
  // Smoothed over: a row at a time in floats where the instruction set can (see avx2.h).
  const bool fast_smooth = smooth && blend.op == Op::over && chosen.smooth_row != nullptr;
  // Every column at a whole place: a row at a whole place takes each pixel's nearest source pixel.
  const bool columns_whole = !smooth || std::all_of(cols, cols + n, [](const Axis& c) { return c.t == 0; });
  const bool fast_nearest = blend.op == Op::over && columns_whole && chosen.nearest_row != nullptr;
  // The columns as the float rows read them: shares as floats, from the first column covered whole
  // to the last, none where a share is not finite; the source columns those read, each once in
  // their order (a source row is narrower than 2^31 pixels when its bytes fit in memory), and where
  // each column finds its two among them.
  SmoothColumns wide{};
  if (fast_smooth) {
    float* shares = scratch<float>(0, static_cast<std::size_t>(8 * n)).data();
    std::int64_t first = n, last = 0;
    bool finite = SW < (std::int64_t{1} << 31);
    for (std::int64_t k = 0; k < n; ++k) {
      const Axis& c = cols[k];
      std::fill_n(shares + 4 * k, 4, static_cast<float>(c.t));
      std::fill_n(shares + 4 * (n + k), 4, static_cast<float>(c.rest));
      finite = finite && std::isfinite(c.t) && std::isfinite(c.rest);
      if (c.cover >= 1) {
        first = std::min(first, k);
        last = k + 1;
      }
    }
    // (a column between two covered whole is covered whole too)
    if (finite && first < last) {
      const std::int64_t span = at.hix - at.lox + 1;
      std::int32_t* places = scratch<std::int32_t>(1, static_cast<std::size_t>(span)).data();
      std::fill(places, places + span, -1);
      for (std::int64_t k = first; k < last; ++k) places[cols[k].a - at.lox] = places[cols[k].b - at.lox] = 0;
      std::int32_t* at_columns = scratch<std::int32_t>(0, static_cast<std::size_t>(4 * n)).data();
      std::int32_t* used = at_columns + 2 * n;
      std::int64_t count = 0;
      for (std::int64_t j = 0; j < span; ++j) {
        if (places[j] < 0) continue;
        places[j] = static_cast<std::int32_t>(count * 4);
        used[count++] = static_cast<std::int32_t>(at.lox + j);
      }
      for (std::int64_t k = first; k < last; ++k) {
        at_columns[k] = places[cols[k].a - at.lox];
        at_columns[n + k] = places[cols[k].b - at.lox];
      }
      wide = {shares, shares + 4 * n, at_columns, at_columns + n, used, count, first, last};
    }
  }
  std::uint8_t* out = store.bytes.data();
  const auto stride = static_cast<std::int64_t>(store.width);
  const std::int64_t band_size = band_pixels(n * (at.y1 - at.y0), at.source, store.bytes);
  in_bands(at.y0, at.y1, band_size, [&](std::int64_t from_row, std::int64_t to_row) {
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
    for (std::int64_t y = from_row; y < to_row; ++y) {
      const double yy = static_cast<double>(y), cy = yy + 0.5;
      const double cover = std::min(yy + 1, at.by1) - std::max(yy, at.by0);
      if (cover <= 0) continue;
      Axis row;
      axis(pic.sy + (inv[1] * 0.5 + inv[3] * cy + inv[5] - pic.dy) * at.ky, at.loy, at.hiy, SH - 1, row);
      UprightRow laid{.pixels = out + (y * stride + x0) * 4,
                      .columns = cols,
                      .row = row,
                      .cover = cover,
                      .blend = blend,
                      .smooth = smooth,
                      .opaque = store.opaque,
                      .upper = src + row.a * SW * 4,
                      .lower = src + row.b * SW * 4,
                      .nearest = src + row.nearest * SW * 4,
                      .upper_doubles = nullptr,
                      .lower_doubles = nullptr};
      const bool nearest_row = fast_nearest && (!smooth || row.t == 0);
      // The two source rows blended, as doubles, kept while the next rows use them too.
      if (!fast_smooth && !nearest_row) {
        laid.upper_doubles = doubles(row.a);
        laid.lower_doubles = doubles(row.b);
      }
      if (nearest_row) {
        std::int64_t* left = scratch<std::int64_t>(1, static_cast<std::size_t>(n)).data();
        const NearestRow fast{cols, laid.nearest, cover, blend.alpha};
        chosen.upright_pixels(laid, left, chosen.nearest_row(laid.pixels, n, fast, store.opaque, left));
        continue;
      }
      if (fast_smooth) {
        std::int64_t* left = scratch<std::int64_t>(1, static_cast<std::size_t>(n)).data();
        float* blended = scratch<float>(1, static_cast<std::size_t>(wide.used_count) * 4).data();
        const SmoothRow fast{cols, &wide, laid.upper, laid.lower, row, cover, blend.alpha, blended};
        chosen.upright_pixels(laid, left, chosen.smooth_row(laid.pixels, n, fast, store.opaque, left));
        continue;
      }
      chosen.upright_pixels(laid, nullptr, n);
    }
  });
}

// The pixels of a box of the store where a clip's mask shares them, kept before a picture is drawn
// over them.
class Under {
 public:
  Under(const Store& store, const Clip& mask, std::int64_t x0, std::int64_t x1, std::int64_t y0, std::int64_t y1)
      : x0_(std::max(x0, mask.x0)), x1_(std::min(x1, mask.x1)), y0_(std::max(y0, mask.y0)), y1_(std::min(y1, mask.y1)) {
    if (x0_ >= x1_ || y0_ >= y1_) return;
    const auto n = static_cast<std::size_t>((x1_ - x0_) * 4);
    kept_.resize(n * static_cast<std::size_t>(y1_ - y0_));
    for (std::int64_t y = y0_; y < y1_; ++y)
      std::memcpy(kept_.data() + static_cast<std::size_t>(y - y0_) * n, at(store, x0_, y), n);
  }
  // Each pixel drawn since taken back towards the one kept by the share the mask leaves out.
  void mix(const Store& store, const Clip& mask) const {
    if (x0_ >= x1_ || y0_ >= y1_) return;
    const auto n = static_cast<std::size_t>((x1_ - x0_) * 4);
    for (std::int64_t y = y0_; y < y1_; ++y) {
      const std::uint8_t* kept = kept_.data() + static_cast<std::size_t>(y - y0_) * n;
      const std::uint8_t* shares = mask.shares(y) + (x0_ - mask.x0);
      std::uint8_t* px = at(store, x0_, y);
      for (std::size_t i = 0; i < n; ++i) {
        const int share = shares[i / 4];
        if (share == 255) continue;
        const int was = kept[i], now = px[i];
        px[i] = static_cast<std::uint8_t>(std::lround(was + (now - was) * share / 255.0));
      }
    }
  }

 private:
  static std::uint8_t* at(const Store& store, std::int64_t x, std::int64_t y) {
    return store.bytes.data() + (static_cast<std::size_t>(y) * store.width + static_cast<std::size_t>(x)) * 4;
  }
  std::int64_t x0_, x1_, y0_, y1_;
  std::vector<std::uint8_t> kept_;
};

// The picture placed drawn by the way that suits it.
void draw_placed(const Store& store, Placed& at, Blend blend, double lox_f, double hix_f, double loy_f, double hiy_f,
                 bool whole, bool exact, bool aligned) {
  const Picture& pic = at.pic;
  const auto& inv = pic.inv;
  const std::span<const std::uint8_t> source = at.source;
  const std::int64_t SW = at.sw, SH = at.sh;
  if (whole && (!pic.smooth || exact) && blend.alpha == 1 && (blend.op == Op::over || blend.op == Op::out)) {
    draw_whole(store, at, blend.op);
    return;
  }
  at.lox = static_cast<std::int64_t>(lox_f);
  at.hix = static_cast<std::int64_t>(hix_f);
  at.loy = static_cast<std::int64_t>(loy_f);
  at.hiy = static_cast<std::int64_t>(hiy_f);
  if (aligned) {
    draw_upright(store, at, blend);
    return;
  }
  const TurnedPicture turned{source.data(), SW, SH, at.lox, at.hix, at.loy, at.hiy, nullptr, nullptr, inv[4], inv[5],
                             pic.dx, pic.dx + pic.dw, pic.dy, pic.dy + pic.dh, pic.sx, pic.sy, at.kx, at.ky, at.smooth};
  draw_turned(store, pic, turned, blend, at.x0, at.x1, at.y0, at.y1);
}

}  // namespace

void draw_picture(const Store& store, std::span<const std::uint8_t> source, std::uint32_t source_width,
                  std::uint32_t source_height, const Picture& pic, Blend blend) {
  if (!usable(store) || source_width == 0 || source_height == 0) return;
  if (std::uint64_t{source_width} * source_height * 4 != source.size()) return;
  const auto SW = static_cast<std::int64_t>(source_width), SH = static_cast<std::int64_t>(source_height);
  const auto& m = pic.m;
  const double lox_f = std::max(floor_of(pic.sx), 0.0), hix_f = std::min(ceil_of(pic.sx + pic.sw) - 1, static_cast<double>(SW - 1));
  const double loy_f = std::max(floor_of(pic.sy), 0.0), hiy_f = std::min(ceil_of(pic.sy + pic.sh) - 1, static_cast<double>(SH - 1));
  // The device bounding box of the destination's four corners.
  const double ax = m[0] * pic.dx + m[2] * pic.dy + m[4], ay = m[1] * pic.dx + m[3] * pic.dy + m[5];
  const double ux = m[0] * pic.dw, uy = m[1] * pic.dw, vx = m[2] * pic.dh, vy = m[3] * pic.dh;
  const double bx0 = ax + std::min(0.0, ux) + std::min(0.0, vx), bx1 = ax + std::max(0.0, ux) + std::max(0.0, vx);
  const double by0 = ay + std::min(0.0, uy) + std::min(0.0, vy), by1 = ay + std::max(0.0, uy) + std::max(0.0, vy);
  // (within the clip's rectangle: every way below draws only the box's pixels)
  const Area area = drawable(store);
  const double fx0 = std::max(static_cast<double>(area.x0), floor_of(bx0)), fx1 = std::min(static_cast<double>(area.x1), ceil_of(bx1));
  const double fy0 = std::max(static_cast<double>(area.y0), floor_of(by0)), fy1 = std::min(static_cast<double>(area.y1), ceil_of(by1));
  if (!(fx0 < fx1) || !(fy0 < fy1)) return;
  const bool aligned = m[1] == 0 && m[2] == 0;
  const bool whole = aligned && m[0] > 0 && m[3] > 0 && is_whole(bx0) && is_whole(bx1) && is_whole(by0) &&
                     is_whole(by1);
  const bool exact = whole && m[0] * pic.dw == pic.sw && m[3] * pic.dh == pic.sh && is_whole(pic.sx) && is_whole(pic.sy);
  Placed at{.pic = pic,
            .source = source,
            .sw = SW,
            .sh = SH,
            .bx0 = bx0,
            .bx1 = bx1,
            .by0 = by0,
            .by1 = by1,
            .x0 = static_cast<std::int64_t>(fx0),
            .x1 = static_cast<std::int64_t>(fx1),
            .y0 = static_cast<std::int64_t>(fy0),
            .y1 = static_cast<std::int64_t>(fy1),
            .kx = pic.sw / pic.dw,
            .ky = pic.sh / pic.dh,
            .smooth = pic.smooth && lox_f <= hix_f && loy_f <= hiy_f};
  const Clip* mask = masked(store);
  if (mask != nullptr) {
    // Under a mask the picture's box is drawn as without it, then each pixel taken back towards
    // what was there by the share the mask leaves out (the coverage multiplied into what is drawn).
    const Under under(store, *mask, at.x0, at.x1, at.y0, at.y1);
    Store plain = store;
    plain.clip = nullptr;
    draw_placed(plain, at, blend, lox_f, hix_f, loy_f, hiy_f, whole, exact, aligned);
    under.mix(store, *mask);
    return;
  }
  draw_placed(store, at, blend, lox_f, hix_f, loy_f, hiy_f, whole, exact, aligned);
}

}  // namespace raster
