// Internal to raster: a row's runs laid as RunLayer lays them, written once for the instruction sets'
// lay_runs kernels, each with its own step for a lone pixel of one colour laid over (a shape's edge
// pixels are many: the step is inlined where it is used, with the colour made ready once a row).
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <span>

#include "raster/instruction_sets.h"
#include "raster/raster.h"

namespace raster {

// What a RunLayer works out once for all the rows: whether a fully covered pixel becomes `word`
// whatever was there.
struct RowRuns {
  const Store& store;
  const Paint& paint;
  Blend blend;
  bool constant;
  const std::uint8_t* word;
};

// The pixels of a store that drawing may change: all of them, or those of its clip's rectangle.
struct Area {
  std::int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
inline Area drawable(const Store& s) {
  Area a{0, 0, static_cast<std::int64_t>(s.width), static_cast<std::int64_t>(s.height)};
  if (const Clip* c = s.clip) {
    a.x0 = std::max(a.x0, c->x0);
    a.y0 = std::max(a.y0, c->y0);
    a.x1 = std::min(a.x1, c->x1);
    a.y1 = std::min(a.y1, c->y1);
  }
  return a;
}

// The store's clip where it has a mask to multiply into what is drawn; else null.
inline const Clip* masked(const Store& s) { return s.clip != nullptr && !s.clip->mask.empty() ? s.clip : nullptr; }

// Runs of row y limited to the store's clip: narrowed to its rectangle and, under a mask, cut
// where the mask's shares change, each piece at its coverage times its share (pieces of no share
// left out). The runs themselves when the clip leaves them as they are, else this thread's
// buffer; none on a row outside the clip. For a store with a clip.
std::span<const Run> clipped_runs(const Store& s, std::int64_t y, std::span<const Run> runs);

// Limits a run to the store's row; false when nothing of it is left.
inline bool within(const Store& s, std::int64_t y, std::int64_t& x0, std::int64_t& x1) {
  if (y < 0 || y >= static_cast<std::int64_t>(s.height)) return false;
  x0 = std::max<std::int64_t>(x0, 0);
  x1 = std::min<std::int64_t>(x1, s.width);
  return x0 < x1;
}

// A row of a polygon fill (polygons.cpp) before its runs are made: for each pixel the coverage of
// the spans that end in it (acc) and the change of the whole pixels' coverage from it on (dl), with
// a bit in `marks` (pixel 64 w + i at bit i of word w) for each pixel whose coverage is its own, in
// words first … last; the changes at a marked pixel and at the one after it are read at its mark
// (the whole pixels after a span's first pixel begin at the next), and the mark at `end` (the
// clip's right edge) is the last read.
struct RowMarks {
  double* acc;
  double* dl;
  std::uint64_t* marks;
  std::int64_t first, last, end;
};

// Blends the paint, times coverage c and the global alpha, into pixels x0 <= x < x1 of row y.
void blend_run(const Store& s, const Paint& p, Blend blend, std::int64_t y, std::int64_t x0, std::int64_t x1,
               double c);

// `count` pixels from `at` on set to the four bytes of `word`.
void fill_pixels(std::uint8_t* at, std::int64_t count, const std::uint8_t word[4]);

// Each run laid over row y; lone(px, k) lays a lone pixel of a solid paint over by source-over at
// k (blend_run's one step, without its setting out).
template <class Lone>
void lay_runs_with(const RowRuns& r, std::int64_t y, std::span<const Run> runs, Lone lone) {
  if (y < 0 || y >= static_cast<std::int64_t>(r.store.height)) return;
  // (what the runs are laid with read once: the bytes written could be anything to the compiler)
  const auto width = static_cast<std::int64_t>(r.store.width);
  std::uint8_t* const row = r.store.bytes.data() + static_cast<std::size_t>(y) * r.store.width * 4;
  const bool solid_over = r.paint.kind == PaintKind::solid && r.blend.op == Op::over;
  const double colour_alpha = r.paint.num[3];  // a solid paint's
  const Run* const end = runs.data() + runs.size();
  for (const Run* run = runs.data(); run != end; ++run) {
    const std::int64_t x0 = std::max<std::int64_t>(run->x0, 0), x1 = std::min(run->x1, width);
    if (x0 >= x1) continue;
    const double c = run->coverage < 1 ? run->coverage : 1;
    if (!(c > 0)) continue;
    if (c == 1 && r.constant) {
      fill_pixels(row + x0 * 4, x1 - x0, r.word);
      continue;
    }
    const double k = c * r.blend.alpha;
    if (solid_over && x1 - x0 == 1 && colour_alpha * k != 255) {
      lone(row + x0 * 4, k);
      continue;
    }
    blend_run(r.store, r.paint, r.blend, y, x0, x1, c);
  }
}

// The marked pixels of a band of rows (as colour_dots takes them, see RowKernels) one by one, their
// coverage and marks left 0 as they are read; each kernel lays the pixel at its coverage c times k
// as lay_runs lays a lone pixel of the colour.
class MarkedPixels {
 public:
  explicit MarkedPixels(const MarkedRows& m) : m_(m), next_(m.marks), cover_row_(m.cover), px_row_(m.px) {}
  // The next marked pixel of a coverage above 0 (above 1 taken as 1); false when there are no more.
  [[gnu::always_inline]] bool next(std::uint8_t*& px, double& c) {
    for (;;) {
      while (bits_ == 0) {
        if (column_ == m_.words) {
          if (++row_ == m_.rows) return false;
          column_ = 0;
          cover_row_ += m_.width;
          px_row_ += m_.stride;
        }
        bits_ = *next_;
        *next_++ = 0;
        first_ = column_++ * 64;
      }
      const std::int64_t at = first_ + std::countr_zero(bits_);
      bits_ &= bits_ - 1;
      const float f = cover_row_[at];
      cover_row_[at] = 0;
      if (f > 0) {
        px = px_row_ + at * 4;
        c = f < 1 ? static_cast<double>(f) : 1.0;
        return true;
      }
    }
  }

 private:
  const MarkedRows& m_;
  std::uint64_t* next_;
  float* cover_row_;
  std::uint8_t* px_row_;
  std::int64_t row_ = 0, column_ = 0, first_ = 0;
  std::uint64_t bits_ = 0;
};

}  // namespace raster
