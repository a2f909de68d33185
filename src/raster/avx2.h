// Internal to raster: gradients laid whole by source-over, pictures drawn smoothed or 1:1, the picture handed
// to the GPU and runs of one word, two to eight pixels at a time on machines with AVX2 and FMA (avx2.cpp,
// compiled on x86-64 only): the AVX2 instruction set's kernels (instruction_sets.h) and the steps they are
// made of, which tests also call alone.
//
// A gradient's table is read through GradientTable (gradient_table.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "raster/gradient_table.h"
#include "raster/raster.h"
#include "raster/instruction_sets.h"

namespace raster {

// The indices of a concentric radial gradient (num as Paint::num) along pixels x0 <= x < x1 of the
// row whose centre is at fy, worked out in floats; the pixels whose index lies within `slack` of a
// step (in units of an index) are left out and written to `unsure` instead. Gives their number.
std::size_t concentric_indices_avx2(const std::array<double, 12>& num, double fy, std::int64_t x0, std::int64_t x1,
                                    double slack, std::uint16_t* indices, std::int64_t* unsure);

// The indices of a linear gradient (t = t0 + tx x + ty y) along pixels x0 <= x < x1 of the row whose
// centre is at fy, every one as the scalar code finds it.
void linear_indices_avx2(const std::array<double, 12>& num, double fy, std::int64_t x0, std::int64_t x1,
                         std::uint16_t* indices);

// The indices of a radial gradient whose circles' centres differ, as radial_t finds them, four
// pixels at a time with its operations in its order.
void radial_indices_avx2(const std::array<double, 12>& num, double fy, std::int64_t x0, std::int64_t x1,
                         std::uint16_t* indices);

// The table's colours at `indices` laid whole over the `count` pixels from px on, in floats; a
// pixel the floats can't tell is handed to `exact` with its index (kNoIndex ones are left as they
// are).
using ExactLay = void (*)(std::uint8_t* px, const GradientTable& table, std::uint16_t index, bool opaque);
void over_whole_avx2(std::uint8_t* px, const std::uint16_t* indices, std::int64_t count, const GradientTable& table,
                     bool opaque, ExactLay exact);

// The table entries at `indices` times k laid over the `count` pixels from px on by source-over, each
// as over() lays it in doubles (a kNoIndex pixel is left as it is), four pixels at a time: for a
// gradient laid at a coverage or a global alpha, or with a table that has no floats.
void over_indices_avx2(std::uint8_t* px, const std::uint16_t* indices, std::int64_t count, const double* table, double k,
                       bool opaque);

// The same by another operation (op as raster::Op: in, copy, lighter or out), each pixel as
// composite() lays its entry times k, a kNoIndex pixel as a clear colour laid so. 'lighter' at k 1
// with a table that has floats goes faster by add_indices_avx2.
void composite_indices_avx2(std::uint8_t* px, const std::uint16_t* indices, std::int64_t count, const double* table,
                            double k, std::uint8_t op, bool opaque);

// 'lighter' at k 1 by a table that has floats: each pixel's hiding word added to its bytes, kept
// below 256, as composite() adds the entry (four pixels at a time; an entry near a half as
// composite() adds it, a kNoIndex pixel left).
void add_indices_avx2(std::uint8_t* px, const std::uint16_t* indices, std::int64_t count, const double* table,
                      bool opaque);

// The columns of such a picture drawn smoothed as its rows are blended in floats, worked out once
// a call: each column's shares (t, and rest = 1 - t) as floats, each four times over (a pixel's
// four channels); the source columns the row reads
// (`used`, each once); and where column k finds its two source pixels among them once its two
// source rows are blended (floats from the blended row's start: 4 × the place in `used`). Only the
// columns from <= k < to, covered whole and with finite shares, are blended so.
struct SmoothColumns {
  const float* t;
  const float* rest;
  const std::int32_t* at_a;
  const std::int32_t* at_b;
  const std::int32_t* used;
  std::int64_t used_count = 0;
  std::int64_t from = 0, to = 0;
};

// One row of such a picture drawn smoothed by source-over: pixel k blends source pixels a and b of
// column k in the two source rows (stored pixels) by the column's and the row's shares, times the
// alpha and its coverage. In floats it is done in two steps: the two source rows blended by the
// row's shares once for each used source column, into `blended` (4 × used_count floats, the row's
// own), then each pixel blending its two columns of that. The float blend is taken where it is
// surely the double one's byte (its error stays below 2^-11 for each channel; see above for the
// rounding); the pixels it can't tell and those whose sample is all but clear are blended in
// doubles, each operation the scalar blend's (where its sample is clear, the double blend leaves
// the pixel, and so is it left), and so are those partly covered, at their coverage; those that
// take the nearest pixel or whose shares are not finite are written to `left`. Gives their number.
struct SmoothRow {
  const PictureAxis* columns;
  const SmoothColumns* wide;
  const std::uint8_t* upper;
  const std::uint8_t* lower;
  PictureAxis row;
  double row_cover, alpha;
  float* blended;
};
std::int64_t lay_smooth_row_avx2(std::uint8_t* px, std::int64_t count, const SmoothRow& row, bool opaque,
                                 std::int64_t* left);

// One row of such a picture drawn by source-over where each pixel takes its nearest source pixel
// (not smoothed, or smoothed at whole places): pixel k lays pixel columns[k].nearest of `from` times
// the alpha, s k + d (1 - s.a k / 255) in doubles rounded as the store rounds, each operation the
// scalar blend's, four pixels at a time. The pixels whose coverage is partial are written to
// `left`. Gives their number.
struct NearestRow {
  const PictureAxis* columns;
  const std::uint8_t* from;
  double row_cover, alpha;
};
std::int64_t lay_nearest_row_avx2(std::uint8_t* px, std::int64_t count, const NearestRow& row, bool opaque,
                                  std::int64_t* left);

// A picture drawn turned or skewed, taken back from a row of device pixels: the centre of column k
// is the user point ux = (across_x[k] + down_x) + e, uy = (across_y[k] + down_y) + f (the inverse
// transform's sums in their order, its products with each column's centre worked out once), inside
// when left <= ux < right and top <= uy < bottom; its source place is (sx + (ux - left) kx,
// sy + (uy - top) ky), smoothed between the four source pixels around it (kept within lox … hix
// and loy … hiy) or else the nearest one.
struct TurnedPicture {
  const std::uint8_t* source;
  std::int64_t width, height, lox, hix, loy, hiy;
  const double* across_x;
  const double* across_y;
  double e, f, left, right, top, bottom, sx, sy, kx, ky;
  bool smooth;
};

// Columns from <= k < to of a row (px at column 0) whose centre is inside such a picture, laid by
// source-over at the alpha; down_x and down_y are the row's inv[2] cy and inv[3] cy. Each operation
// is the scalar sampler's and blend's, in doubles, the places of four pixels found at a time. A
// source pixel is found by its index y width + x in 32 bits: width × height is at most 2^31.
void lay_turned_row_avx2(std::uint8_t* px, std::int64_t from, std::int64_t to, double down_x, double down_y,
                         const TurnedPicture& pic, double alpha, bool opaque);

// `count` stored pixels from s laid over those from px on, each as over_stored lays it.
void over_stored_row_avx2(std::uint8_t* px, const std::uint8_t* s, std::int64_t count, bool opaque);

// putImageData's work along a row, eight pixels at a time, as write_image does it four at a time:
// straight pixels premultiplied (or, into an opaque store, given alpha 255). Gives the number of
// pixels written, a multiple of eight.
std::int64_t write_row_avx2(const std::uint8_t* in, std::uint8_t* out, std::int64_t count, bool opaque);

// A stored pixel as the GPU is given it: not premultiplied (by `table`, indexed by alpha × 256 +
// colour byte, for alphas but 0 and 255); alpha 255 when `opaque`.
// One stored pixel made straight (see straight_rgba), its colour bytes in the order asked: red
// first, or blue first when `bgra`.
inline void straight_pixel(const std::uint8_t* in, std::uint8_t* to, const std::uint8_t* table, bool opaque,
                           bool bgra) {
  const std::uint8_t a = in[3];
  const std::size_t red = bgra ? 2 : 0, blue = 2 - red;
  if (a != 255 && a != 0) {
    const std::uint8_t* t = table + a * 256;
    to[red] = t[in[0]];
    to[1] = t[in[1]];
    to[blue] = t[in[2]];
  } else {
    to[red] = in[0];
    to[1] = in[1];
    to[blue] = in[2];
  }
  to[3] = opaque ? 255 : a;
}

// straight_rgba's (or with `bgra`, straight_bgra's) work over `bytes` bytes (whole pixels), 32
// bytes at a time.
void straight_avx2(const std::uint8_t* in, std::uint8_t* to, std::size_t bytes, bool opaque, bool bgra,
                   const std::uint8_t* table);

// `count` pixels from `at` on set to `word`, 32 bytes a store (the last 16).
void fill_words_avx2(std::uint8_t* at, std::int64_t count, std::uint32_t word);

}  // namespace raster
