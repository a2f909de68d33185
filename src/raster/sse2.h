// Internal to raster: the SSE2 instruction set's steps (two doubles or four pixels' bytes at a time, the
// scalar code's operations in its order) and those of its kernels the instruction sets above it hand what
// they don't take to (sse2.cpp). Included only where the compiler targets SSE2 (every x86-64 build).
#pragma once

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "raster/raster.h"
#include "raster/instruction_sets.h"

namespace raster {

// Four channels as two pairs of doubles; the same operations as the scalar code, two at a time.
struct Pairs {
  __m128d rg, ba;
};

inline Pairs pairs_of(const std::uint8_t* p) {
  std::uint32_t word;
  std::memcpy(&word, p, 4);
  const __m128i zero = _mm_setzero_si128();
  const __m128i lanes = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(word)), zero), zero);
  return {_mm_cvtepi32_pd(lanes), _mm_cvtepi32_pd(_mm_shuffle_epi32(lanes, 0x0e))};
}

inline Pairs pairs_at(const double* p) { return {_mm_loadu_pd(p), _mm_loadu_pd(p + 2)}; }

// The sample s (already times its coverage) laid over the pixel at px by source-over, where
// f = 1 - s.a / 255 is the share of the pixel that shows through: s + px f, rounded as the
// store rounds (nearest, ties to even; NaN and below 0 as 0, above 255 as 255).
inline void over_scaled(std::uint8_t* px, const Pairs& s, double f, bool opaque) {
  if (f == 1) return;
  __m128i rg, ba;
  if (f == 0) {
    // Nothing of the pixel shows through: adding its zero share changes no number.
    rg = _mm_cvtpd_epi32(s.rg);
    ba = _mm_cvtpd_epi32(s.ba);
  } else {
    const Pairs d = pairs_of(px);
    const __m128d ff = _mm_set1_pd(f);
    rg = _mm_cvtpd_epi32(_mm_add_pd(s.rg, _mm_mul_pd(d.rg, ff)));
    ba = _mm_cvtpd_epi32(_mm_add_pd(s.ba, _mm_mul_pd(d.ba, ff)));
  }
  const __m128i words = _mm_unpacklo_epi64(rg, ba);
  const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(words, words), words);
  std::uint32_t word = static_cast<std::uint32_t>(_mm_cvtsi128_si32(bytes));
  std::memcpy(px, &word, 4);
  if (opaque) px[3] = 255;
}

// The sample times k laid over the pixel at px by source-over: s k + px (1 - s.a k / 255).
inline void over(std::uint8_t* px, const Pairs& sample, double k, bool opaque) {
  const __m128d kk = _mm_set1_pd(k);
  const Pairs s = {_mm_mul_pd(sample.rg, kk), _mm_mul_pd(sample.ba, kk)};
  over_scaled(px, s, 1 - _mm_cvtsd_f64(_mm_unpackhi_pd(s.ba, s.ba)) / 255, opaque);
}

// over() at k = 1 with the sample's f = 1 - a / 255 given: the same operations, less the
// multiplications by 1 and the division.
inline void over_whole(std::uint8_t* px, const double* sample, double f, bool opaque) {
  over_scaled(px, pairs_at(sample), f, opaque);
}

// Four stored pixels s laid over four pixels d, each as over_stored lays it; `opaque_alpha` is
// the alpha bytes set (0xff000000 in every lane) for an opaque store, else zero.
inline __m128i over_stored4(__m128i s, __m128i d, __m128i opaque_alpha) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i k255 = _mm_set1_epi16(255), k128 = _mm_set1_epi16(128);
  const auto half = [&](__m128i s16, __m128i d16) {
    const __m128i a16 = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s16, 0xff), 0xff);
    // d · (255 - a) is at most 65025 and t + (t >> 8) at most 65407: no 16-bit lane overflows.
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(d16, _mm_sub_epi16(k255, a16)), k128);
    return _mm_add_epi16(s16, _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8));
  };
  const __m128i lo = half(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero));
  const __m128i hi = half(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero));
  const __m128i laid = _mm_or_si128(_mm_packus_epi16(lo, hi), opaque_alpha);
  // A clear source pixel leaves the one under it as it was.
  const __m128i clear = _mm_cmpeq_epi32(_mm_srli_epi32(s, 24), zero);
  return _mm_or_si128(_mm_and_si128(clear, d), _mm_andnot_si128(clear, laid));
}

// Four stored pixels at s laid over the four at px.
inline void over_stored4_at(std::uint8_t* px, __m128i s, __m128i opaque_alpha) {
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xff000000u));
  const __m128i a = _mm_and_si128(s, alpha);
  if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, alpha)) == 0xffff) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(px), s);
    return;
  }
  if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, _mm_setzero_si128())) == 0xffff) return;
  const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(px), over_stored4(s, d, opaque_alpha));
}

// Whether each of four pixels has alpha 255.
inline bool all_opaque(__m128i four) {
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xff000000u));
  return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(four, alpha), alpha)) == 0xffff;
}

// Whether each of `count` pixels from p on has alpha 255 (their alphas ANDed, sixteen at a time,
// given up at the first sixteen that are not).
inline bool row_opaque(const std::uint8_t* p, std::int64_t count) {
  std::int64_t k = 0;
  for (; k + 16 <= count; k += 16) {
    const auto* at = reinterpret_cast<const __m128i*>(p + k * 4);
    if (!all_opaque(_mm_and_si128(_mm_and_si128(_mm_loadu_si128(at), _mm_loadu_si128(at + 1)),
                                  _mm_and_si128(_mm_loadu_si128(at + 2), _mm_loadu_si128(at + 3)))))
      return false;
  }
  for (; k < count; ++k)
    if (p[k * 4 + 3] != 255) return false;
  return true;
}

// SSE2's kernels (see RowKernels) that AVX2 and AVX-512 hand the rest to: write_rest_sse2 is
// write_row's work from pixel i on, four pixels at a time.
void fill_words_sse2(std::uint8_t* at, std::int64_t count, std::uint32_t word);
void colour_run_sse2(std::uint8_t* px, std::int64_t count, const Colour& c, double k, Op op, bool opaque);
void concentric_indices_sse2(const ConcentricRow& row, std::int64_t x0, std::int64_t x1, std::uint16_t* indices);
void write_rest_sse2(const std::uint8_t* from, std::uint8_t* to, std::int64_t i, std::int64_t count, bool opaque,
                     const std::uint8_t* table);
void stored_row_sse2(std::uint8_t* px, const std::uint8_t* source_row, const std::int64_t* columns, std::int64_t count,
                     bool in_step, bool opaque);

}  // namespace raster
