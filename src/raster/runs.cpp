// Runs of a row laid with a paint, and rectangles: one colour's runs worked out once for a run of
// equal pixels or through a table of its bytes, gradients from their table places.
#include "raster/raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "raster/avx2.h"
#include "raster/bands.h"
#include "raster/over_table.h"
#include "raster/paints.h"
#include "raster/steps.h"

#if defined(__SSE2__)
#include "raster/sse2.h"
#endif

namespace raster {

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
  const bool gradient = (p.kind == PaintKind::linear || p.kind == PaintKind::radial) && p.table.size() >= kTable * 4;
  if (gradient && runs_avx2()) {
    // The places first, eight pixels at a time, then the colours laid by the operation.
    const double* table = p.table.data();
    std::uint8_t* px = row + x0 * 4;
    const std::int64_t count = x1 - x0;
    const std::uint16_t* places =
        gradient_places_avx2(p, s, y, x0, x1, scratch<std::uint16_t>(2, static_cast<std::size_t>(count)).data());
    if (op == Op::lighter && k == 1 && p.table.size() >= kTableWithFloats) {
      add_places_avx2(px, places, count, table, s.opaque);
      return;
    }
    if (op != Op::over) {
      composite_places_avx2(px, places, count, table, k, static_cast<std::uint8_t>(op), s.opaque);
      return;
    }
    if (k != 1 || p.table.size() < kTableWithFloats) {
      over_places_avx2(px, places, count, table, k, s.opaque);
      return;
    }
    if (all_hiding(table)) {
      // Every colour hides the pixel: its word, worked out with the table.
      const std::uint32_t* words = hiding_words(table);
      const std::uint32_t set = s.opaque ? 0xff000000u : 0;
      for (std::int64_t i = 0; i < count; ++i) {
        const std::uint16_t place = places[i];
        if (place == kNoPlace) continue;
        const std::uint32_t word = words[place] | set;
        std::memcpy(px + i * 4, &word, 4);
      }
      return;
    }
    // Laid whole: the colours eight pixels at a time in floats.
    lay_places_avx2(px, places, count, table, s.opaque,
                    [](std::uint8_t* at, const double* colours, std::uint16_t place, bool opaque) {
                      over_whole(at, colours + place * 4, colours[kTable * 4 + place], opaque);
                    });
    return;
  }
  if (gradient && op == Op::over) {
    // A gradient over: each pixel's table entry laid by over(), which skips reading the pixel
    // when the entry hides it.
    const auto& n = p.num;
    const double* table = p.table.data();
    // each colour's 1 - a / 255, when the table has them and the colours are laid whole
    const double* shares = k == 1 && p.table.size() >= kTable * 5 ? table + kTable * 4 : nullptr;
    const double fy = static_cast<double>(y) + 0.5;
    if (concentric(p)) {
      const std::uint16_t* places =
          concentric_row_places(p, s, y, x0, x1, scratch<std::uint16_t>(2, static_cast<std::size_t>(x1 - x0)).data());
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
  // A radial gradient's places along the row worked out in one go, where its runs lie close (a
  // disc's edge pixels and its inside): the runs then find them kept, instead of each working its
  // own out with its setting out.
  if (paint_.kind == PaintKind::radial && runs.size() > 1 && paint_.table.size() >= kTable * 4 && runs_avx2()) {
    std::int64_t lo = store_.width, hi = 0, pixels = 0;
    for (const Run& r : runs) {
      const std::int64_t x0 = std::max<std::int64_t>(r.x0, 0), x1 = std::min<std::int64_t>(r.x1, store_.width);
      if (x0 >= x1) continue;
      lo = std::min(lo, x0);
      hi = std::max(hi, x1);
      pixels += x1 - x0;
    }
    if (lo < hi && hi - lo <= pixels * 2)
      gradient_places_avx2(paint_, store_, y, lo, hi, scratch<std::uint16_t>(2, static_cast<std::size_t>(hi - lo)).data());
  }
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

}  // namespace raster
