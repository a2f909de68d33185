// Internal to raster: the processor's instruction sets and the row kernels each gives, chosen once.
//
// The drawing files decide what a call does (which pixels, which paint, which operation) and hand the rows'
// pixel work to a table of kernels: one table an instruction set, each instruction set's kernels giving
// exactly the scalar ones' bytes (tests/raster draws seeded random calls with every instruction set this
// processor runs and compares them with the scalar instruction set). The table is chosen once, by the
// processor's features, the first time a kernel is asked for; tests force a lower instruction set with
// InstructionSetForced. Where a instruction set has no kernel of its own it keeps the one below it. The
// kernels the scalar instruction set leaves null (radial_runs_ahead, nearest_row, smooth_row, turned_row) are
// faster ways the drawing files take only where an instruction set gives them, laying the pixels one by one
// elsewhere.
//
// Each instruction set's code is compiled only where it can run: the scalar kernels everywhere (scalar.cpp),
// SSE2's where the compiler targets it (sse2.cpp: every x86-64 build), AVX2's and AVX-512's on
// x86-64, each function compiled for its own instructions (avx2.cpp, over_table.cpp).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

#include "raster/raster.h"

namespace raster {

// Plain C++; two doubles (or sixteen bytes) at a time; four doubles or eight floats at a time with
// fused multiply-adds; a colour's bytes looked up sixteen pixels at a time by byte permutes.
enum class InstructionSet : std::uint8_t { scalar = 0, sse2 = 1, avx2 = 2, avx512 = 3 };

// Where a column (or a row) of a picture drawn neither turned nor skewed takes its source pixels.
struct PictureAxis {
  std::int64_t a = 0, b = 0, nearest = 0;  // the two source pixels blended, and the nearest
  double t = 0, rest = 0;                  // the share of b, and 1 - t
  double cover = 0;
};

// One row of an upright picture, and each of its pixels laid by the double path where no faster
// way took it: the nearest source pixel, or the four around its place blended.
struct UprightRow {
  std::uint8_t* pixels;        // the row's first pixel under the picture
  const PictureAxis* columns;  // each column's place and coverage
  PictureAxis row;             // the row's
  double cover;                // the row's coverage
  Blend blend;
  bool smooth, opaque;
  const std::uint8_t *upper, *lower, *nearest;  // the source rows of row.a, row.b, row.nearest
  // The upper and lower rows as doubles, where they are blended so (null elsewhere).
  const double *upper_doubles, *lower_doubles;
};

// The pixels `which` of an upright row (or, where it is null, 0 <= k < count), each laid by lay(row, k).
template <class Lay>
inline void each_upright_pixel(const UprightRow& row, const std::int64_t* which, std::int64_t count, Lay lay) {
  if (which == nullptr) {
    for (std::int64_t k = 0; k < count; ++k) lay(row, k);
  } else {
    for (std::int64_t i = 0; i < count; ++i) lay(row, which[i]);
  }
}

struct Colour;
struct GradientTable;
struct RowRuns;

// A band of `rows` rows (at least one) of pixels from px on (`stride` bytes a row) with a coverage
// each in `cover` (`width` a row) and a bit for each in `marks` (`words` words a row, pixel 64 w + i
// at bit i of word w) set where it was touched.
struct MarkedRows {
  std::uint8_t* px;
  std::int64_t stride;
  float* cover;
  std::uint64_t* marks;
  std::int64_t width, words, rows;
};
struct NearestRow;
struct SmoothRow;
struct TurnedPicture;
struct ConcentricRow;

// The row kernels of an instruction set.
struct RowKernels {
  InstructionSet set = InstructionSet::scalar;

  // `count` pixels from `at` on set to `word`.
  void (*fill_words)(std::uint8_t* at, std::int64_t count, std::uint32_t word) = nullptr;
  // One colour (r, g, b, a premultiplied) times k laid over `count` pixels from px on by op, as
  // composite() lays it; the pixel of a run of equal ones worked out once.
  void (*colour_run)(std::uint8_t* px, std::int64_t count, const Colour& colour, double k, Op op,
                     bool opaque) = nullptr;
  // A row's runs laid as RunLayer::lay lays them (see runs.h).
  void (*lay_runs)(const RowRuns& r, std::int64_t y, std::span<const Run> runs) = nullptr;
  // A solid colour (r, g, b, a premultiplied, at `colour`) laid by source-over over each of the n
  // pixels at[i] times k[i], as lay_runs lays a lone pixel of it.
  void (*colour_pixels)(std::uint8_t* const* at, const double* k, std::size_t n, const double* colour,
                        bool opaque) = nullptr;
  // A solid colour (r, g, b, a premultiplied, at `colour`) laid by source-over, a pixel as lay_runs
  // lays a run of it, at the marked pixels of a band of rows (see MarkedRows), each times its
  // coverage (above 1 taken as 1; none laid at 0 or less) and k; their coverage and the marks
  // left 0. True when a pixel was laid.
  bool (*colour_dots)(const MarkedRows& rows, const double* colour, double k, bool opaque) = nullptr;
  // A gradient whose table has its colours (Paint::table at least kTable × 4 numbers) times k laid
  // over pixels x0 <= x < x1 of row y by op, each pixel as its sample's lay_sample lays it.
  void (*gradient_run)(const Store& s, const Paint& p, std::int64_t y, std::int64_t x0, std::int64_t x1, double k,
                       Op op) = nullptr;
  // Where a radial gradient's runs along row y lie close, their indices worked out in one go and
  // kept for the runs to find (null: each run works out its own).
  void (*radial_runs_ahead)(const Store& s, const Paint& p, std::int64_t y, std::span<const Run> runs) = nullptr;
  // The indices of a concentric radial gradient along a row (see ConcentricRow).
  void (*concentric_indices)(const ConcentricRow& row, std::int64_t x0, std::int64_t x1,
                            std::uint16_t* indices) = nullptr;
  // A whole gradient table's near halves (GradientTable::near_halves) marked.
  void (*mark_near_halves)(GradientTable& table) = nullptr;

  // getImageData's work along a row: `count` stored pixels made straight by `table` (indexed by
  // alpha × 256 + colour byte) into `to`, a clear pixel left as it is there.
  void (*read_row)(const std::uint8_t* from, std::uint8_t* to, std::int64_t count, const std::uint8_t* table) = nullptr;
  // putImageData's: `count` straight pixels premultiplied by `table` (or, into an opaque store,
  // given alpha 255).
  void (*write_row)(const std::uint8_t* from, std::uint8_t* to, std::int64_t count, bool opaque,
                    const std::uint8_t* table) = nullptr;
  // The picture handed to the GPU: `bytes` bytes of stored pixels made straight (straight_pixel).
  void (*straight)(const std::uint8_t* in, std::uint8_t* to, std::size_t bytes, bool opaque, bool bgra,
                   const std::uint8_t* table) = nullptr;

  // The stored pixel s laid over `count` pixels from px on (over_stored).
  void (*stored_run)(std::uint8_t* px, std::int64_t count, const std::uint8_t* s, bool opaque) = nullptr;
  // Stored pixels laid over `count` pixels from px on, pixel k taking the source row's pixel
  // columns[k], each the one after the last when `in_step`.
  void (*stored_row)(std::uint8_t* px, const std::uint8_t* source_row, const std::int64_t* columns,
                     std::int64_t count, bool in_step, bool opaque) = nullptr;
  // `count` stored pixels from s laid over those from px on, each as over_stored lays it; null where
  // the instruction set has none, and a row picked from the source is laid by stored_row as it picks.
  void (*over_row)(std::uint8_t* px, const std::uint8_t* s, std::int64_t count, bool opaque) = nullptr;
  // `count` pixels from px on set to the source row's pixels columns[k], each the pixel over_stored
  // lays where the source's is opaque (a row of opaque source pixels drawn by source-over).
  void (*picked_row)(std::uint8_t* px, const std::uint8_t* source_row, const std::int64_t* columns,
                     std::int64_t count) = nullptr;
  // The pixels `which` (or, where it is null, 0 <= k < count) of an upright picture's row laid one
  // by one.
  void (*upright_pixels)(const UprightRow& row, const std::int64_t* which, std::int64_t count) = nullptr;
  // An upright picture's row laid by source-over, nearest or smoothed (see avx2.h); null where the
  // instruction set has none, and the row's pixels are laid one by one.
  std::int64_t (*nearest_row)(std::uint8_t* px, std::int64_t count, const NearestRow& row, bool opaque,
                              std::int64_t* left) = nullptr;
  std::int64_t (*smooth_row)(std::uint8_t* px, std::int64_t count, const SmoothRow& row, bool opaque,
                             std::int64_t* left) = nullptr;
  // A turned picture's row laid by source-over (see avx2.h); null where the instruction set has none.
  void (*turned_row)(std::uint8_t* px, std::int64_t from, std::int64_t to, double down_x, double down_y,
                     const TurnedPicture& pic, double alpha, bool opaque) = nullptr;
};

// The chosen instruction set's kernels (chosen on the first call).
extern std::atomic<const RowKernels*> chosen_kernels;
const RowKernels& choose_kernels();
inline const RowKernels& kernels() {
  const RowKernels* k = chosen_kernels.load(std::memory_order_relaxed);
  return k != nullptr ? *k : choose_kernels();
}

// The best instruction set this processor runs.
InstructionSet best_instruction_set();

// For tests: the kernels of `set` (at most best_instruction_set()) while it is held, those of the processor
// again after. Set between calls, never while one draws.
class InstructionSetForced {
 public:
  explicit InstructionSetForced(InstructionSet set);
  ~InstructionSetForced();
  InstructionSetForced(const InstructionSetForced&) = delete;
  InstructionSetForced& operator=(const InstructionSetForced&) = delete;
};

// The scalar steps the other instruction sets hand what they don't take to (scalar.cpp): every pixel's sample
// laid by lay_sample (patterns take it in every instruction set); whether a table entry is near a half (see
// GradientTable::near_halves); an upright picture's pixel at px (its column c, laid at kk) by the
// sample loop.
void sample_run(const Store& s, const Paint& p, std::int64_t y, std::int64_t x0, std::int64_t x1, double k, Op op);
bool near_half(const double* entry);
void lay_upright_sample(const UprightRow& r, std::uint8_t* px, const PictureAxis& c, double kk);

// Each instruction set's kernels put over those of the instruction sets below it (scalar.cpp, sse2.cpp,
// avx2.cpp, over_table.cpp).
void put_scalar_kernels(RowKernels& k);
void put_sse2_kernels(RowKernels& k);
void put_avx2_kernels(RowKernels& k);
void put_avx512_kernels(RowKernels& k);

}  // namespace raster
