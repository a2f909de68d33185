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

}  // namespace raster
