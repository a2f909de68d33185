// Runs of a row laid with a paint, and rectangles: one colour's runs worked out once for a run of
// equal pixels or through a table of its bytes, gradients from their table indices.
#include "raster/raster.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "raster/avx2.h"
#include "raster/bands.h"
#include "raster/paints.h"
#include "raster/runs.h"
#include "raster/steps.h"
#include "raster/instruction_sets.h"

namespace raster {

void fill_pixels(std::uint8_t* at, std::int64_t count, const std::uint8_t word[4]) {
  std::uint32_t packed;
  std::memcpy(&packed, word, 4);
  kernels().fill_words(at, count, packed);
}

namespace {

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

}  // namespace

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
    kernels().colour_run(row + x0 * 4, x1 - x0, sample, k, op, s.opaque);
    return;
  }
  if ((p.kind == PaintKind::linear || p.kind == PaintKind::radial) && p.table.size() >= kTable * 4) {
    kernels().gradient_run(s, p, y, x0, x1, k, op);
    return;
  }
  sample_run(s, p, y, x0, x1, k, op);
}

bool usable(const Store& store) {
  const std::uint64_t need = std::uint64_t{store.width} * store.height * 4;
  return need == store.bytes.size();
}

std::span<const Run> clipped_runs(const Store& s, std::int64_t y, std::span<const Run> runs) {
  const Area a = drawable(s);
  if (y < a.y0 || y >= a.y1) return {};
  const Clip* mask = masked(s);
  const Clip::Whole whole = mask != nullptr ? mask->whole_in(y) : Clip::Whole{a.x0, a.x1};
  // (runs within the row's whole shares, the commonest, are laid as they are)
  if (std::ranges::all_of(runs, [&](const Run& r) { return r.x0 >= whole.from && r.x1 <= whole.to; })) return runs;
  thread_local std::vector<Run> out;
  out.clear();
  const std::uint8_t* shares = mask != nullptr ? mask->shares(y) : nullptr;
  for (const Run& r : runs) {
    const std::int64_t x0 = std::max(r.x0, a.x0), x1 = std::min(r.x1, a.x1);
    if (x0 >= x1) continue;
    if (shares == nullptr) {
      out.push_back({x0, x1, r.coverage});
      continue;
    }
    for (std::int64_t x = x0; x < x1;) {
      if (x >= whole.from && x < whole.to) {
        const std::int64_t end = std::min(x1, whole.to);
        out.push_back({x, end, r.coverage});
        x = end;
        continue;
      }
      // (a stretch of one share stops where the whole ones begin)
      const std::int64_t limit = x < whole.from ? std::min(x1, whole.from) : x1;
      const std::uint8_t share = shares[x - mask->x0];
      std::int64_t end = x + 1;
      while (end < limit && shares[end - mask->x0] == share) ++end;
      if (share == 255) out.push_back({x, end, r.coverage});
      else if (share != 0) out.push_back({x, end, r.coverage * share / 255});
      x = end;
    }
  }
  return out;
}

namespace {

void lay_unclipped(const Store& store, const Paint& paint, Blend blend, std::int64_t y, std::int64_t x0,
                   std::int64_t x1, double coverage) {
  if (!within(store, y, x0, x1)) return;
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

}  // namespace

void lay(const Store& store, const Paint& paint, Blend blend, std::int64_t y, std::int64_t x0, std::int64_t x1,
         double coverage) {
  if (!usable(store)) return;
  if (store.clip == nullptr) {
    lay_unclipped(store, paint, blend, y, x0, x1, coverage);
    return;
  }
  const Run run{x0, x1, coverage};
  for (const Run& r : clipped_runs(store, y, std::span<const Run>(&run, 1)))
    lay_unclipped(store, paint, blend, y, r.x0, r.x1, r.coverage);
}

void lay_row(const Store& store, const Paint& paint, Blend blend, std::int64_t y, std::int64_t x0,
             std::int64_t x1, std::span<const double> coverage) {
  if (!usable(store) || !within(store, y, x0, x1)) return;
  x1 = std::min<std::int64_t>(x1, static_cast<std::int64_t>(coverage.size()));
  if (store.clip != nullptr) {
    const Area a = drawable(store);
    if (y < a.y0 || y >= a.y1) return;
    x0 = std::max(x0, a.x0);
    x1 = std::min(x1, a.x1);
    if (const Clip* mask = masked(store); mask != nullptr && x0 < x1) {
      // the coverage times the mask's shares, in this thread's buffer
      thread_local std::vector<double> shared;
      if (shared.size() < static_cast<std::size_t>(x1)) shared.resize(static_cast<std::size_t>(x1));
      const std::uint8_t* shares = mask->shares(y);
      for (std::int64_t x = x0; x < x1; ++x) {
        const double c = coverage[static_cast<std::size_t>(x)];
        const std::uint8_t share = shares[x - mask->x0];
        shared[static_cast<std::size_t>(x)] = share == 255 ? c : c * share / 255;
      }
      coverage = shared;
    }
  }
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
  marked_ = usable_ && store.clip == nullptr && paint.kind == PaintKind::solid;
}

bool RunLayer::lay_marked(std::int64_t y, const RowMarks& row) const {
  std::uint8_t* const px = store_.bytes.data() + static_cast<std::size_t>(y) * store_.width * 4;
  const bool over = blend_.op == Op::over;
  const double colour_alpha = paint_.num[3];
  // The row's lone pixels laid over, gathered and laid in one call at the end (the runs are apart).
  thread_local std::vector<std::uint8_t*> lone_at;
  thread_local std::vector<double> lone_k;
  if (lone_at.size() < store_.width) {
    lone_at.resize(store_.width);
    lone_k.resize(store_.width);
  }
  std::size_t lone = 0;
  // Runs of whole pixels that become the word, kept while the next one goes on from its end.
  std::int64_t word_from = 0, word_to = 0;
  const auto lay_words = [&] {
    const std::int64_t count = word_to - word_from;
    if (count > 4) {
      fill_pixels(px + word_from * 4, count, word_);
    } else {
      for (std::int64_t x = word_from; x < word_to; ++x) std::memcpy(px + x * 4, word_, 4);
    }
  };
  bool any = false;
  // A run of coverage above 0, as lay_runs lays it, but for a short one laid over, whose pixels
  // are laid as lone ones (blend_run's step for each, its setting out costing more than the run).
  const auto run = [&](std::int64_t x0, std::int64_t x1, double coverage) {
    any = true;
    const double c = coverage < 1 ? coverage : 1;
    if (c == 1 && constant_) {
      if (x0 != word_to) {
        lay_words();
        word_from = x0;
      }
      word_to = x1;
      return;
    }
    const double k = c * blend_.alpha;
    if (over && x1 - x0 <= 8 && colour_alpha * k != 255) {
      for (std::int64_t x = x0; x < x1; ++x) {
        lone_at[lone] = px + x * 4;
        lone_k[lone++] = k;
      }
      return;
    }
    blend_run(store_, paint_, blend_, y, x0, x1, c);
  };
  // The marks in order of x, each word cleared as it is read: the whole pixels' coverage between
  // two marks, each marked pixel's own.
  double whole = 0;
  std::int64_t x = 0;
  for (std::int64_t w = row.first; w <= row.last; ++w) {
    std::uint64_t bits = row.marks[w];
    row.marks[w] = 0;
    for (; bits != 0; bits &= bits - 1) {
      const std::int64_t m = w * 64 + std::countr_zero(bits);
      const auto i = static_cast<std::size_t>(m);
      if (m > x && whole > 0) run(x, m, whole);
      whole += row.dl[i];
      row.dl[i] = 0;
      // (the clip's right edge is the last mark there can be)
      if (m >= row.end) break;
      const double c = row.acc[i] + whole;
      row.acc[i] = 0;
      if (c > 0) run(m, m + 1, c);
      whole += row.dl[i + 1];
      row.dl[i + 1] = 0;
      x = m + 1;
    }
  }
  lay_words();
  if (lone > 0) kernels().colour_pixels(lone_at.data(), lone_k.data(), lone, paint_.num.data(), store_.opaque);
  return any;
}

void RunLayer::lay(std::int64_t y, std::span<const Run> runs) const {
  if (!usable_ || y < 0 || y >= static_cast<std::int64_t>(store_.height)) return;
  if (store_.clip != nullptr) {
    runs = clipped_runs(store_, y, runs);
    if (runs.empty()) return;
  }
  const RowKernels& chosen = kernels();
  // A radial gradient's indices along the row worked out in one go, where its runs lie close (a
  // disc's edge pixels and its inside): the runs then find them kept, instead of each working its
  // own out with its setting out.
  if (paint_.kind == PaintKind::radial && runs.size() > 1 && paint_.table.size() >= kTable * 4 && chosen.radial_runs_ahead)
    chosen.radial_runs_ahead(store_, paint_, y, runs);
  chosen.lay_runs({store_, paint_, blend_, constant_, word_}, y, runs);
}

void rect(const Store& store, const Paint& paint, Blend blend, double x0, double x1, double y0, double y1) {
  if (!usable(store)) return;
  const Area a = drawable(store);
  x0 = std::max(x0, static_cast<double>(a.x0));
  x1 = std::min(x1, static_cast<double>(a.x1));
  y0 = std::max(y0, static_cast<double>(a.y0));
  y1 = std::min(y1, static_cast<double>(a.y1));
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

}  // namespace raster
