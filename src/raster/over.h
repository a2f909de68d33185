// Internal to raster: a stored pixel laid over another by source-over at full coverage and a
// global alpha of 1, in whole numbers.
//
// The canvas blends in doubles, s + d (1 - a / 255) rounded to the nearest byte (ties to even),
// where s and a are a stored (premultiplied) pixel's colour and alpha bytes and d the byte under
// it. The exact d (255 - a) / 255 is never halfway between two integers (255 is odd, so the
// remainder is never 255 / 2), and the doubles stray from it by far less than the 1/510 it keeps
// from halfway; rounding it gives the same byte: s + round(d (255 - a) / 255), where
// round(v / 255) = (t + (t >> 8)) >> 8 with t = v + 128 for every v up to 255 × 255.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace raster {

// Byte d under byte s of a pixel whose alpha leaves rest = 255 - alpha of d.
inline std::uint8_t over_byte(unsigned s, unsigned d, unsigned rest) {
  const unsigned t = d * rest + 128;
  const unsigned v = s + ((t + (t >> 8)) >> 8);
  return static_cast<std::uint8_t>(v > 255 ? 255 : v);
}

// The stored pixel s laid over px: an opaque one replaces it, a clear one leaves it.
inline void over_stored(std::uint8_t* px, const std::uint8_t* s, bool opaque) {
  const unsigned a = s[3];
  if (a == 255) {
    std::memcpy(px, s, 4);
    return;
  }
  if (a == 0) return;
  const unsigned rest = 255 - a;
  px[0] = over_byte(s[0], px[0], rest);
  px[1] = over_byte(s[1], px[1], rest);
  px[2] = over_byte(s[2], px[2], rest);
  px[3] = opaque ? 255 : over_byte(a, px[3], rest);
}

#if defined(__SSE2__)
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
#endif

}  // namespace raster
