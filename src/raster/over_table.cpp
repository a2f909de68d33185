// The AVX-512 instruction set's row kernel (see instruction_sets.h): one colour laid over runs of pixels
// through a table. Laying one colour by source-over makes each byte of a pixel from that byte alone, so the
// 256 bytes each channel can become are worked out once by the exact per-pixel arithmetic and a run is then
// only looked up, 16 pixels at a time by byte permutes over 64-byte registers.
#if defined(__x86_64__)

#include <immintrin.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "raster/sse2.h"
#include "raster/steps.h"

namespace raster {
namespace {

// For each channel (r, g, b, a), the byte each byte under the colour becomes.
struct OverTable {
  alignas(64) std::array<std::array<std::uint8_t, 256>, 4> bytes{};
};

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

// Each of `count` pixels from px on replaced by its table bytes.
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

void colour_run_avx512(std::uint8_t* px, std::int64_t count, const Colour& c, double k, Op op, bool opaque) {
  if (op == Op::over && count >= kTableRun) {
    if (const OverTable* table = over_table({_mm_set_pd(c.g, c.r), _mm_set_pd(c.a, c.b)}, k, opaque, count)) {
      lay_by_table(px, count, *table);
      return;
    }
  }
  colour_run_sse2(px, count, c, k, op, opaque);
}

}  // namespace

void put_avx512_kernels(RowKernels& k) { k.colour_run = colour_run_avx512; }

}  // namespace raster

#endif
