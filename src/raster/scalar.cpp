// The scalar instruction set's row kernels (see instruction_sets.h): the double path written out a pixel at a
// time, the reference every other instruction set is held to.
#include <cmath>
#include <cstring>

#include "raster/avx2.h"
#include "raster/over.h"
#include "raster/paints.h"
#include "raster/runs.h"
#include "raster/steps.h"
#include "raster/instruction_sets.h"

namespace raster {

// Paints x0 <= x < x1 of row y with no limiting of its own, so the caller must pass a row and
// range already inside the store. It is also what gradient_run_sse2 falls back to for operations
// other than source-over.
void sample_run(const Store& s, const Paint& p, std::int64_t y, std::int64_t x0, std::int64_t x1, double k, Op op) {
  std::uint8_t* row = s.bytes.data() + static_cast<std::size_t>(y) * s.width * 4;
  Colour sample;
  for (std::int64_t x = x0; x < x1; ++x) {
    // Sampled at the pixel's centre: pixel 3 of row 0 takes the paint at (3.5, 0.5).
    paint_at(p, static_cast<double>(x) + 0.5, static_cast<double>(y) + 0.5, sample);
    lay_sample(row + x * 4, sample, k, op, s.opaque);
  }
}

// True when some channel of the entry lies within 2^-40 of a half, where a tiny error could tip
// its rounding: 127.5 gives true, 127.25 false.
bool near_half(const double* entry) {
  for (int ch = 0; ch < 4; ++ch) {
    const double c = entry[ch];
    // Written negated so that NaN also returns true; it also keeps the cast to int below within
    // range.
    if (!(c >= 0 && c <= 255)) return true;
    // (c's whole part and the rest, exactly: c is at least 0)
    if (std::fabs(c - static_cast<double>(static_cast<int>(c)) - 0.5) <= 0x1p-40) return true;
  }
  return false;
}

namespace {

void fill_words(std::uint8_t* at, std::int64_t count, std::uint32_t word) {
  for (auto* end = at + count * 4; at < end; at += 4) std::memcpy(at, &word, 4);
}

// Remembers the last pixel read and what it became, so equal neighbours are composited once. This
// holds because the result depends only on the pixel's bytes and values fixed for the run.
void colour_run(std::uint8_t* px, std::int64_t count, const Colour& c, double k, Op op, bool opaque) {
  const double sr = c.r * k, sg = c.g * k, sb = c.b * k, sa = c.a * k;
  std::uint32_t last_in = 0, last_out = 0;
  bool have = false;
  for (std::uint8_t* end = px + count * 4; px < end; px += 4) {
    std::uint32_t word;
    std::memcpy(&word, px, 4);
    // Without `have`, a first pixel of four zero bytes would match the initial last_in and be left
    // unpainted.
    if (have && word == last_in) {
      std::memcpy(px, &last_out, 4);
      continue;
    }
    have = true;
    // Kept before composite() overwrites the pixel.
    last_in = word;
    composite(px, sr, sg, sb, sa, op, opaque);
    std::memcpy(&last_out, px, 4);
  }
}

void lay_runs(const RowRuns& r, std::int64_t y, std::span<const Run> runs) {
  const auto& n = r.paint.num;
  // The k handed in already holds the run's coverage times the global alpha.
  lay_runs_with(r, y, runs, [&](std::uint8_t* px, double k) {
    composite(px, n[0] * k, n[1] * k, n[2] * k, n[3] * k, Op::over, r.store.opaque);
  });
}

void colour_pixels(std::uint8_t* const* at, const double* k, std::size_t n, const double* c, bool opaque) {
  for (std::size_t i = 0; i < n; ++i) composite(at[i], c[0] * k[i], c[1] * k[i], c[2] * k[i], c[3] * k[i], Op::over, opaque);
}

// Returns whether any pixel was laid; marks whose coverage is 0 do not count. Reading clears the
// band's marks and coverage, so a second pass over the same rows would find nothing.
bool colour_dots(const MarkedRows& rows, const double* n, double k, bool opaque) {
  MarkedPixels dots(rows);
  bool laid = false;
  std::uint8_t* px;
  double c;
  for (; dots.next(px, c); laid = true) {
    // Coverage 0.5 with k 0.5 lays the colour at 0.25.
    const double kk = c * k;
    composite(px, n[0] * kk, n[1] * kk, n[2] * kk, n[3] * kk, Op::over, opaque);
  }
  return laid;
}

// The index of x0 goes to indices[0], so the buffer needs x1 - x0 entries.
void concentric_indices(const ConcentricRow& row, std::int64_t x0, std::int64_t x1, std::uint16_t* indices) {
  for (std::int64_t x = x0; x < x1; ++x) indices[x - x0] = row.scalar_index(x);
}

// Reads table.colours, which must be filled first.
void mark_near_halves(GradientTable& table) {
  for (std::size_t i = 0; i < kTable; ++i) table.near_halves[i] = near_half(table.colours[i]) ? 1 : 0;
}

void read_row(const std::uint8_t* from, std::uint8_t* to, std::int64_t count, const std::uint8_t* table) {
  for (std::int64_t i = 0; i < count; ++i) read_pixel(from + i * 4, to + i * 4, table);
}

void write_row(const std::uint8_t* from, std::uint8_t* to, std::int64_t count, bool opaque, const std::uint8_t* table) {
  for (std::int64_t i = 0; i < count; ++i) write_pixel(from + i * 4, to + i * 4, opaque, table);
}

void straight(const std::uint8_t* in, std::uint8_t* to, std::size_t bytes, bool opaque, bool bgra,
              const std::uint8_t* table) {
  // `bytes` counts bytes, not pixels, and an incomplete last pixel is left alone: 10 bytes convert
  // two pixels.
  for (std::size_t i = 0; i + 4 <= bytes; i += 4) straight_pixel(in + i, to + i, table, opaque, bgra);
}

void stored_run(std::uint8_t* px, std::int64_t count, const std::uint8_t* s, bool opaque) {
  for (std::int64_t k = 0; k < count; ++k) over_stored(px + k * 4, s, opaque);
}

// The unnamed flag is stored_row_sse2's in_step, which lets that kernel load four neighbouring
// source pixels at once; here each column is looked up, so it makes no difference.
void stored_row(std::uint8_t* px, const std::uint8_t* source_row, const std::int64_t* columns, std::int64_t count,
                bool, bool opaque) {
  for (std::int64_t k = 0; k < count; ++k) over_stored(px + k * 4, source_row + columns[k] * 4, opaque);
}

// Copies rather than blends: all four bytes of the destination are replaced, alpha included.
void picked_row(std::uint8_t* px, const std::uint8_t* source_row, const std::int64_t* columns, std::int64_t count) {
  for (std::int64_t k = 0; k < count; ++k) std::memcpy(px + k * 4, source_row + columns[k] * 4, 4);
}

}  // namespace

void lay_upright_sample(const UprightRow& r, std::uint8_t* px, const PictureAxis& c, double kk) {
  Colour sample;
  // With both fractions 0 there is nothing to mix, so even a smooth picture takes the nearest
  // pixel.
  if (r.smooth && (c.t != 0 || r.row.t != 0)) {
    const std::uint8_t *p00 = r.upper + c.a * 4, *p10 = r.upper + c.b * 4, *p01 = r.lower + c.a * 4,
                       *p11 = r.lower + c.b * 4;
    // With c.rest 0.75, c.t 0.25 and both row shares 0.5, the weights are 0.375, 0.125, 0.375 and
    // 0.125. The sums below add in the same order as bilinear() in the SSE2 kernels, since another
    // order could round differently.
    const double w00 = c.rest * r.row.rest, w10 = c.t * r.row.rest, w01 = c.rest * r.row.t, w11 = c.t * r.row.t;
    sample.r = 0 + p00[0] * w00 + p10[0] * w10 + p01[0] * w01 + p11[0] * w11;
    sample.g = 0 + p00[1] * w00 + p10[1] * w10 + p01[1] * w01 + p11[1] * w11;
    sample.b = 0 + p00[2] * w00 + p10[2] * w10 + p01[2] * w01 + p11[2] * w11;
    sample.a = 0 + p00[3] * w00 + p10[3] * w10 + p01[3] * w01 + p11[3] * w11;
  } else {
    const std::uint8_t* p = r.nearest + c.nearest * 4;
    sample = {static_cast<double>(p[0]), static_cast<double>(p[1]), static_cast<double>(p[2]), static_cast<double>(p[3])};
  }
  lay_sample(px, sample, kk, r.blend.op, r.opaque);
}

namespace {

void lay_upright_pixel(const UprightRow& r, std::int64_t k) {
  const PictureAxis& c = r.columns[k];
  const double c0 = c.cover * r.cover;
  // Skips NaN as well as zero coverage.
  if (!(c0 > 0)) return;
  // Coverage is capped at 1 before the alpha is applied: covers 0.5 and 0.5 with alpha 0.8 give
  // 0.2.
  lay_upright_sample(r, r.pixels + k * 4, c, (c0 >= 1 ? 1 : c0) * r.blend.alpha);
}

void upright_pixels(const UprightRow& row, const std::int64_t* which, std::int64_t count) {
  each_upright_pixel(row, which, count, lay_upright_pixel);
}

}  // namespace

// Replaces the whole table, whereas put_sse2_kernels sets single entries, so this must run first
// or it would wipe them. Entries left null have no scalar kernel and must be tested before a call.
void put_scalar_kernels(RowKernels& k) {
  k = {.set = InstructionSet::scalar,
       .fill_words = fill_words,
       .colour_run = colour_run,
       .lay_runs = lay_runs,
       .colour_pixels = colour_pixels,
       .colour_dots = colour_dots,
       .gradient_run = sample_run,
       .radial_runs_ahead = nullptr,
       .concentric_indices = concentric_indices,
       .mark_near_halves = mark_near_halves,
       .read_row = read_row,
       .write_row = write_row,
       .straight = straight,
       .stored_run = stored_run,
       .stored_row = stored_row,
       .over_row = nullptr,
       .picked_row = picked_row,
       .upright_pixels = upright_pixels,
       .nearest_row = nullptr,
       .smooth_row = nullptr,
       .turned_row = nullptr};
}

}  // namespace raster
