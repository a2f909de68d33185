// The SSE2 instruction set's row kernels (see instruction_sets.h): two doubles, or four pixels' bytes, at a
// time, each operation the scalar code's in its order.
#if defined(__SSE2__)

#include "raster/sse2.h"

#include <cmath>
#include <cstring>

#include "raster/avx2.h"
#include "raster/over.h"
#include "raster/paints.h"
#include "raster/runs.h"
#include "raster/steps.h"

namespace raster {

void fill_words_sse2(std::uint8_t* at, std::int64_t count, std::uint32_t word) {
  auto* end = at + count * 4;
  const __m128i four = _mm_set1_epi32(static_cast<int>(word));
  for (; at + 16 <= end; at += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(at), four);
  for (; at < end; at += 4) std::memcpy(at, &word, 4);
}

void colour_run_sse2(std::uint8_t* px, std::int64_t count, const Colour& c, double k, Op op, bool opaque) {
  const double sr = c.r * k, sg = c.g * k, sb = c.b * k, sa = c.a * k;
  const Pairs one = {_mm_set_pd(c.g, c.r), _mm_set_pd(c.a, c.b)};
  std::uint32_t last_in = 0, last_out = 0;
  bool have = false, repeat = false;
  for (std::int64_t x = 0; x < count; ++x, px += 4) {
    // In a run (the pixel before was the same as the one laid before it), four pixels at a
    // time that are the same become what it became; noise pays no such look ahead.
    if (repeat) {
      const __m128i same = _mm_set1_epi32(static_cast<int>(last_in)), into = _mm_set1_epi32(static_cast<int>(last_out));
      while (x + 4 <= count) {
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(four, same)) != 0xffff) break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(px), into);
        x += 4;
        px += 16;
      }
      if (x >= count) break;
    }
    std::uint32_t word;
    std::memcpy(&word, px, 4);
    repeat = have && word == last_in;
    if (!repeat) {
      have = true;
      last_in = word;
      // over() is composite()'s source-over, the same operations two channels at a time
      if (op == Op::over) over(px, one, k, opaque);
      else composite(px, sr, sg, sb, sa, op, opaque);
      std::memcpy(&last_out, px, 4);
    } else {
      std::memcpy(px, &last_out, 4);
    }
  }
}

namespace {

void lay_runs_sse2(const RowRuns& r, std::int64_t y, std::span<const Run> runs) {
  const auto& n = r.paint.num;
  const Pairs one = {_mm_set_pd(n[1], n[0]), _mm_set_pd(n[3], n[2])};
  const bool opaque = r.store.opaque;
  lay_runs_with(r, y, runs, [&](std::uint8_t* px, double k) { over(px, one, k, opaque); });
}

void colour_pixels_sse2(std::uint8_t* const* at, const double* k, std::size_t n, const double* colour, bool opaque) {
  const Pairs one = pairs_at(colour);
  for (std::size_t i = 0; i < n; ++i) over(at[i], one, k[i], opaque);
}

bool colour_dots_sse2(const MarkedRows& rows, const double* colour, double k, bool opaque) {
  const Pairs one = pairs_at(colour);
  MarkedPixels dots(rows);
  bool laid = false;
  std::uint8_t* px;
  double c;
  for (; dots.next(px, c); laid = true) over(px, one, c * k, opaque);
  return laid;
}

// A gradient over: each pixel's table entry laid by over(), which skips reading the pixel when the
// entry hides it; by the other operations, the sample loop.
void gradient_run_sse2(const Store& s, const Paint& p, std::int64_t y, std::int64_t x0, std::int64_t x1, double k,
                       Op op) {
  if (op != Op::over) {
    sample_run(s, p, y, x0, x1, k, op);
    return;
  }
  std::uint8_t* row = s.bytes.data() + static_cast<std::size_t>(y) * s.width * 4;
  const auto& n = p.num;
  const double* table = colours_of(p.table);
  // each colour's 1 - a / 255, when the table has them and the colours are laid whole
  const double* shares = k == 1 ? shares_of(p.table) : nullptr;
  const double fy = static_cast<double>(y) + 0.5;
  if (concentric(p)) {
    const std::uint16_t* indices =
        concentric_row_indices(p, s, y, x0, x1, scratch<std::uint16_t>(2, static_cast<std::size_t>(x1 - x0)).data());
    for (std::int64_t x = x0; x < x1; ++x) {
      const std::uint16_t index = indices[x - x0];
      if (index == kNoIndex) continue;
      if (shares) over_whole(row + x * 4, table + index * 4, shares[index], s.opaque);
      else over(row + x * 4, pairs_at(table + index * 4), k, s.opaque);
    }
    return;
  }
  for (std::int64_t x = x0; x < x1; ++x) {
    const double fx = static_cast<double>(x) + 0.5;
    const double t = p.kind == PaintKind::linear ? n[0] + n[1] * fx + n[2] * fy
                                                  : radial_t(n[0] * fx + n[2] * fy + n[4], n[1] * fx + n[3] * fy + n[5], n);
    // NaN paints nothing: a clear sample laid over leaves the pixel
    if (std::isnan(t)) continue;
    const std::size_t index = table_index(t);
    if (shares) over_whole(row + x * 4, table + index * 4, shares[index], s.opaque);
    else over(row + x * 4, pairs_at(table + index * 4), k, s.opaque);
  }
}

}  // namespace

void concentric_indices_sse2(const ConcentricRow& row, std::int64_t x0, std::int64_t x1, std::uint16_t* indices) {
  const auto& n = row.n;
  const double fy = row.fy, cx = row.cx, cy = row.cy, r0 = row.r0, dr = row.dr, slack = row.slack;
  constexpr double kTop = ConcentricRow::kTop;
  std::int64_t x = x0;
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
    // Both surely between two steps (NaN compares false): their indices are the whole parts.
    const __m128d within = _mm_and_pd(_mm_and_pd(_mm_cmpgt_pd(u, near), _mm_cmpgt_pd(_mm_sub_pd(top, u), near)),
                                      _mm_and_pd(_mm_cmpgt_pd(rest, near), _mm_cmpgt_pd(_mm_sub_pd(one, rest), near)));
    alignas(16) std::int32_t wholes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(wholes), whole);
    if (_mm_movemask_pd(within) == 3) {
      indices[x - x0] = static_cast<std::uint16_t>(wholes[0]);
      indices[x + 1 - x0] = static_cast<std::uint16_t>(wholes[1]);
      continue;
    }
    alignas(16) double us[2], rests[2];
    _mm_store_pd(us, u);
    _mm_store_pd(rests, rest);
    for (int i = 0; i < 2; ++i) {
      std::uint16_t index = std::isfinite(us[i]) ? row.quick_index(us[i], rests[i], wholes[i]) : kNoIndex;
      indices[x + i - x0] = index == kNoIndex ? row.exact_index(x + i) : index;
    }
  }
  for (; x < x1; ++x) indices[x - x0] = row.scalar_index(x);
}

namespace {

// A row of opaque pixels is read as it is stored; elsewhere four opaque pixels at a time.
void read_row_sse2(const std::uint8_t* from, std::uint8_t* to, std::int64_t count, const std::uint8_t* table) {
  if (row_opaque(from, count)) {
    std::memcpy(to, from, static_cast<std::size_t>(count) * 4);
    return;
  }
  std::int64_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i * 4));
    if (all_opaque(v)) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i * 4), v);
    } else {
      for (std::int64_t k = i; k < i + 4; ++k) read_pixel(from + k * 4, to + k * 4, table);
    }
  }
  for (; i < count; ++i) read_pixel(from + i * 4, to + i * 4, table);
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

// A row of opaque pixels into a store with alpha is stored as it is.
void write_row_sse2(const std::uint8_t* from, std::uint8_t* to, std::int64_t count, bool opaque,
                    const std::uint8_t* table) {
  if (!opaque && row_opaque(from, count)) {
    std::memcpy(to, from, static_cast<std::size_t>(count) * 4);
    return;
  }
  write_rest_sse2(from, to, 0, count, opaque, table);
}

}  // namespace

// Four pixels at a time: into an opaque store as they are with alpha set, else premultiplied.
void write_rest_sse2(const std::uint8_t* from, std::uint8_t* to, std::int64_t i, std::int64_t count, bool opaque,
                     const std::uint8_t* table) {
  const __m128i set = _mm_set1_epi32(static_cast<int>(0xff000000u));
  const auto four_at = [&](std::int64_t k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k * 4)); };
  const auto put = [&](std::int64_t k, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k * 4), v); };
  if (opaque) {
    for (; i + 4 <= count; i += 4) put(i, _mm_or_si128(four_at(i), set));
  } else {
    for (; i + 4 <= count; i += 4) {
      const __m128i v = four_at(i);
      put(i, all_opaque(v) ? v : premultiplied(v));
    }
  }
  for (; i < count; ++i) write_pixel(from + i * 4, to + i * 4, opaque, table);
}

namespace {

// Four pixels at a time where each is opaque or clear: those keep their colour bytes (the first
// and third traded in each pixel for blue first).
void straight_sse2(const std::uint8_t* in, std::uint8_t* to, std::size_t n, bool opaque, bool bgra,
                   const std::uint8_t* table) {
  const auto one = [&](std::size_t i) { straight_pixel(in + i, to + i, table, opaque, bgra); };
  std::size_t i = 0;
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xff000000u)), zero = _mm_setzero_si128();
  const __m128i set = opaque ? alpha : zero;
  const __m128i middle = _mm_set1_epi32(static_cast<int>(0xff00ff00u)), low = _mm_set1_epi32(0xff);
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const __m128i a = _mm_and_si128(v, alpha);
    const __m128i plain = _mm_or_si128(_mm_cmpeq_epi32(a, alpha), _mm_cmpeq_epi32(a, zero));
    if (_mm_movemask_epi8(plain) == 0xffff) {
      __m128i made = _mm_or_si128(v, set);
      if (bgra) {
        made = _mm_or_si128(_mm_and_si128(made, middle),
                            _mm_or_si128(_mm_and_si128(_mm_srli_epi32(made, 16), low),
                                         _mm_slli_epi32(_mm_and_si128(made, low), 16)));
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), made);
    } else {
      for (std::size_t k = i; k < i + 16; k += 4) one(k);
    }
  }
  for (; i + 4 <= n; i += 4) one(i);
}

void stored_run_sse2(std::uint8_t* px, std::int64_t count, const std::uint8_t* s, bool opaque) {
  std::int64_t k = 0;
  std::int32_t word;
  std::memcpy(&word, s, 4);
  const __m128i four = _mm_set1_epi32(word);
  const __m128i opaque_alpha = _mm_set1_epi32(opaque ? static_cast<int>(0xff000000u) : 0);
  for (; k + 4 <= count; k += 4) {
    std::uint8_t* at = px + k * 4;
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), over_stored4(four, d, opaque_alpha));
  }
  for (; k < count; ++k) over_stored(px + k * 4, s, opaque);
}

}  // namespace

void stored_row_sse2(std::uint8_t* px, const std::uint8_t* source_row, const std::int64_t* columns, std::int64_t n,
                     bool in_step, bool opaque) {
  const __m128i opaque_alpha = _mm_set1_epi32(opaque ? static_cast<int>(0xff000000u) : 0);
  std::int64_t k = 0;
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
  for (; k < n; ++k, px += 4) over_stored(px, source_row + columns[k] * 4, opaque);
}

namespace {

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

void lay_upright_pixel_sse2(const UprightRow& r, std::int64_t k) {
  std::uint8_t* px = r.pixels + k * 4;
  const PictureAxis& c = r.columns[k];
  const double c0 = c.cover * r.cover;
  if (!(c0 > 0)) return;
  const double kk = (c0 >= 1 ? 1 : c0) * r.blend.alpha;
  if (r.blend.op == Op::over && (!r.smooth || (c.t == 0 && r.row.t == 0))) {
    // The nearest pixel: a clear one changes nothing (its share is 0, the pixel's 1), an
    // opaque one laid whole is the pixel (the pixel's share is 0).
    const std::uint8_t* p = r.nearest + c.nearest * 4;
    if (p[3] == 0) return;
    if (p[3] == 255 && kk == 1) {
      std::memcpy(px, p, 4);
      return;
    }
    over(px, pairs_of(p), kk, r.opaque);
    return;
  }
  if (r.blend.op == Op::over && r.upper_doubles != nullptr) {
    const double *q00 = r.upper_doubles + c.a * 4, *q10 = r.upper_doubles + c.b * 4;
    const double *q01 = r.lower_doubles + c.a * 4, *q11 = r.lower_doubles + c.b * 4;
    if (q00[3] == 0 && q10[3] == 0 && q01[3] == 0 && q11[3] == 0) return;
    if (r.smooth && (c.t != 0 || r.row.t != 0)) {
      over(px, bilinear(q00, q10, q01, q11, c.rest * r.row.rest, c.t * r.row.rest, c.rest * r.row.t, c.t * r.row.t),
           kk, r.opaque);
    }
    return;
  }
  // (the floats' left pixels are few: they read their four source pixels as bytes rather
  // than have both source rows made doubles)
  lay_upright_sample(r, px, c, kk);
}

void upright_pixels_sse2(const UprightRow& row, const std::int64_t* which, std::int64_t count) {
  each_upright_pixel(row, which, count, lay_upright_pixel_sse2);
}

}  // namespace

void put_sse2_kernels(RowKernels& k) {
  k.fill_words = fill_words_sse2;
  k.colour_run = colour_run_sse2;
  k.lay_runs = lay_runs_sse2;
  k.colour_pixels = colour_pixels_sse2;
  k.colour_dots = colour_dots_sse2;
  k.gradient_run = gradient_run_sse2;
  k.concentric_indices = concentric_indices_sse2;
  k.read_row = read_row_sse2;
  k.write_row = write_row_sse2;
  k.straight = straight_sse2;
  k.stored_run = stored_run_sse2;
  k.stored_row = stored_row_sse2;
  k.upright_pixels = upright_pixels_sse2;
}

}  // namespace raster

#endif
