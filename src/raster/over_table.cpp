#include "raster/over_table.h"

#include "raster/avx2.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace raster {

#if defined(__x86_64__)

bool table_lay_available() {
  static const bool kAvailable = __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi");
  // (every such processor runs AVX2: a test that turns AVX2 off turns this off too)
  return kAvailable && runs_avx2();
}

namespace {

// A channel's 256 entries in four registers.
struct Quarter4 {
  __m512i q0, q1, q2, q3;
};

// Sixteen pixels' bytes looked up: each byte picks from its channel's 256 entries by a
// two-register permute on its low seven bits, under a mask of its channel and its top bit. The
// masks split the bytes, so each permute leaves the bytes it doesn't own as they were.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) inline __m512i looked_up(__m512i d, const Quarter4& r,
                                                                              const Quarter4& g, const Quarter4& b,
                                                                              const Quarter4& a) {
  constexpr __mmask64 kRed = 0x1111111111111111ull;
  const __mmask64 high = _mm512_movepi8_mask(d);
  const __mmask64 low = _knot_mask64(high);
  __m512i out = _mm512_mask2_permutex2var_epi8(r.q0, d, _kand_mask64(low, kRed), r.q1);
  out = _mm512_mask2_permutex2var_epi8(r.q2, out, _kand_mask64(high, kRed), r.q3);
  out = _mm512_mask2_permutex2var_epi8(g.q0, out, _kand_mask64(low, kRed << 1), g.q1);
  out = _mm512_mask2_permutex2var_epi8(g.q2, out, _kand_mask64(high, kRed << 1), g.q3);
  out = _mm512_mask2_permutex2var_epi8(b.q0, out, _kand_mask64(low, kRed << 2), b.q1);
  out = _mm512_mask2_permutex2var_epi8(b.q2, out, _kand_mask64(high, kRed << 2), b.q3);
  // Under opaque pixels, as most pictures are, every alpha takes the one entry of 255.
  const __mmask64 alphas = kRed << 3;
  if (_kand_mask64(_mm512_cmpeq_epi8_mask(d, _mm512_set1_epi8(-1)), alphas) == alphas) {
    return _mm512_mask_mov_epi8(out, alphas, _mm512_permutexvar_epi8(_mm512_set1_epi8(63), a.q3));
  }
  out = _mm512_mask2_permutex2var_epi8(a.q0, out, _kand_mask64(low, alphas), a.q1);
  return _mm512_mask2_permutex2var_epi8(a.q2, out, _kand_mask64(high, alphas), a.q3);
}

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) inline Quarter4 quarters(const std::uint8_t* entries) {
  return {_mm512_load_si512(entries), _mm512_load_si512(entries + 64), _mm512_load_si512(entries + 128),
          _mm512_load_si512(entries + 192)};
}

}  // namespace

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void lay_by_table(std::uint8_t* px, std::int64_t count,
                                                                          const OverTable& table) {
  const Quarter4 r = quarters(table.bytes[0].data()), g = quarters(table.bytes[1].data()),
                 b = quarters(table.bytes[2].data()), a = quarters(table.bytes[3].data());
  std::int64_t k = 0;
  // Sixteen pixels the same as the last sixteen looked up (a picture in bands) become what they
  // became.
  __m512i last_in = _mm512_setzero_si512(), last_out = looked_up(last_in, r, g, b, a);
  for (; k + 16 <= count; k += 16) {
    std::uint8_t* at = px + k * 4;
    const __m512i d = _mm512_loadu_si512(at);
    if (_mm512_cmpneq_epi64_mask(d, last_in) != 0) {
      last_in = d;
      last_out = looked_up(d, r, g, b, a);
    }
    _mm512_storeu_si512(at, last_out);
  }
  if (k < count) {
    const __mmask64 left = (__mmask64{1} << ((count - k) * 4)) - 1;
    std::uint8_t* at = px + k * 4;
    _mm512_mask_storeu_epi8(at, left, looked_up(_mm512_maskz_loadu_epi8(left, at), r, g, b, a));
  }
}

#else

bool table_lay_available() { return false; }

void lay_by_table(std::uint8_t* px, std::int64_t count, const OverTable& table) {
  for (std::int64_t k = 0; k < count * 4; ++k) px[k] = table.bytes[static_cast<std::size_t>(k & 3)][px[k]];
}

#endif

}  // namespace raster
