// Paints: a radial gradient's t, the indices of a gradient's table along a run (kept from one frame
// to the next for a radial gradient laid again), and the tables themselves.
#include "raster/paints.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "raster/avx2.h"
#include "raster/instruction_sets.h"

namespace raster {
namespace {

// The table indices of a concentric radial gradient along pixels x0 <= x < x1 of the row whose
// centre is at fy (see ConcentricRow).
void concentric_indices(const Paint& p, double fy, std::int64_t x0, std::int64_t x1, std::uint16_t* indices) {
  const auto& n = p.num;
  ConcentricRow row{.n = n, .fy = fy, .cx = n[6], .cy = n[7], .r0 = n[8], .dr = n[11] - n[8]};
  // The distance along the run is greatest at one of its ends; the bound on u's error, taken
  // there, holds for the whole run.
  row.farthest = std::max(row.distance(static_cast<double>(x0) + 0.5), row.distance(static_cast<double>(x1) - 0.5));
  if (!std::isfinite(row.farthest)) {
    for (std::int64_t x = x0; x < x1; ++x) indices[x - x0] = row.exact_index(x);
    return;
  }
  row.slack = (row.farthest + std::fabs(row.r0)) * 1e-12 * kTable / std::fabs(row.dr) + 1e-9;
  kernels().concentric_indices(row, x0, x1, indices);
}

// The table indices of the last radial gradient laid, kept row by row while its numbers and the
// store's sizes stay the same: a page that lays the same gradient every frame (a vignette over the
// whole canvas) finds a row's indices again instead of working them out. A pixel's index depends
// on its position in the store alone, never on the run it was laid in, so each row keeps the one
// span its runs made (runs that meet or overlap join it: a disc's edge pixels and its inside) and
// gives back any run within it, the indices `make(out)` would write again. Gives where the run's
// indices are: kept ones, or `indices` when the store is too big to keep them.
template <class Make>
const std::uint16_t* kept_indices(const Paint& p, const Store& s, std::int64_t y, std::int64_t x0, std::int64_t x1,
                                  std::uint16_t* indices, Make make) {
  // (8 MiB of indices at most)
  constexpr std::uint64_t kMostIndices = std::uint64_t{1} << 22;
  struct Kept {
    std::array<std::uint64_t, 12> key{};
    std::uint32_t width = 0, height = 0;
    std::vector<std::int64_t> from, to;  // each row's span of kept indices (none where to <= from)
    std::vector<std::uint16_t> indices;  // width × height
  };
  thread_local Kept kept;
  const std::uint64_t area = std::uint64_t{s.width} * s.height;
  if (area > kMostIndices) {
    make(indices);
    return indices;
  }
  std::array<std::uint64_t, 12> key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = std::bit_cast<std::uint64_t>(p.num[i]);
  if (kept.key != key || kept.width != s.width || kept.height != s.height || kept.from.size() != s.height) {
    kept.key = key;
    kept.width = s.width;
    kept.height = s.height;
    kept.from.assign(s.height, 0);
    kept.to.assign(s.height, 0);
    kept.indices.resize(static_cast<std::size_t>(area));
  }
  const auto row = static_cast<std::size_t>(y);
  std::uint16_t* at = kept.indices.data() + row * s.width + static_cast<std::size_t>(x0);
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

// The colours and shares as floats.
void fill_floats(GradientTable& table) {
  for (std::size_t i = 0; i < kTable; ++i) {
    for (std::size_t c = 0; c < 4; ++c) table.float_colours[i][c] = static_cast<float>(table.colours[i][c]);
    table.float_shares[i] = static_cast<float>(table.shares[i]);
  }
}

// Each colour as over_whole lays it where it hides the pixel (its share 0: the colour rounded as
// the store rounds it), and whether every colour does; and where 'lighter' can add it so.
void fill_hiding_words(GradientTable& table) {
  bool all = true;
  for (std::size_t i = 0; i < kTable; ++i) {
    const double* c = table.colours[i];
    const std::uint8_t bytes[4] = {clamped(c[0]), clamped(c[1]), clamped(c[2]), clamped(c[3])};
    std::memcpy(&table.hiding_words[i], bytes, 4);
    all = all && table.shares[i] == 0;
  }
  table.all_hiding = all ? 1 : 0;
  kernels().mark_near_halves(table);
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

#if defined(__x86_64__)
const std::uint16_t* gradient_indices_avx2(const Paint& p, const Store& s, std::int64_t y, std::int64_t x0,
                                           std::int64_t x1, std::uint16_t* made) {
  const auto& n = p.num;
  const double fy = static_cast<double>(y) + 0.5;
  if (concentric(p)) return concentric_row_indices(p, s, y, x0, x1, made);
  if (p.kind == PaintKind::linear) {
    linear_indices_avx2(n, fy, x0, x1, made);
    return made;
  }
  if (n[9] - n[6] != 0 || n[10] - n[7] != 0) {
    return kept_indices(p, s, y, x0, x1, made, [&](std::uint16_t* out) { radial_indices_avx2(n, fy, x0, x1, out); });
  }
  for (std::int64_t x = x0; x < x1; ++x) {
    const double fx = static_cast<double>(x) + 0.5;
    const double t = radial_t(n[0] * fx + n[2] * fy + n[4], n[1] * fx + n[3] * fy + n[5], n);
    made[x - x0] = std::isnan(t) ? kNoIndex : static_cast<std::uint16_t>(table_index(t));
  }
  return made;
}
#endif

const std::uint16_t* concentric_row_indices(const Paint& p, const Store& s, std::int64_t y, std::int64_t x0,
                                            std::int64_t x1, std::uint16_t* made) {
  const double fy = static_cast<double>(y) + 0.5;
  return kept_indices(p, s, y, x0, x1, made, [&](std::uint16_t* out) { concentric_indices(p, fy, x0, x1, out); });
}

void gradient_table(std::span<const double> offsets, std::span<const double> colours, std::span<double> table) {
  const std::size_t n = std::min(offsets.size(), colours.size() / 4);
  if (table.size() < kTable * 4) return;
  std::fill(table.begin(), table.begin() + std::min(table.size(), kTable * 5), 0.0);
  if (n == 0) {
    if (table.size() >= kTable * 5) std::fill(table.begin() + kTable * 4, table.begin() + kTable * 5, 1.0);
    if (GradientTable* whole = whole_table(table)) {
      fill_floats(*whole);
      fill_hiding_words(*whole);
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
  if (GradientTable* whole = whole_table(table)) {
    fill_floats(*whole);
    fill_hiding_words(*whole);
  }
}

}  // namespace raster
