// The 2D canvas's pixel work eight pixels at a time with AVX2 (see avx2.h). Each function is
// compiled for AVX2 and FMA on its own; the file is built without contracting a multiply and an
// add written apart, so the arithmetic that must be the scalar code's stays so.
#if defined(__x86_64__)

#include "raster/avx2.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "raster/over.h"
#include "raster/paints.h"
#include "raster/runs.h"
#include "raster/sse2.h"

namespace raster {

#define KESTRUNE_AVX2 [[gnu::target("avx2,fma")]]
#define KESTRUNE_AVX2_LAMBDA __attribute__((target("avx2,fma")))
// (for a lambda called in a loop: kept out of line, it reads every number it uses through its
// closure at each call)
#define KESTRUNE_AVX2_INLINED __attribute__((always_inline, target("avx2,fma")))

namespace {

KESTRUNE_AVX2 void mark_near_halves_avx2(GradientTable& table) {
  std::uint8_t* near = table.near_halves;
  const __m256d low = _mm256_setzero_pd(), high = _mm256_set1_pd(255), half = _mm256_set1_pd(0.5);
  const __m256d margin = _mm256_set1_pd(0x1p-40), sign = _mm256_set1_pd(-0.0);
  for (std::size_t i = 0; i < kTable; ++i) {
    const __m256d c = _mm256_loadu_pd(table.colours[i]);
    const __m256d inside = _mm256_and_pd(_mm256_cmp_pd(c, low, _CMP_GE_OQ), _mm256_cmp_pd(c, high, _CMP_LE_OQ));
    const __m256d off = _mm256_andnot_pd(sign, _mm256_sub_pd(_mm256_sub_pd(c, _mm256_floor_pd(c)), half));
    // (a NaN is not inside)
    near[i] = (_mm256_movemask_pd(_mm256_cmp_pd(off, margin, _CMP_LE_OQ)) | (_mm256_movemask_pd(inside) ^ 0xf)) != 0;
  }
}

}  // namespace

KESTRUNE_AVX2 std::size_t concentric_indices_avx2(const std::array<double, 12>& n, double fy, std::int64_t x0,
                                                  std::int64_t x1, double slack, std::uint16_t* indices,
                                                  std::int64_t* unsure) {
  const double dr = n[11] - n[8], k = static_cast<double>(kTable - 1) / dr;
  // v = |p - centre| · k + (0.5 - r0 · k): the index is v's floor, kept within the table.
  const __m256d n0 = _mm256_set1_pd(n[0]), n1 = _mm256_set1_pd(n[1]);
  const __m256d e = _mm256_set1_pd(n[2] * fy + n[4] - n[6]), f = _mm256_set1_pd(n[3] * fy + n[5] - n[7]);
  const __m256 scale = _mm256_set1_ps(static_cast<float>(k)), shift = _mm256_set1_ps(static_cast<float>(0.5 - n[8] * k));
  const __m256 near = _mm256_set1_ps(static_cast<float>(slack)), far = _mm256_set1_ps(static_cast<float>(1 - slack));
  const __m256 low = _mm256_set1_ps(static_cast<float>(1 - slack));
  const __m256 high = _mm256_set1_ps(static_cast<float>(static_cast<double>(kTable - 1) + slack));
  const __m256 top = _mm256_set1_ps(static_cast<float>(kTable - 1)), zero = _mm256_setzero_ps();
  std::size_t unsure_count = 0;
  std::int64_t x = x0;
  for (; x + 8 <= x1; x += 8) {
    const double c = static_cast<double>(x) + 0.5;
    const __m256d fa = _mm256_setr_pd(c, c + 1, c + 2, c + 3), fb = _mm256_add_pd(fa, _mm256_set1_pd(4));
    const auto squared = [&](__m256d fx) KESTRUNE_AVX2_LAMBDA {
      const __m256d px = _mm256_fmadd_pd(n0, fx, e), py = _mm256_fmadd_pd(n1, fx, f);
      return _mm256_cvtpd_ps(_mm256_fmadd_pd(px, px, _mm256_mul_pd(py, py)));
    };
    const __m256 h = _mm256_sqrt_ps(_mm256_set_m128(squared(fb), squared(fa)));
    const __m256 v = _mm256_fmadd_ps(h, scale, shift);
    const __m256 whole = _mm256_floor_ps(v), rest = _mm256_sub_ps(v, whole);
    // Surely one side of every step: before the first, past the last, or clear of both ends of
    // its own (NaN is none of these).
    const __m256 sure = _mm256_or_ps(
        _mm256_or_ps(_mm256_cmp_ps(v, low, _CMP_LE_OQ), _mm256_cmp_ps(v, high, _CMP_GE_OQ)),
        _mm256_and_ps(_mm256_cmp_ps(rest, near, _CMP_GT_OQ), _mm256_cmp_ps(rest, far, _CMP_LT_OQ)));
    const __m256i index = _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(whole, zero), top));
    const int mask = _mm256_movemask_ps(sure);
    const __m128i packed = _mm_packus_epi32(_mm256_castsi256_si128(index), _mm256_extracti128_si256(index, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(indices + (x - x0)), packed);
    for (unsigned left = ~static_cast<unsigned>(mask) & 0xffu; left != 0; left &= left - 1)
      unsure[unsure_count++] = x + __builtin_ctz(left);
  }
  for (; x < x1; ++x) unsure[unsure_count++] = x;
  return unsure_count;
}

namespace {

// A mask of four doubles as one of four 32-bit lanes.
KESTRUNE_AVX2 inline __m128i narrow(__m256d mask) {
  return _mm256_castsi256_si128(
      _mm256_permutevar8x32_epi32(_mm256_castpd_si256(mask), _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7)));
}

// Four t's indices as table_index finds them, kNoIndex for NaN, in 32-bit lanes. t kept within
// 0 … 1 makes the ends' indices itself: trunc(0 · 1023 + 0.5) is 0 and trunc(1 · 1023 + 0.5) 1023
// (max gives its second operand, 0, for a NaN and for -0).
KESTRUNE_AVX2 inline __m128i indices_of(__m256d t) {
  constexpr double kTop = kTable - 1;
  const __m256d inside = _mm256_min_pd(_mm256_max_pd(t, _mm256_setzero_pd()), _mm256_set1_pd(1));
  const __m256d laid = _mm256_add_pd(_mm256_mul_pd(inside, _mm256_set1_pd(kTop)), _mm256_set1_pd(0.5));
  const __m128i whole = _mm256_cvttpd_epi32(laid);
  return _mm_blendv_epi8(whole, _mm_set1_epi32(kNoIndex), narrow(_mm256_cmp_pd(t, t, _CMP_UNORD_Q)));
}

// The indices of pixels x0 <= x < x1, eight at a time: four(c) gives the indices of the four pixels
// whose first centre is at c, in 32-bit lanes.
template <class Four>
KESTRUNE_AVX2 inline void indices_along(std::int64_t x0, std::int64_t x1, std::uint16_t* indices, Four four) {
  const auto eight = [&](std::int64_t x) KESTRUNE_AVX2_INLINED {
    const double c = static_cast<double>(x) + 0.5;
    return _mm_packus_epi32(four(c), four(c + 4));
  };
  std::int64_t x = x0;
  for (; x + 8 <= x1; x += 8) _mm_storeu_si128(reinterpret_cast<__m128i*>(indices + (x - x0)), eight(x));
  if (x < x1) {
    std::uint16_t rest[8];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(rest), eight(x));
    std::memcpy(indices + (x - x0), rest, static_cast<std::size_t>(x1 - x) * 2);
  }
}

}  // namespace

KESTRUNE_AVX2 void linear_indices_avx2(const std::array<double, 12>& n, double fy, std::int64_t x0, std::int64_t x1,
                                       std::uint16_t* indices) {
  // t = n0 + n1 · fx + n2 · fy, each operation as the scalar code does it
  const __m256d t0 = _mm256_set1_pd(n[0]), tx = _mm256_set1_pd(n[1]), down = _mm256_set1_pd(n[2] * fy);
  indices_along(x0, x1, indices, [&](double c) KESTRUNE_AVX2_INLINED {
    return indices_of(_mm256_add_pd(_mm256_add_pd(t0, _mm256_mul_pd(tx, _mm256_setr_pd(c, c + 1, c + 2, c + 3))), down));
  });
}

KESTRUNE_AVX2 void radial_indices_avx2(const std::array<double, 12>& n, double fy, std::int64_t x0, std::int64_t x1,
                                       std::uint16_t* indices) {
  // radial_t's operations in its order, four pixels at a time
  const double ox = n[6], oy = n[7], r0 = n[8], cx = n[9] - ox, cy = n[10] - oy, dr = n[11] - r0;
  const double A = cx * cx + cy * cy - dr * dr;
  const bool linear = std::fabs(A) < 1e-9;
  const __m256d n0 = _mm256_set1_pd(n[0]), n1 = _mm256_set1_pd(n[1]), n2y = _mm256_set1_pd(n[2] * fy);
  const __m256d n3y = _mm256_set1_pd(n[3] * fy), n4 = _mm256_set1_pd(n[4]), n5 = _mm256_set1_pd(n[5]);
  const __m256d vox = _mm256_set1_pd(ox), voy = _mm256_set1_pd(oy), vcx = _mm256_set1_pd(cx), vcy = _mm256_set1_pd(cy);
  const __m256d r0dr = _mm256_set1_pd(r0 * dr), r0r0 = _mm256_set1_pd(r0 * r0), va = _mm256_set1_pd(A);
  const __m256d vr0 = _mm256_set1_pd(r0), vdr = _mm256_set1_pd(dr), two = _mm256_set1_pd(2);
  const __m256d zero = _mm256_setzero_pd(), none = _mm256_set1_pd(std::nan(""));
  // t where r0 + t · dr >= 0, else NaN
  const auto drawn = [&](__m256d t) KESTRUNE_AVX2_INLINED {
    return _mm256_blendv_pd(none, t, _mm256_cmp_pd(_mm256_add_pd(vr0, _mm256_mul_pd(t, vdr)), zero, _CMP_GE_OQ));
  };
  // radial_t's B, C and D = B² - A C of the four pixels whose centres' x are fx
  const auto terms = [&](__m256d fx, __m256d& B, __m256d& C, __m256d& D) KESTRUNE_AVX2_INLINED {
    const __m256d px = _mm256_sub_pd(_mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(n0, fx), n2y), n4), vox);
    const __m256d py = _mm256_sub_pd(_mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(n1, fx), n3y), n5), voy);
    B = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(px, vcx), _mm256_mul_pd(py, vcy)), r0dr);
    C = _mm256_sub_pd(_mm256_add_pd(_mm256_mul_pd(px, px), _mm256_mul_pd(py, py)), r0r0);
    D = _mm256_sub_pd(_mm256_mul_pd(B, B), _mm256_mul_pd(va, C));
  };
  // t as radial_t gives it, each operation its own
  const auto exact = [&](double c) KESTRUNE_AVX2_INLINED {
    __m256d B, C, D;
    terms(_mm256_setr_pd(c, c + 1, c + 2, c + 3), B, C, D);
    if (linear) return drawn(_mm256_div_pd(C, _mm256_mul_pd(two, B)));
    const __m256d root = _mm256_sqrt_pd(D);
    // (B + root) / A and (B - root) / A: division rounds in order, so the greater is the first
    // when A is above 0, else the second; the lesser is needed only where the greater is not drawn
    const __m256d big = _mm256_div_pd(A > 0 ? _mm256_add_pd(B, root) : _mm256_sub_pd(B, root), va);
    __m256d t = drawn(big);
    if (_mm256_movemask_pd(_mm256_cmp_pd(t, t, _CMP_UNORD_Q)) != 0) {
      const __m256d small = _mm256_div_pd(A > 0 ? _mm256_sub_pd(B, root) : _mm256_add_pd(B, root), va);
      t = _mm256_blendv_pd(t, drawn(small), _mm256_cmp_pd(t, t, _CMP_UNORD_Q));
    }
    return _mm256_blendv_pd(t, none, _mm256_cmp_pd(D, zero, _CMP_LT_OQ));
  };
  const auto exact_indices = [&](double c) KESTRUNE_AVX2_INLINED { return indices_of(exact(c)); };
  if (linear) {
    indices_along(x0, x1, indices, exact_indices);
    return;
  }
  // The root and t = num / A (num = B ± √D) in floats, eight pixels at a time, from B and D as
  // radial_t has them (the same operations in doubles: the same numbers). t strays from the exact
  // one by at most u (|B| + 1.5 √D + |num|) / |A| + 2u |t| in floats (u = 2^-24: B and D rounded
  // to floats, the root, the sum, 1 / A and the product each stray by u relatively) and by far less
  // in doubles; with |num| <= |B| + √D and |t| <= (|B| + √D) / |A|, e = 2^-22 (5 |B| + 6 √D) / |A|
  // bounds the two's difference, taken along the row at the greatest |B| (B is linear in x: at an
  // end) and √D <= √(B² + |A| (px² + py² + r0²)) (px² + py² is greatest at an end too).
  const auto at = [&](double fx, double& b, double& p) {
    const double px = n[0] * fx + n[2] * fy + n[4] - ox, py = n[1] * fx + n[3] * fy + n[5] - oy;
    b = std::fabs(px * cx + py * cy + r0 * dr);
    p = px * px + py * py;
  };
  double b_first, p_first, b_last, p_last;
  at(static_cast<double>(x0) + 0.5, b_first, p_first);
  at(static_cast<double>(x1) - 0.5, b_last, p_last);
  const double across = 1 / std::fabs(A);
  const double most_b = std::max(b_first, b_last) * (1 + 1e-9);
  const double most_root = std::sqrt(most_b * most_b + std::fabs(A) * (std::max(p_first, p_last) + r0 * r0)) * (1 + 1e-9);
  const double e = 0x1p-22 * (5 * most_b + 6 * most_root) * across * (1 + 1e-9);
  // An index is sure where v = t · 1023 + 0.5, kept within 0.5 … 1023.5 (the ends' indices), is
  // farther than e · 1023 from a step, and 2^-13 more (v is rounded once: 2^-14 below 1024); and
  // where r0 + t · dr, rounded once, surely is above 0 (t is drawn).
  const double slack = e * (kTable - 1) + 0x1p-13;
  const double drawn_slack = e * std::fabs(dr) + 0x1p-22 * (std::fabs(r0) + std::fabs(dr) * (most_b + most_root) * across);
  // (and only where B, D and 1 / A are well inside a float's range)
  if (!(slack < 0.25) || !(drawn_slack < 1e30) || !(most_root < 1e18) || !(across > 1e-30 && across < 1e30)) {
    indices_along(x0, x1, indices, exact_indices);
    return;
  }
  const __m256 inverse_a = _mm256_set1_ps(static_cast<float>(A > 0 ? across : -across));
  const __m256 f_r0 = _mm256_set1_ps(static_cast<float>(r0)), f_dr = _mm256_set1_ps(static_cast<float>(dr));
  const __m256 near = _mm256_set1_ps(static_cast<float>(slack)), far = _mm256_set1_ps(static_cast<float>(1 - slack));
  const __m256 above = _mm256_set1_ps(static_cast<float>(drawn_slack));
  const __m256 steps = _mm256_set1_ps(static_cast<float>(kTable - 1)), half = _mm256_set1_ps(0.5f);
  const __m256 last = _mm256_set1_ps(static_cast<float>(kTable) - 0.5f);
  const auto floats = [&](__m256d lo, __m256d hi) KESTRUNE_AVX2_INLINED {
    return _mm256_set_m128(_mm256_cvtpd_ps(hi), _mm256_cvtpd_ps(lo));
  };
  // Eight pixels' indices from their centres' x (doubles, whole + 0.5: exact), and a bit for each
  // the floats could tell (a NaN or an infinity on the way, D < 0 among them, fails every test).
  const auto eight = [&](__m256d fa, __m256d fb, __m128i& laid) KESTRUNE_AVX2_INLINED {
    __m256d B0, C0, D0, B1, C1, D1;
    terms(fa, B0, C0, D0);
    terms(fb, B1, C1, D1);
    const __m256 b = floats(B0, B1), root = _mm256_sqrt_ps(floats(D0, D1));
    const __m256 t = _mm256_mul_ps(A > 0 ? _mm256_add_ps(b, root) : _mm256_sub_ps(b, root), inverse_a);
    // (max and min give their second operand for a NaN: v's NaN is kept)
    const __m256 v = _mm256_min_ps(last, _mm256_max_ps(half, _mm256_fmadd_ps(t, steps, half)));
    const __m256 whole = _mm256_floor_ps(v), rest = _mm256_sub_ps(v, whole);
    const __m256 sure = _mm256_and_ps(
        _mm256_and_ps(_mm256_cmp_ps(rest, near, _CMP_GT_OQ), _mm256_cmp_ps(rest, far, _CMP_LT_OQ)),
        _mm256_cmp_ps(_mm256_fmadd_ps(t, f_dr, f_r0), above, _CMP_GT_OQ));
    const __m256i index = _mm256_cvttps_epi32(whole);
    laid = _mm_packus_epi32(_mm256_castsi256_si128(index), _mm256_extracti128_si256(index, 1));
    return _mm256_movemask_ps(sure);
  };
  // The halves the floats can't tell are worked out again the exact way after each stretch (kept
  // out of the loop, whose registers the exact way would crowd). A last group of fewer than eight
  // pixels is worked out whole aside, and its own indices copied.
  constexpr std::int64_t kStretch = 256;
  const double first = static_cast<double>(x0) + 0.5;
  __m256d fa = _mm256_setr_pd(first, first + 1, first + 2, first + 3);
  const __m256d four = _mm256_set1_pd(4), eight_on = _mm256_set1_pd(8);
  std::uint16_t last_group[8];
  for (std::int64_t x = x0; x < x1;) {
    struct Unsure {
      std::uint16_t* to;
      double centre;
    };
    Unsure unsure[kStretch / 4];
    int unsure_count = 0;
    const std::int64_t end = std::min(x1, x + kStretch);
    for (; x < end; x += 8, fa = _mm256_add_pd(fa, eight_on)) {
      __m128i laid;
      // (the lanes past x1 of a last group count as sure)
      const int sure = eight(fa, _mm256_add_pd(fa, four), laid) | (x + 8 <= x1 ? 0 : 0xff << (x1 - x));
      std::uint16_t* to = x + 8 <= x1 ? indices + (x - x0) : last_group;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to), laid);
      const double centre = static_cast<double>(x) + 0.5;
      if ((sure & 0x0f) != 0x0f) unsure[unsure_count++] = {to, centre};
      if ((sure & 0xf0) != 0xf0) unsure[unsure_count++] = {to + 4, centre + 4};
    }
    for (int i = 0; i < unsure_count; ++i)
      _mm_storel_epi64(reinterpret_cast<__m128i*>(unsure[i].to),
                       _mm_packus_epi32(exact_indices(unsure[i].centre), _mm_setzero_si128()));
  }
  if (const std::int64_t whole_groups = (x1 - x0) / 8 * 8; x0 + whole_groups < x1)
    std::memcpy(indices + whole_groups, last_group, static_cast<std::size_t>(x1 - x0 - whole_groups) * 2);
}

KESTRUNE_AVX2 void over_whole_avx2(std::uint8_t* px, const std::uint16_t* indices, std::int64_t count,
                                   const GradientTable& table, bool opaque, ExactLay exact) {
  const auto& colours = table.float_colours;
  const auto& shares = table.float_shares;
  const __m256 sure = _mm256_set1_ps(0.5f - 1.0f / 8192), sign = _mm256_set1_ps(-0.0f);
  const __m256i alpha = _mm256_set1_epi32(opaque ? static_cast<int>(0xff000000u) : 0);
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  std::int64_t i = 0;
  // Whether an entry is clear (its share 1, its colour 0): s + d · f is d then.
  const auto leaves = [&](std::uint16_t index) KESTRUNE_AVX2_LAMBDA {
    const __m128 colour = _mm_loadu_ps(colours[index]);
    return shares[index] == 1.0f && _mm_movemask_ps(_mm_cmpeq_ps(colour, _mm_setzero_ps())) == 0xf;
  };
  // Two pixels as eight floats: s + d · f, rounded, and how far each is from its rounding.
  const auto two_off = [&](const std::uint16_t* at, const std::uint8_t* d, __m256i& rounded) KESTRUNE_AVX2_LAMBDA {
    const __m256 s = _mm256_set_m128(_mm_loadu_ps(colours[at[1]]), _mm_loadu_ps(colours[at[0]]));
    const __m256 f = _mm256_set_m128(_mm_broadcast_ss(&shares[at[1]]), _mm_broadcast_ss(&shares[at[0]]));
    std::uint64_t word;
    std::memcpy(&word, d, 8);
    const __m256 under = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(word))));
    const __m256 v = _mm256_fmadd_ps(under, f, s);
    rounded = _mm256_cvtps_epi32(v);
    return _mm256_andnot_ps(sign, _mm256_sub_ps(v, _mm256_cvtepi32_ps(rounded)));
  };
  // The same, and whether each is surely the double's.
  const auto two = [&](const std::uint16_t* at, const std::uint8_t* d, __m256i& rounded) KESTRUNE_AVX2_LAMBDA {
    return _mm256_movemask_ps(_mm256_cmp_ps(two_off(at, d, rounded), sure, _CMP_LT_OQ)) == 0xff;
  };
  // Four pixels from at on: skipped where they are one clear entry, in floats where every one is
  // sure, else each by `exact`.
  const auto four = [&](const std::uint16_t* at, std::uint8_t* to) KESTRUNE_AVX2_LAMBDA {
    std::uint64_t indices4;
    std::memcpy(&indices4, at, 8);
    // kNoIndex has its top bit set; no index of the table does.
    if ((indices4 & 0x8000800080008000ull) == 0) {
      // four pixels of one entry that leaves them (clear: a radial gradient's inside)
      if (indices4 == at[0] * 0x0001000100010001ull && leaves(at[0])) return;
      __m256i a, b;
      const bool first = two(at, to, a);
      if (two(at + 2, to + 8, b) && first) {
        // a: pixels 0, 1; b: pixels 2, 3 (a lane each); packed a 128-bit lane at a time
        const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(a, b), _mm256_setzero_si256());
        const __m256i laid = _mm256_or_si256(_mm256_permutevar8x32_epi32(bytes, order), alpha);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm256_castsi256_si128(laid));
        return;
      }
    }
    for (int k = 0; k < 4; ++k)
      if (at[k] != kNoIndex) exact(to + k * 4, table, at[k], opaque);
  };
  // Eight at a time where none is kNoIndex and they are not all one clear entry, written where
  // every one is sure (a clear entry's pixels come out as they were); four at a time elsewhere.
  for (; i + 8 <= count; i += 8) {
    const std::uint16_t* at = indices + i;
    std::uint8_t* to = px + i * 4;
    const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const bool one_entry = _mm_movemask_epi8(_mm_cmpeq_epi16(eight, _mm_set1_epi16(static_cast<short>(at[0])))) == 0xffff;
    if (_mm_movemask_epi8(_mm_srai_epi16(eight, 15)) == 0 && !(one_entry && leaves(at[0]))) {
      __m256i a, b, c, d;
      const __m256 sure_ab = _mm256_and_ps(_mm256_cmp_ps(two_off(at, to, a), sure, _CMP_LT_OQ),
                                           _mm256_cmp_ps(two_off(at + 2, to + 8, b), sure, _CMP_LT_OQ));
      const __m256 sure_cd = _mm256_and_ps(_mm256_cmp_ps(two_off(at + 4, to + 16, c), sure, _CMP_LT_OQ),
                                           _mm256_cmp_ps(two_off(at + 6, to + 24, d), sure, _CMP_LT_OQ));
      if (_mm256_movemask_ps(_mm256_and_ps(sure_ab, sure_cd)) == 0xff) {
        // a: pixels 0, 1; b: 2, 3; c: 4, 5; d: 6, 7 (a lane each); packed a 128-bit lane at a time
        const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(a, b), _mm256_packs_epi32(c, d));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to),
                            _mm256_or_si256(_mm256_permutevar8x32_epi32(bytes, order), alpha));
        continue;
      }
    }
    four(at, to);
    four(at + 4, to + 16);
  }
  for (; i + 4 <= count; i += 4) four(indices + i, px + i * 4);
  for (; i < count; ++i)
    if (indices[i] != kNoIndex) exact(px + i * 4, table, indices[i], opaque);
}

namespace {

// Whole numbers kept within lo … hi as the scalar limit() keeps them, as 32-bit lanes: max gives lo
// where v is NaN or not above it, min gives hi where v is not below it.
KESTRUNE_AVX2 inline __m128i limited(__m256d v, __m256d lo, __m256d hi) {
  return _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(v, lo), hi));
}

// A stored pixel's four bytes as doubles.
KESTRUNE_AVX2 inline __m256d pixel_doubles(const std::uint8_t* p) {
  std::int32_t word;
  std::memcpy(&word, p, 4);
  return _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(word)));
}

// The sample times k laid over the pixel at px by source-over as the scalar lay_sample lays it:
// s k + px f with f = 1 - s.a k / 255, nothing where f is 1.
KESTRUNE_AVX2 inline void over_sample(std::uint8_t* px, __m256d sample, __m256d k, bool opaque) {
  const __m256d s = _mm256_mul_pd(sample, k);
  const double f = 1 - _mm256_cvtsd_f64(_mm256_permute4x64_pd(s, 0xff)) / 255;
  if (f == 1) return;
  const __m128i v = _mm256_cvtpd_epi32(_mm256_add_pd(s, _mm256_mul_pd(pixel_doubles(px), _mm256_set1_pd(f))));
  const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(v, v), v);
  const auto word = static_cast<std::uint32_t>(_mm_cvtsi128_si32(bytes));
  std::memcpy(px, &word, 4);
  if (opaque) px[3] = 255;
}

// 0 + p00 w00 + p10 w10 + p01 w01 + p11 w11 over four stored pixels' bytes, added in that order as
// the scalar sampler adds them. The 0 is left out: adding it changes no sum but -0 to +0, and a
// channel of -0 makes the byte +0 makes, an alpha of -0 the share 1 that +0 makes.
KESTRUNE_AVX2 inline __m256d bilinear_doubles(const std::uint8_t* p00, const std::uint8_t* p10, const std::uint8_t* p01,
                                              const std::uint8_t* p11, double w00, double w10, double w01, double w11) {
  __m256d sample = _mm256_mul_pd(pixel_doubles(p00), _mm256_set1_pd(w00));
  sample = _mm256_add_pd(sample, _mm256_mul_pd(pixel_doubles(p10), _mm256_set1_pd(w10)));
  sample = _mm256_add_pd(sample, _mm256_mul_pd(pixel_doubles(p01), _mm256_set1_pd(w01)));
  return _mm256_add_pd(sample, _mm256_mul_pd(pixel_doubles(p11), _mm256_set1_pd(w11)));
}

}  // namespace

KESTRUNE_AVX2 std::int64_t lay_smooth_row_avx2(std::uint8_t* px, std::int64_t count, const SmoothRow& row,
                                              bool opaque, std::int64_t* left) {
  const SmoothColumns& wide = *row.wide;
  std::int64_t lefts = 0;
  // Only a row with finite shares is blended in floats, and in it only the columns the call found
  // covered whole, whose pixels are covered as much as the row: each is laid at the row's share of
  // the alpha, (c0 >= 1 ? 1 : c0) · alpha with c0 = 1 · row_cover, as the scalar code lays it.
  const bool blended = row.row_cover > 0 && std::isfinite(row.row.t) && std::isfinite(row.row.rest);
  const double laid_at = (row.row_cover >= 1 ? 1 : row.row_cover) * row.alpha;
  const std::int64_t from = blended ? std::min(wide.from, count) : count;
  const std::int64_t to = blended ? std::max(from, std::min(wide.to, count)) : count;
  // The floats' error, in units of u = 2^-24 (each rounding, and each share rounded to a float,
  // strays by at most u relatively), every channel at most 255 and rest + t = 1 for the row and
  // the column: the blended row's v = fma(p_u, rest, p_l · t) strays from the exact blend by at most
  // 3 · 255u (the two shares, the product, the sum); the sample fma(v_a, rest, v_b · t) by 6 · 255u
  // more than that (v's own, the shares, the product, the sum); times the alpha 8 · 255u; the
  // pixel's share f = 1 - a / 255 by 10u, so d · f by 10 · 255u; and d f + s, rounded once, by
  // 19 · 255u < 2^-11 in all. The doubles stray by some 2^-44. So a float result farther than
  // 2^-10 from halfway between two integers rounds as the double one does.
  const __m256 sure = _mm256_set1_ps(0.5f - 1.0f / 1024), sign = _mm256_set1_ps(-0.0f);
  const __m256 faint = _mm256_set1_ps(1.0f / 256), one = _mm256_set1_ps(1), inverse = _mm256_set1_ps(1.0f / 255);
  const __m256 alpha_f = _mm256_set1_ps(static_cast<float>(laid_at));
  const __m256i alpha_set = _mm256_set1_epi32(opaque ? static_cast<int>(0xff000000u) : 0);
  const __m256 rt = _mm256_set1_ps(static_cast<float>(row.row.t)), rr = _mm256_set1_ps(static_cast<float>(row.row.rest));
  const bool row_whole = row.row.t == 0;
  // The double blend of pixel i, covered as the row and blended from four source pixels: the
  // weights' products and the sum 0 + p00 w00 + p10 w10 + p01 w01 + p11 w11 in the scalar code's
  // order.
  const __m256d alpha = _mm256_set1_pd(laid_at);
  const auto exact = [&](std::int64_t i) KESTRUNE_AVX2_LAMBDA {
    const PictureAxis& c = row.columns[i];
    const double w00 = c.rest * row.row.rest, w10 = c.t * row.row.rest, w01 = c.rest * row.row.t, w11 = c.t * row.row.t;
    over_sample(px + i * 4,
                bilinear_doubles(row.upper + c.a * 4, row.upper + c.b * 4, row.lower + c.a * 4, row.lower + c.b * 4, w00,
                                 w10, w01, w11),
                alpha, opaque);
  };
  // A pixel the floats don't take (partly covered, or past the pairs): blended in doubles as the
  // scalar code blends it, at its coverage; one that takes its nearest source pixel or whose
  // shares are not finite is left.
  const auto edge = [&](std::int64_t i) KESTRUNE_AVX2_LAMBDA {
    const PictureAxis& c = row.columns[i];
    const double c0 = c.cover * row.row_cover;
    if (!(c0 > 0)) return;
    if ((c.t == 0 && row.row.t == 0) || !std::isfinite(c.t) || !std::isfinite(c.rest) || !std::isfinite(row.row.t) ||
        !std::isfinite(row.row.rest)) {
      left[lefts++] = i;
      return;
    }
    const double w00 = c.rest * row.row.rest, w10 = c.t * row.row.rest, w01 = c.rest * row.row.t, w11 = c.t * row.row.t;
    over_sample(px + i * 4,
                bilinear_doubles(row.upper + c.a * 4, row.upper + c.b * 4, row.lower + c.a * 4, row.lower + c.b * 4, w00,
                                 w10, w01, w11),
                _mm256_set1_pd((c0 >= 1 ? 1 : c0) * row.alpha), opaque);
  };
  for (std::int64_t k = 0; k < from; ++k) edge(k);
  std::int64_t k = from;
  if (from < to) {
    // two stored pixels' bytes as eight floats
    const auto pair = [&](std::uint32_t wi, std::uint32_t wj) KESTRUNE_AVX2_LAMBDA {
      return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(
          _mm_cvtsi64_si128(static_cast<long long>(wi | (static_cast<std::uint64_t>(wj) << 32)))));
    };
    // The two source rows blended by the row's shares, upper · rest + lower · t, once for each
    // used column, and whether every pixel read is opaque.
    float* rows_blended = row.blended;
    const std::int32_t* used = wide.used;
    std::uint32_t alphas = 0xffffffffu;
    std::int64_t i = 0;
    for (; i + 2 <= wide.used_count; i += 2) {
      std::uint32_t u0, u1, l0, l1;
      std::memcpy(&u0, row.upper + std::int64_t{used[i]} * 4, 4);
      std::memcpy(&u1, row.upper + std::int64_t{used[i + 1]} * 4, 4);
      std::memcpy(&l0, row.lower + std::int64_t{used[i]} * 4, 4);
      std::memcpy(&l1, row.lower + std::int64_t{used[i + 1]} * 4, 4);
      alphas &= u0 & u1 & l0 & l1;
      _mm256_storeu_ps(rows_blended + i * 4, _mm256_fmadd_ps(pair(u0, u1), rr, _mm256_mul_ps(pair(l0, l1), rt)));
    }
    if (i < wide.used_count) {
      std::uint32_t u0, l0;
      std::memcpy(&u0, row.upper + std::int64_t{used[i]} * 4, 4);
      std::memcpy(&l0, row.lower + std::int64_t{used[i]} * 4, 4);
      alphas &= u0 & l0;
      const __m256 one_column = _mm256_fmadd_ps(pair(u0, 0), rr, _mm256_mul_ps(pair(l0, 0), rt));
      _mm_storeu_ps(rows_blended + i * 4, _mm256_castps256_ps128(one_column));
    }
    // Every sample opaque and laid whole: source-over gives the sample, as s + d · f does in
    // doubles, where f = 1 - s.a / 255 is within a few ulps of 0 and d · f far below the margin.
    const bool hides = (alphas >> 24) == 0xff && laid_at == 1;
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    const __m256 zero = _mm256_setzero_ps(), every = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
    // blended columns p and q, a 128-bit lane each
    const auto columns = [&](std::int32_t p, std::int32_t q) KESTRUNE_AVX2_LAMBDA {
      const __m256 first = _mm256_castps128_ps256(_mm_loadu_ps(rows_blended + p));
      return _mm256_insertf128_ps(first, _mm_loadu_ps(rows_blended + q), 1);
    };
    // (held apart from `wide`, which the pixels' stores could change as far as the compiler knows)
    const float* shares_t = wide.t;
    const float* shares_rest = wide.rest;
    const std::int32_t* columns_a = wide.at_a;
    const std::int32_t* columns_b = wide.at_b;
    const bool times_alpha = laid_at != 1;
    // Four pixels at a time, two to a vector: each sample v_a · rest + v_b · t, times the alpha,
    // laid over its pixel. A sample whose alpha is 0 in floats leaves the pixel: its every term is
    // below the least float, so the double alpha / 255 is far below 2^-53 and f is 1 there too.
    for (; k + 4 <= to; k += 4) {
      const __m256 ct01 = _mm256_loadu_ps(shares_t + k * 4), ct23 = _mm256_loadu_ps(shares_t + k * 4 + 8);
      if (row_whole && _mm256_movemask_ps(_mm256_or_ps(_mm256_cmp_ps(ct01, zero, _CMP_EQ_OQ),
                                                       _mm256_cmp_ps(ct23, zero, _CMP_EQ_OQ))) != 0) {
        for (int j = 0; j < 4; ++j) left[lefts++] = k + j;
        continue;
      }
      const std::int32_t* at_a = columns_a + k;
      const std::int32_t* at_b = columns_b + k;
      const __m256 cr01 = _mm256_loadu_ps(shares_rest + k * 4), cr23 = _mm256_loadu_ps(shares_rest + k * 4 + 8);
      __m256 s01 = _mm256_fmadd_ps(columns(at_a[0], at_a[1]), cr01, _mm256_mul_ps(columns(at_b[0], at_b[1]), ct01));
      __m256 s23 = _mm256_fmadd_ps(columns(at_a[2], at_a[3]), cr23, _mm256_mul_ps(columns(at_b[2], at_b[3]), ct23));
      std::uint8_t* to_px = px + k * 4;
      __m256 v01 = s01, v23 = s23, sure_alpha = every;
      if (!hides) {
        if (times_alpha) {
          s01 = _mm256_mul_ps(s01, alpha_f);
          s23 = _mm256_mul_ps(s23, alpha_f);
        }
        const __m256 a01 = _mm256_permute_ps(s01, 0xff), a23 = _mm256_permute_ps(s23, 0xff);
        const __m256 clear01 = _mm256_cmp_ps(a01, zero, _CMP_EQ_OQ), clear23 = _mm256_cmp_ps(a23, zero, _CMP_EQ_OQ);
        if (_mm256_movemask_ps(_mm256_and_ps(clear01, clear23)) == 0xff) continue;
        const __m128i under = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to_px));
        const __m256 d01 = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(under));
        const __m256 d23 = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_unpackhi_epi64(under, under)));
        v01 = _mm256_blendv_ps(_mm256_fmadd_ps(d01, _mm256_fnmadd_ps(a01, inverse, one), s01), d01, clear01);
        v23 = _mm256_blendv_ps(_mm256_fmadd_ps(d23, _mm256_fnmadd_ps(a23, inverse, one), s23), d23, clear23);
        // (an alpha of 0 is sure, one below 1/256 is not)
        sure_alpha = _mm256_and_ps(_mm256_or_ps(_mm256_cmp_ps(a01, faint, _CMP_GE_OQ), clear01),
                                   _mm256_or_ps(_mm256_cmp_ps(a23, faint, _CMP_GE_OQ), clear23));
      }
      const __m256i r01 = _mm256_cvtps_epi32(v01), r23 = _mm256_cvtps_epi32(v23);
      const __m256 off01 = _mm256_andnot_ps(sign, _mm256_sub_ps(v01, _mm256_cvtepi32_ps(r01)));
      const __m256 off23 = _mm256_andnot_ps(sign, _mm256_sub_ps(v23, _mm256_cvtepi32_ps(r23)));
      // r01: pixels 0, 1; r23: pixels 2, 3 (a lane each); packed a 128-bit lane at a time
      const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(r01, r23), _mm256_setzero_si256());
      const __m128i laid =
          _mm256_castsi256_si128(_mm256_or_si256(_mm256_permutevar8x32_epi32(bytes, order), alpha_set));
      const __m256 both_sure = _mm256_and_ps(_mm256_cmp_ps(off01, sure, _CMP_LT_OQ), _mm256_cmp_ps(off23, sure, _CMP_LT_OQ));
      const __m256 all_sure = _mm256_and_ps(both_sure, sure_alpha);
      if (_mm256_movemask_ps(all_sure) == 0xff) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to_px), laid);
        continue;
      }
      // (each lane of the alphas' test holds for the pixels of both vectors at once: the pixels
      // are told apart again here, on the few groups that need it)
      const auto alpha_sure = [&](__m256 two) KESTRUNE_AVX2_LAMBDA {
        const __m256 a = _mm256_permute_ps(two, 0xff);
        return hides ? every : _mm256_or_ps(_mm256_cmp_ps(a, faint, _CMP_GE_OQ), _mm256_cmp_ps(a, zero, _CMP_EQ_OQ));
      };
      const int good01 = _mm256_movemask_ps(_mm256_and_ps(_mm256_cmp_ps(off01, sure, _CMP_LT_OQ), alpha_sure(s01)));
      const int good23 = _mm256_movemask_ps(_mm256_and_ps(_mm256_cmp_ps(off23, sure, _CMP_LT_OQ), alpha_sure(s23)));
      // each pixel's four lanes: taken whole, or the pixel blended in doubles
      alignas(16) std::uint32_t words[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(words), laid);
      const unsigned good = static_cast<unsigned>(good01 | (good23 << 8));
      for (int j = 0; j < 4; ++j) {
        if (((good >> (4 * j)) & 0xfu) == 0xfu) std::memcpy(to_px + j * 4, &words[j], 4);
        else exact(k + j);
      }
    }
  }
  for (; k < count; ++k) edge(k);
  return lefts;
}

namespace {

// Four pixels' samples s (already times the alpha) laid as s + d f over the four pixels under them,
// f each pixel's share (a lane of `shares`), rounded to nearest as the store rounds (ties to even;
// below 0 and NaN as 0, above 255 as 255): the words of the four pixels made.
KESTRUNE_AVX2 inline __m128i blended4(const __m256d s[4], __m128i under, __m256d shares) {
  const auto one = [&](__m256d sample, __m128i d, __m256d f) KESTRUNE_AVX2_LAMBDA {
    const __m256d below = _mm256_mul_pd(_mm256_cvtepi32_pd(_mm_cvtepu8_epi32(d)), f);
    return _mm256_cvtpd_epi32(_mm256_add_pd(sample, below));
  };
  const __m128i p0 = one(s[0], under, _mm256_permute4x64_pd(shares, 0x00));
  const __m128i p1 = one(s[1], _mm_srli_si128(under, 4), _mm256_permute4x64_pd(shares, 0x55));
  const __m128i p2 = one(s[2], _mm_srli_si128(under, 8), _mm256_permute4x64_pd(shares, 0xaa));
  const __m128i p3 = one(s[3], _mm_srli_si128(under, 12), _mm256_permute4x64_pd(shares, 0xff));
  return _mm_packus_epi16(_mm_packs_epi32(p0, p1), _mm_packs_epi32(p2, p3));
}

// The alphas of four samples, one a lane.
KESTRUNE_AVX2 inline __m256d alphas_of(const __m256d s[4]) {
  return _mm256_permute2f128_pd(_mm256_unpackhi_pd(s[0], s[1]), _mm256_unpackhi_pd(s[2], s[3]), 0x31);
}

// Four samples s (already times the alpha) laid by source-over as over_sample lays each: the pixels
// whose share f = 1 - s.a / 255 is 1 are left as they were.
KESTRUNE_AVX2 inline void over_samples4(std::uint8_t* px, const __m256d s[4], __m128i alpha_set) {
  const __m256d one = _mm256_set1_pd(1);
  const __m256d shares = _mm256_sub_pd(one, _mm256_div_pd(alphas_of(s), _mm256_set1_pd(255)));
  const __m256d unchanged = _mm256_cmp_pd(shares, one, _CMP_EQ_OQ);
  if (_mm256_movemask_pd(unchanged) == 0xf) return;
  auto* to = reinterpret_cast<__m128i*>(px);
  const __m128i under = _mm_loadu_si128(to);
  const __m128i laid = _mm_or_si128(blended4(s, under, shares), alpha_set);
  _mm_storeu_si128(to, _mm_blendv_epi8(laid, under, narrow(unchanged)));
}

}  // namespace

KESTRUNE_AVX2 std::int64_t lay_nearest_row_avx2(std::uint8_t* px, std::int64_t count, const NearestRow& row,
                                               bool opaque, std::int64_t* left) {
  const __m256d k = _mm256_set1_pd(row.alpha);
  const __m128i alpha_set = _mm_set1_epi32(opaque ? static_cast<int>(0xff000000u) : 0);
  // At an alpha of 1 the sample is the stored pixel, laid by whole numbers as over_stored lays it
  // (the doubles' bytes: see over.h).
  const bool whole_alpha = row.alpha == 1;
  std::int64_t lefts = 0;
  std::int64_t k0 = 0;
  for (; k0 + 4 <= count; k0 += 4) {
    const PictureAxis* c = row.columns + k0;
    if (!(c[0].cover * row.row_cover >= 1 && c[1].cover * row.row_cover >= 1 && c[2].cover * row.row_cover >= 1 &&
          c[3].cover * row.row_cover >= 1)) {
      for (int i = 0; i < 4; ++i) left[lefts++] = k0 + i;
      continue;
    }
    if (whole_alpha) {
      std::int32_t w[4];
      for (int i = 0; i < 4; ++i) std::memcpy(&w[i], row.from + c[i].nearest * 4, 4);
      over_stored4_at(px + k0 * 4, _mm_set_epi32(w[3], w[2], w[1], w[0]), alpha_set);
      continue;
    }
    __m256d s[4];
    for (int i = 0; i < 4; ++i) s[i] = _mm256_mul_pd(pixel_doubles(row.from + c[i].nearest * 4), k);
    over_samples4(px + k0 * 4, s, alpha_set);
  }
  for (; k0 < count; ++k0) left[lefts++] = k0;
  return lefts;
}

KESTRUNE_AVX2 void over_indices_avx2(std::uint8_t* px, const std::uint16_t* indices, std::int64_t count,
                                     const double* table, double k, bool opaque) {
  const __m256d kk = _mm256_set1_pd(k), zero = _mm256_setzero_pd();
  const __m128i alpha_set = _mm_set1_epi32(opaque ? static_cast<int>(0xff000000u) : 0);
  // (a clear sample leaves its pixel, as a kNoIndex pixel is left)
  const auto sample = [&](std::uint16_t index) KESTRUNE_AVX2_LAMBDA {
    return index == kNoIndex ? zero : _mm256_mul_pd(_mm256_loadu_pd(table + index * 4), kk);
  };
  std::int64_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m256d s[4] = {sample(indices[i]), sample(indices[i + 1]), sample(indices[i + 2]), sample(indices[i + 3])};
    over_samples4(px + i * 4, s, alpha_set);
  }
  for (; i < count; ++i)
    if (indices[i] != kNoIndex) over_sample(px + i * 4, _mm256_loadu_pd(table + indices[i] * 4), kk, opaque);
}

namespace {

// Pixel px made the four numbers v as the store keeps numbers (see clamped; every v here is far
// inside a 32-bit integer's range, where converting rounds to nearest, ties to even).
KESTRUNE_AVX2 inline void store_clamped(std::uint8_t* px, __m256d v, bool opaque) {
  const __m128i whole = _mm256_cvtpd_epi32(v);
  const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(whole, whole), whole);
  const auto word = static_cast<std::uint32_t>(_mm_cvtsi128_si32(bytes));
  std::memcpy(px, &word, 4);
  if (opaque) px[3] = 255;
}

// Each pixel's table entry times k laid by `made`, which gives the pixel's four new numbers from
// the sample and the pixel as composite() works them out.
template <class Made>
KESTRUNE_AVX2 inline void composite_each(std::uint8_t* px, const std::uint16_t* indices, std::int64_t count,
                                         const double* table, double k, bool opaque, Made made) {
  const __m256d kk = _mm256_set1_pd(k), zero = _mm256_setzero_pd();
  for (std::int64_t i = 0; i < count; ++i) {
    const std::uint16_t index = indices[i];
    const __m256d s = index == kNoIndex ? zero : _mm256_mul_pd(_mm256_loadu_pd(table + index * 4), kk);
    store_clamped(px + i * 4, made(s, px + i * 4), opaque);
  }
}

}  // namespace

// Four pixels at a time where none is kNoIndex (nothing is added: the pixel stays) and no channel
// is near a half; the others as composite() adds them.
KESTRUNE_AVX2 void add_indices_avx2(std::uint8_t* px, const std::uint16_t* indices, std::int64_t count,
                                    const GradientTable& table, bool opaque) {
  const std::uint32_t* words = table.hiding_words;
  const std::uint8_t* near = table.near_halves;
  const std::uint32_t set = opaque ? 0xff000000u : 0;
  const __m128i alpha_set = _mm_set1_epi32(static_cast<int>(set));
  const auto one = [&](std::int64_t i) KESTRUNE_AVX2_LAMBDA {
    const std::uint16_t index = indices[i];
    if (index == kNoIndex) return;
    if (near[index] != 0) {
      store_clamped(px + i * 4, _mm256_add_pd(pixel_doubles(px + i * 4), _mm256_loadu_pd(table.colours[index])), opaque);
      return;
    }
    std::uint32_t under;
    std::memcpy(&under, px + i * 4, 4);
    const __m128i sum =
        _mm_adds_epu8(_mm_cvtsi32_si128(static_cast<int>(words[index])), _mm_cvtsi32_si128(static_cast<int>(under)));
    const std::uint32_t word = static_cast<std::uint32_t>(_mm_cvtsi128_si32(sum)) | set;
    std::memcpy(px + i * 4, &word, 4);
  };
  std::int64_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const std::uint16_t* at = indices + i;
    std::uint64_t four;
    std::memcpy(&four, at, 8);
    // (kNoIndex has its top bit set; no index of the table does)
    if ((four & 0x8000800080008000ull) == 0 && (near[at[0]] | near[at[1]] | near[at[2]] | near[at[3]]) == 0) {
      const __m128i adding = _mm_setr_epi32(static_cast<int>(words[at[0]]), static_cast<int>(words[at[1]]),
                                            static_cast<int>(words[at[2]]), static_cast<int>(words[at[3]]));
      std::uint8_t* to = px + i * 4;
      const __m128i sum = _mm_adds_epu8(adding, _mm_loadu_si128(reinterpret_cast<const __m128i*>(to)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_or_si128(sum, alpha_set));
      continue;
    }
    for (int j = 0; j < 4; ++j) one(i + j);
  }
  for (; i < count; ++i) one(i);
}

KESTRUNE_AVX2 void composite_indices_avx2(std::uint8_t* px, const std::uint16_t* indices, std::int64_t count,
                                          const double* table, double k, std::uint8_t op, bool opaque) {
  const __m256d one = _mm256_set1_pd(1), byte = _mm256_set1_pd(255);
  switch (op) {
    case 1:  // in: s · (d.a / 255)
      composite_each(px, indices, count, table, k, opaque, [&](__m256d s, const std::uint8_t* d) KESTRUNE_AVX2_LAMBDA {
        return _mm256_mul_pd(s, _mm256_set1_pd(d[3] / 255.0));
      });
      return;
    case 2:  // copy: s
      composite_each(px, indices, count, table, k, opaque,
                     [&](__m256d s, const std::uint8_t*) KESTRUNE_AVX2_LAMBDA { return s; });
      return;
    case 3:  // lighter: d + s
      composite_each(px, indices, count, table, k, opaque, [&](__m256d s, const std::uint8_t* d) KESTRUNE_AVX2_LAMBDA {
        return _mm256_add_pd(pixel_doubles(d), s);
      });
      return;
    case 4:  // out: d · (1 - s.a / 255)
      composite_each(px, indices, count, table, k, opaque, [&](__m256d s, const std::uint8_t* d) KESTRUNE_AVX2_LAMBDA {
        const __m256d share = _mm256_sub_pd(one, _mm256_div_pd(_mm256_permute4x64_pd(s, 0xff), byte));
        return _mm256_mul_pd(pixel_doubles(d), share);
      });
      return;
    default:
      return;
  }
}

KESTRUNE_AVX2 void lay_turned_row_avx2(std::uint8_t* px, std::int64_t from, std::int64_t to, double down_x,
                                      double down_y, const TurnedPicture& pic, double alpha, bool opaque) {
  const __m256d across_down = _mm256_set1_pd(down_x), along_down = _mm256_set1_pd(down_y);
  const __m256d e = _mm256_set1_pd(pic.e), f = _mm256_set1_pd(pic.f);
  const __m256d left = _mm256_set1_pd(pic.left), right = _mm256_set1_pd(pic.right);
  const __m256d top = _mm256_set1_pd(pic.top), bottom = _mm256_set1_pd(pic.bottom);
  const __m256d sx = _mm256_set1_pd(pic.sx), sy = _mm256_set1_pd(pic.sy);
  const __m256d kx = _mm256_set1_pd(pic.kx), ky = _mm256_set1_pd(pic.ky);
  const __m256d half = _mm256_set1_pd(0.5), one = _mm256_set1_pd(1), zero = _mm256_setzero_pd();
  const __m256d lox = _mm256_set1_pd(static_cast<double>(pic.lox)), hix = _mm256_set1_pd(static_cast<double>(pic.hix));
  const __m256d loy = _mm256_set1_pd(static_cast<double>(pic.loy)), hiy = _mm256_set1_pd(static_cast<double>(pic.hiy));
  const __m256d last_x = _mm256_set1_pd(static_cast<double>(pic.width - 1));
  const __m256d last_y = _mm256_set1_pd(static_cast<double>(pic.height - 1));
  const __m256d k = _mm256_set1_pd(alpha);
  const bool whole = alpha == 1;  // (a sample times 1 is itself)
  const __m128i alpha_set = _mm_set1_epi32(opaque ? static_cast<int>(0xff000000u) : 0);
  const __m128i width = _mm_set1_epi32(static_cast<int>(pic.width));
  // for laying in floats
  const __m256 alpha_f = _mm256_set1_ps(static_cast<float>(alpha)), f_zero = _mm256_setzero_ps();
  const __m256 f_one = _mm256_set1_ps(1), inverse_255 = _mm256_set1_ps(1.0f / 255), f_sign = _mm256_set1_ps(-0.0f);
  const __m256 f_sure = _mm256_set1_ps(0.5f - 1.0f / 1024), f_faint = _mm256_set1_ps(1.0f / 256);
  const __m256i f_order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  const __m256i f_alpha_set = _mm256_set1_epi32(opaque ? static_cast<int>(0xff000000u) : 0);
  // a source pixel by its index, y width + x (below 2^31)
  const auto at = [&](std::uint32_t i) { return pic.source + static_cast<std::size_t>(i) * 4; };
  for (std::int64_t c = from; c < to; c += 4) {
    // (the lanes past `to` read the columns' padding and are not laid)
    const __m256d ux = _mm256_add_pd(_mm256_add_pd(_mm256_loadu_pd(pic.across_x + c), across_down), e);
    const __m256d uy = _mm256_add_pd(_mm256_add_pd(_mm256_loadu_pd(pic.across_y + c), along_down), f);
    const __m256d inside =
        _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(ux, left, _CMP_GE_OQ), _mm256_cmp_pd(ux, right, _CMP_LT_OQ)),
                      _mm256_and_pd(_mm256_cmp_pd(uy, top, _CMP_GE_OQ), _mm256_cmp_pd(uy, bottom, _CMP_LT_OQ)));
    const unsigned lanes = to - c >= 4 ? 0xfu : (1u << (to - c)) - 1;
    const unsigned drawn = static_cast<unsigned>(_mm256_movemask_pd(inside)) & lanes;
    if (drawn == 0) continue;
    const __m256d fx = _mm256_add_pd(sx, _mm256_mul_pd(_mm256_sub_pd(ux, left), kx));
    const __m256d fy = _mm256_add_pd(sy, _mm256_mul_pd(_mm256_sub_pd(uy, top), ky));
    alignas(32) std::uint32_t near[4], i00[4], i10[4], i01[4], i11[4];  // source pixels' indices
    alignas(32) double w00[4], w10[4], w01[4], w11[4];
    unsigned blends = 0;
    if (pic.smooth) {
      const __m256d gx = _mm256_sub_pd(fx, half), gy = _mm256_sub_pd(fy, half);
      const __m256d fx0 = _mm256_floor_pd(gx), fy0 = _mm256_floor_pd(gy);
      const __m256d tx = _mm256_sub_pd(gx, fx0), ty = _mm256_sub_pd(gy, fy0);
      blends = static_cast<unsigned>(_mm256_movemask_pd(
          _mm256_or_pd(_mm256_cmp_pd(tx, zero, _CMP_NEQ_UQ), _mm256_cmp_pd(ty, zero, _CMP_NEQ_UQ))));
      const __m128i xa = limited(fx0, lox, hix), xb = limited(_mm256_add_pd(fx0, one), lox, hix);
      const __m128i ra = _mm_mullo_epi32(limited(fy0, loy, hiy), width);
      const __m128i rb = _mm_mullo_epi32(limited(_mm256_add_pd(fy0, one), loy, hiy), width);
      _mm_store_si128(reinterpret_cast<__m128i*>(i00), _mm_add_epi32(ra, xa));
      _mm_store_si128(reinterpret_cast<__m128i*>(i10), _mm_add_epi32(ra, xb));
      _mm_store_si128(reinterpret_cast<__m128i*>(i01), _mm_add_epi32(rb, xa));
      _mm_store_si128(reinterpret_cast<__m128i*>(i11), _mm_add_epi32(rb, xb));
      const __m256d rx = _mm256_sub_pd(one, tx), ry = _mm256_sub_pd(one, ty);
      _mm256_store_pd(w00, _mm256_mul_pd(rx, ry));
      _mm256_store_pd(w10, _mm256_mul_pd(tx, ry));
      _mm256_store_pd(w01, _mm256_mul_pd(rx, ty));
      _mm256_store_pd(w11, _mm256_mul_pd(tx, ty));
    }
    if ((drawn & ~blends) != 0) {
      _mm_store_si128(reinterpret_cast<__m128i*>(near),
                      _mm_add_epi32(_mm_mullo_epi32(limited(_mm256_floor_pd(fy), zero, last_y), width),
                                    limited(_mm256_floor_pd(fx), zero, last_x)));
    }
    const auto sample_of = [&](int i) KESTRUNE_AVX2_LAMBDA {
      return (blends >> i) & 1 ? bilinear_doubles(at(i00[i]), at(i10[i]), at(i01[i]), at(i11[i]), w00[i], w10[i],
                                                  w01[i], w11[i])
                               : pixel_doubles(at(near[i]));
    };
    // Four smoothed pixels sampled and laid in floats, as lay_smooth_row_avx2 lays its own (see
    // there for the margin: a sample here strays by at most 5 · 255u, the weights rounded to floats,
    // the products and the sums, below that one's 9); each pixel the floats can't tell, and every
    // one of a group whose samples are all clear, laid in doubles. Gives false where it laid none.
    const auto lay_in_floats = [&](std::int64_t first) KESTRUNE_AVX2_INLINED {
      // two pixels' weights, each four times over
      const auto spread = [&](const double* w, __m256i lanes_of) KESTRUNE_AVX2_INLINED {
        return _mm256_permutevar8x32_ps(_mm256_castps128_ps256(_mm256_cvtpd_ps(_mm256_load_pd(w))), lanes_of);
      };
      // two source pixels' bytes as eight floats
      const auto pair = [&](const std::uint32_t* index, int i) KESTRUNE_AVX2_INLINED {
        std::uint32_t wi, wj;
        std::memcpy(&wi, at(index[i]), 4);
        std::memcpy(&wj, at(index[i + 1]), 4);
        return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(
            _mm_cvtsi64_si128(static_cast<long long>(wi | (static_cast<std::uint64_t>(wj) << 32)))));
      };
      const auto two = [&](int i, __m256i lanes_of) KESTRUNE_AVX2_INLINED {
        __m256 sample = _mm256_mul_ps(pair(i00, i), spread(w00, lanes_of));
        sample = _mm256_fmadd_ps(pair(i10, i), spread(w10, lanes_of), sample);
        sample = _mm256_fmadd_ps(pair(i01, i), spread(w01, lanes_of), sample);
        sample = _mm256_fmadd_ps(pair(i11, i), spread(w11, lanes_of), sample);
        return whole ? sample : _mm256_mul_ps(sample, alpha_f);
      };
      const __m256 s01 = two(0, _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1));
      const __m256 s23 = two(2, _mm256_setr_epi32(2, 2, 2, 2, 3, 3, 3, 3));
      const __m256 a01 = _mm256_permute_ps(s01, 0xff), a23 = _mm256_permute_ps(s23, 0xff);
      const __m256 clear01 = _mm256_cmp_ps(a01, f_zero, _CMP_EQ_OQ), clear23 = _mm256_cmp_ps(a23, f_zero, _CMP_EQ_OQ);
      if (_mm256_movemask_ps(_mm256_and_ps(clear01, clear23)) == 0xff) return false;
      std::uint8_t* four = px + first * 4;
      const __m128i under = _mm_loadu_si128(reinterpret_cast<const __m128i*>(four));
      const __m256 d01 = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(under));
      const __m256 d23 = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_unpackhi_epi64(under, under)));
      const __m256 v01 = _mm256_blendv_ps(_mm256_fmadd_ps(d01, _mm256_fnmadd_ps(a01, inverse_255, f_one), s01), d01, clear01);
      const __m256 v23 = _mm256_blendv_ps(_mm256_fmadd_ps(d23, _mm256_fnmadd_ps(a23, inverse_255, f_one), s23), d23, clear23);
      const __m256i r01 = _mm256_cvtps_epi32(v01), r23 = _mm256_cvtps_epi32(v23);
      // each pixel sure where every channel is clear of halfway, and its alpha 0 or not faint
      const auto sure = [&](__m256 v, __m256i r, __m256 a, __m256 clear) KESTRUNE_AVX2_INLINED {
        const __m256 off = _mm256_andnot_ps(f_sign, _mm256_sub_ps(v, _mm256_cvtepi32_ps(r)));
        return _mm256_movemask_ps(_mm256_and_ps(_mm256_cmp_ps(off, f_sure, _CMP_LT_OQ),
                                                _mm256_or_ps(_mm256_cmp_ps(a, f_faint, _CMP_GE_OQ), clear)));
      };
      const unsigned good = static_cast<unsigned>(sure(v01, r01, a01, clear01) | (sure(v23, r23, a23, clear23) << 8));
      const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(r01, r23), _mm256_setzero_si256());
      alignas(16) std::uint32_t words[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(words),
                      _mm256_castsi256_si128(_mm256_or_si256(_mm256_permutevar8x32_epi32(bytes, f_order), f_alpha_set)));
      for (int j = 0; j < 4; ++j) {
        if (((good >> (4 * j)) & 0xfu) == 0xfu) std::memcpy(four + j * 4, &words[j], 4);
        else over_sample(four + j * 4, sample_of(j), k, opaque);
      }
      return true;
    };
    if (lanes == 0xf && drawn == 0xf && blends == 0xf && lay_in_floats(c)) continue;
    if (lanes == 0xf) {
      // the four pixels blended together, a lane not drawn as a clear sample, which leaves it
      __m256d s[4];
      for (int i = 0; i < 4; ++i) s[i] = (drawn >> i) & 1 ? sample_of(i) : zero;
      if (!whole)
        for (__m256d& one_sample : s) one_sample = _mm256_mul_pd(one_sample, k);
      over_samples4(px + c * 4, s, alpha_set);
      continue;
    }
    for (unsigned todo = drawn; todo != 0; todo &= todo - 1) {
      const int i = __builtin_ctz(todo);
      over_sample(px + (c + i) * 4, sample_of(i), k, opaque);
    }
  }
}

KESTRUNE_AVX2 void over_stored_row_avx2(std::uint8_t* px, const std::uint8_t* s, std::int64_t count, bool opaque) {
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xff000000u)), zero = _mm256_setzero_si256();
  const __m256i opaque_alpha = opaque ? alpha : zero;
  const __m256i k255 = _mm256_set1_epi16(255), k128 = _mm256_set1_epi16(128);
  // over_stored4's integer blend, in both 128-bit lanes at once
  const auto half = [&](__m256i s16, __m256i d16) KESTRUNE_AVX2_LAMBDA {
    const __m256i a16 = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s16, 0xff), 0xff);
    const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(d16, _mm256_sub_epi16(k255, a16)), k128);
    return _mm256_add_epi16(s16, _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8));
  };
  std::int64_t k = 0;
  for (; k + 8 <= count; k += 8) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + k * 4));
    const __m256i a = _mm256_and_si256(v, alpha);
    auto* to = reinterpret_cast<__m256i*>(px + k * 4);
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(a, alpha)) == -1) {
      _mm256_storeu_si256(to, v);
      continue;
    }
    const __m256i clear = _mm256_cmpeq_epi32(a, zero);
    if (_mm256_movemask_epi8(clear) == -1) continue;
    const __m256i d = _mm256_loadu_si256(to);
    const __m256i lo = half(_mm256_unpacklo_epi8(v, zero), _mm256_unpacklo_epi8(d, zero));
    const __m256i hi = half(_mm256_unpackhi_epi8(v, zero), _mm256_unpackhi_epi8(d, zero));
    const __m256i laid = _mm256_or_si256(_mm256_packus_epi16(lo, hi), opaque_alpha);
    _mm256_storeu_si256(to, _mm256_blendv_epi8(laid, d, clear));
  }
  for (; k < count; ++k) over_stored(px + k * 4, s + k * 4, opaque);
}

KESTRUNE_AVX2 std::int64_t write_row_avx2(const std::uint8_t* in, std::uint8_t* out, std::int64_t count, bool opaque) {
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xff000000u)), zero = _mm256_setzero_si256();
  const __m256i half = _mm256_set1_epi16(128);
  // premultiplied()'s integer work in both 128-bit lanes at once
  const auto times_alpha = [&](__m256i two) KESTRUNE_AVX2_LAMBDA {
    const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(two, 0xff), 0xff);
    const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(two, a), half);
    return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
  };
  std::int64_t k = 0;
  for (; k + 8 <= count; k += 8) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + k * 4));
    auto* to = reinterpret_cast<__m256i*>(out + k * 4);
    if (opaque) {
      _mm256_storeu_si256(to, _mm256_or_si256(v, alpha));
      continue;
    }
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(v, alpha), alpha)) == -1) {
      _mm256_storeu_si256(to, v);
      continue;
    }
    const __m256i made = _mm256_packus_epi16(times_alpha(_mm256_unpacklo_epi8(v, zero)), times_alpha(_mm256_unpackhi_epi8(v, zero)));
    _mm256_storeu_si256(to, _mm256_or_si256(_mm256_andnot_si256(alpha, made), _mm256_and_si256(v, alpha)));
  }
  return k;
}

namespace {

// Eight stored pixels made straight, those whose alpha is 0 or 255 (`plain`) keeping their colour
// bytes. A colour byte c of alpha a becomes the table's min(255, trunc(c · 255 / a + 0.5)), which is
// min(255, floor((510 c + a) / (2 a))): the doubles are exact where that quotient is whole and
// stray from it far less than the 1 / (2 a) >= 1/510 it keeps from a whole number elsewhere. Here
// it is (510 c + a) · (1 / (2 a)) + 2^-10 in floats: below 256 their two roundings stray by less
// than 2^-14, so the 2^-10 lifts a whole quotient clear of the rounding and leaves any other below
// its next whole number; above 255 it gives 255 either way.
KESTRUNE_AVX2 inline __m256i straight8(__m256i v, __m256i plain, __m256i set) {
  const __m256i a = _mm256_srli_epi32(v, 24), byte = _mm256_set1_epi32(0xff);
  const __m256 inverse = _mm256_div_ps(_mm256_set1_ps(1), _mm256_cvtepi32_ps(_mm256_add_epi32(a, a)));
  const __m256 lift = _mm256_set1_ps(1.0f / 1024), top = _mm256_set1_ps(255);
  const auto channel = [&](int shift) KESTRUNE_AVX2_LAMBDA {
    const __m256i c = _mm256_and_si256(_mm256_srlv_epi32(v, _mm256_set1_epi32(shift)), byte);
    const __m256i times = _mm256_sub_epi32(_mm256_slli_epi32(c, 9), _mm256_add_epi32(c, c));  // 510 c
    const __m256 q = _mm256_fmadd_ps(_mm256_cvtepi32_ps(_mm256_add_epi32(times, a)), inverse, lift);
    return _mm256_sllv_epi32(_mm256_cvttps_epi32(_mm256_min_ps(_mm256_floor_ps(q), top)), _mm256_set1_epi32(shift));
  };
  const __m256i made = _mm256_or_si256(_mm256_or_si256(channel(0), channel(8)), _mm256_or_si256(channel(16), _mm256_slli_epi32(a, 24)));
  return _mm256_or_si256(_mm256_blendv_epi8(made, v, plain), set);
}

}  // namespace

KESTRUNE_AVX2 void straight_avx2(const std::uint8_t* in, std::uint8_t* to, std::size_t bytes, bool opaque, bool bgra,
                                 const std::uint8_t* table) {
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xff000000u)), zero = _mm256_setzero_si256();
  const __m256i set = opaque ? alpha : zero;
  // Each pixel's bytes as they stand, or its first and third traded (a shuffle within each lane).
  const __m256i order = bgra ? _mm256_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15,
                                                2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15)
                             : _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                                                0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  std::size_t i = 0;
  for (; i + 32 <= bytes; i += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
    const __m256i a = _mm256_and_si256(v, alpha);
    const __m256i plain = _mm256_or_si256(_mm256_cmpeq_epi32(a, alpha), _mm256_cmpeq_epi32(a, zero));
    const __m256i made = _mm256_movemask_epi8(plain) == -1 ? _mm256_or_si256(v, set) : straight8(v, plain, set);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i), _mm256_shuffle_epi8(made, order));
  }
  for (; i + 4 <= bytes; i += 4) straight_pixel(in + i, to + i, table, opaque, bgra);
}

// `count` pixels from `at` on set to `word`, 128 bytes a turn, then 32 and 16 bytes a store.
KESTRUNE_AVX2 void fill_words_avx2(std::uint8_t* at, std::int64_t count, std::uint32_t word) {
  const __m256i eight = _mm256_set1_epi32(static_cast<int>(word));
  std::uint8_t* end = at + count * 4;
  for (; at + 128 <= end; at += 128) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), eight);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at + 32), eight);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at + 64), eight);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at + 96), eight);
  }
  for (; at + 32 <= end; at += 32) _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), eight);
  if (at + 16 <= end) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm256_castsi256_si128(eight));
    at += 16;
  }
  for (; at < end; at += 4) std::memcpy(at, &word, 4);
}

namespace {

// The indices first, eight pixels at a time, then the colours laid by the operation.
void gradient_run_avx2(const Store& s, const Paint& p, std::int64_t y, std::int64_t x0, std::int64_t x1, double k,
                       Op op) {
  const double* colours = colours_of(p.table);
  const GradientTable* whole = whole_table(p.table);
  std::uint8_t* px = s.bytes.data() + static_cast<std::size_t>(y) * s.width * 4 + x0 * 4;
  const std::int64_t count = x1 - x0;
  const std::uint16_t* indices =
      gradient_indices_avx2(p, s, y, x0, x1, scratch<std::uint16_t>(2, static_cast<std::size_t>(count)).data());
  if (op == Op::lighter && k == 1 && whole) {
    add_indices_avx2(px, indices, count, *whole, s.opaque);
    return;
  }
  if (op != Op::over) {
    composite_indices_avx2(px, indices, count, colours, k, static_cast<std::uint8_t>(op), s.opaque);
    return;
  }
  if (k != 1 || !whole) {
    over_indices_avx2(px, indices, count, colours, k, s.opaque);
    return;
  }
  if (whole->all_hiding == 1) {
    // Every colour hides the pixel: its word, worked out with the table.
    const std::uint32_t* words = whole->hiding_words;
    const std::uint32_t set = s.opaque ? 0xff000000u : 0;
    for (std::int64_t i = 0; i < count; ++i) {
      const std::uint16_t index = indices[i];
      if (index == kNoIndex) continue;
      const std::uint32_t word = words[index] | set;
      std::memcpy(px + i * 4, &word, 4);
    }
    return;
  }
  // Laid whole: the colours eight pixels at a time in floats.
  over_whole_avx2(px, indices, count, *whole, s.opaque,
                  [](std::uint8_t* at, const GradientTable& table, std::uint16_t index, bool opaque) {
                    over_whole(at, table.colours[index], table.shares[index], opaque);
                  });
}

void radial_runs_ahead_avx2(const Store& s, const Paint& p, std::int64_t y, std::span<const Run> runs) {
  std::int64_t lo = s.width, hi = 0, pixels = 0;
  for (const Run& r : runs) {
    const std::int64_t x0 = std::max<std::int64_t>(r.x0, 0), x1 = std::min<std::int64_t>(r.x1, s.width);
    if (x0 >= x1) continue;
    lo = std::min(lo, x0);
    hi = std::max(hi, x1);
    pixels += x1 - x0;
  }
  if (lo < hi && hi - lo <= pixels * 2)
    gradient_indices_avx2(p, s, y, lo, hi, scratch<std::uint16_t>(2, static_cast<std::size_t>(hi - lo)).data());
}

// Eight at a time in floats, whose error (see concentric_indices_avx2) is bounded by a few float
// ulps of the distance and of r0 in units of an index, and by the doubles' rounding of the point;
// the indices they can't tell take the scalar way. Far from the origin, SSE2's way.
void concentric_row_avx2(const ConcentricRow& row, std::int64_t x0, std::int64_t x1, std::uint16_t* indices) {
  if (!(row.farthest < 1e15)) {
    concentric_indices_sse2(row, x0, x1, indices);
    return;
  }
  const auto& n = row.n;
  const double fy = row.fy;
  const double k = ConcentricRow::kTop / std::fabs(row.dr);
  const double reach = std::fabs(n[0]) * static_cast<double>(x1) + std::fabs(n[2] * fy) + std::fabs(n[4]) + std::fabs(row.cx) +
                       std::fabs(n[1]) * static_cast<double>(x1) + std::fabs(n[3] * fy) + std::fabs(n[5]) + std::fabs(row.cy);
  const double sure = std::ldexp((row.farthest + std::fabs(row.r0)) * k + 1, -21) + std::ldexp(reach * k, -48) + row.slack;
  std::int64_t* unsure = scratch<std::int64_t>(0, static_cast<std::size_t>(x1 - x0)).data();
  const std::size_t left = concentric_indices_avx2(n, fy, x0, x1, sure, indices, unsure);
  for (std::size_t i = 0; i < left; ++i) indices[unsure[i] - x0] = row.scalar_index(unsure[i]);
}

// A row of opaque pixels into a store with alpha is stored as it is; else eight at a time, then
// SSE2's four.
void write_row_avx2_then_sse2(const std::uint8_t* from, std::uint8_t* to, std::int64_t count, bool opaque,
                              const std::uint8_t* table) {
  if (!opaque && row_opaque(from, count)) {
    std::memcpy(to, from, static_cast<std::size_t>(count) * 4);
    return;
  }
  write_rest_sse2(from, to, write_row_avx2(from, to, count, opaque), count, opaque, table);
}

// A band's marked pixels of one colour, each by over_sample (all four channels at once).
KESTRUNE_AVX2 bool colour_dots_avx2(const MarkedRows& rows, const double* colour, double k, bool opaque) {
  const __m256d sample = _mm256_loadu_pd(colour);
  MarkedPixels dots(rows);
  bool laid = false;
  std::uint8_t* px;
  double c;
  for (; dots.next(px, c); laid = true) over_sample(px, sample, _mm256_set1_pd(c * k), opaque);
  return laid;
}

// Pixels of one colour, each by over_sample (all four channels at once).
KESTRUNE_AVX2 void colour_pixels_avx2(std::uint8_t* const* at, const double* k, std::size_t n, const double* colour,
                                      bool opaque) {
  const __m256d sample = _mm256_loadu_pd(colour);
  for (std::size_t i = 0; i < n; ++i) over_sample(at[i], sample, _mm256_set1_pd(k[i]), opaque);
}

// Whole source rows eight pixels at a time; others SSE2's way.
void stored_row_avx2(std::uint8_t* px, const std::uint8_t* source_row, const std::int64_t* columns, std::int64_t count,
                     bool in_step, bool opaque) {
  if (in_step) over_stored_row_avx2(px, source_row + columns[0] * 4, count, opaque);
  else stored_row_sse2(px, source_row, columns, count, in_step, opaque);
}

// Eight source pixels picked at a time, four by a gather.
KESTRUNE_AVX2 void picked_row_avx2(std::uint8_t* px, const std::uint8_t* source_row, const std::int64_t* columns,
                                   std::int64_t count) {
  const auto* words = reinterpret_cast<const int*>(source_row);
  std::int64_t k = 0;
  for (; k + 8 <= count; k += 8) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns + k));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns + k + 4));
    const __m256i both = _mm256_set_m128i(_mm256_i64gather_epi32(words, high, 4), _mm256_i64gather_epi32(words, low, 4));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(px + k * 4), both);
  }
  for (; k < count; ++k) std::memcpy(px + k * 4, source_row + columns[k] * 4, 4);
}

}  // namespace

void put_avx2_kernels(RowKernels& k) {
  k.fill_words = fill_words_avx2;
  k.gradient_run = gradient_run_avx2;
  k.radial_runs_ahead = radial_runs_ahead_avx2;
  k.concentric_indices = concentric_row_avx2;
  k.mark_near_halves = mark_near_halves_avx2;
  k.write_row = write_row_avx2_then_sse2;
  k.straight = straight_avx2;
  k.stored_row = stored_row_avx2;
  k.picked_row = picked_row_avx2;
  k.over_row = over_stored_row_avx2;
  k.colour_dots = colour_dots_avx2;
  k.colour_pixels = colour_pixels_avx2;
  k.nearest_row = lay_nearest_row_avx2;
  k.smooth_row = lay_smooth_row_avx2;
  k.turned_row = lay_turned_row_avx2;
}

}  // namespace raster

#endif
