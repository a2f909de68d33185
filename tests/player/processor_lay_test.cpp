// A layer's row (premultiplied half floats) laid over a frame's on the processor: every channel
// 255 l + d (1 - l.a) rounded to nearest, whatever the row's width (four pixels a turn, the rest
// alone) and the frame's byte order, and a clear layer pixel leaves the one under it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "player/processor_lay.h"

namespace {

// The half float nearest a number in [0, 1] (the layer's values), and back.
std::uint16_t half_of(float v) {
  if (v == 0) return 0;
  int exponent = 0;
  const float mantissa = std::frexp(v, &exponent);  // v = mantissa · 2^exponent, mantissa in [0.5, 1)
  if (exponent < -13) return static_cast<std::uint16_t>(std::lrint(v * 0x1p24f));
  const auto bits = static_cast<std::uint32_t>(std::lrint(mantissa * 2048.0f)) - 1024;  // 10 bits after the 1
  return static_cast<std::uint16_t>((static_cast<std::uint32_t>(exponent + 14) << 10) + bits);
}
double value_of(std::uint16_t h) {
  const int exponent = (h >> 10) & 0x1f, mantissa = h & 0x3ff;
  return exponent == 0 ? std::ldexp(mantissa, -24) : std::ldexp(1024 + mantissa, exponent - 25);
}

// How far a laid channel lies from the exact blend: at most half a step where it is rounded to
// nearest (and a hair for the float sums).
double off(std::uint8_t laid, std::uint16_t layer, std::uint16_t alpha, std::uint8_t under) {
  const double exact = std::clamp(255 * value_of(layer) + under * (1 - value_of(alpha)), 0.0, 255.0);
  return std::abs(laid - exact);
}

TEST(ProcessorLay, EveryPixelOfARowIsLaidAsSourceOverRoundsIt) {
  std::mt19937 random(7);
  for (std::uint32_t width : {1u, 3u, 4u, 5u, 8u, 13u, 64u, 1283u}) {
    std::vector<std::uint16_t> layer(width * 4);
    std::vector<std::uint8_t> under(width * 4), out(width * 4, 0xcd);
    for (std::uint32_t x = 0; x < width; ++x) {
      // clear, opaque and see-through pixels, premultiplied; runs of clear ones too
      const int kind = static_cast<int>(random() % 4);
      const float a = kind == 0 || (x / 4) % 5 == 2 ? 0 : kind == 1 ? 1 : static_cast<float>(random() % 1000) / 1000;
      for (int c = 0; c < 3; ++c) layer[x * 4 + c] = half_of(a * static_cast<float>(random() % 1000) / 1000);
      layer[x * 4 + 3] = half_of(a);
      for (int c = 0; c < 3; ++c) under[x * 4 + c] = static_cast<std::uint8_t>(random());
      under[x * 4 + 3] = 255;
    }
    for (const bool blue_first : {false, true}) {
      player::lay_row_over(layer.data(), under.data(), out.data(), blue_first, width);
      for (std::uint32_t k = 0; k < width * 4; ++k) {
        const std::uint32_t x = k / 4, channel = k % 4;
        const std::uint32_t from = blue_first && channel != 3 ? 2 - channel : channel;
        ASSERT_LE(off(out[k], layer[x * 4 + from], layer[x * 4 + 3], under[k]), 0.5 + 1e-4)
            << "width " << width << ", pixel " << x << ", channel " << channel << ", blue first " << blue_first;
        if (layer[x * 4 + 3] == 0 && layer[x * 4 + from] == 0) {
          ASSERT_EQ(out[k], under[k]);
        }
      }
    }
  }
}

TEST(ProcessorLay, EveryAlphaOverEveryByteRoundsToNearest) {
  // Four pixels a row, so that each goes the four-a-turn way: every layer alpha a byte can say (a
  // grey of half its alpha) over every byte under it.
  std::vector<std::uint16_t> layer(16);
  std::vector<std::uint8_t> under(16), out(16);
  for (int a = 0; a < 256; ++a) {
    for (int d = 0; d < 256; d += 4) {
      for (int p = 0; p < 4; ++p) {
        for (int c = 0; c < 3; ++c) {
          layer[p * 4 + c] = half_of(static_cast<float>(a) / 510);
          under[p * 4 + c] = static_cast<std::uint8_t>(d + p);
        }
        layer[p * 4 + 3] = half_of(static_cast<float>(a) / 255);
        under[p * 4 + 3] = 255;
      }
      player::lay_row_over(layer.data(), under.data(), out.data(), false, 4);
      for (int p = 0; p < 4; ++p) {
        ASSERT_LE(off(out[p * 4], layer[p * 4], layer[p * 4 + 3], under[p * 4]), 0.5 + 1e-4)
            << "alpha " << a << " over " << d + p;
        ASSERT_EQ(out[p * 4 + 3], 255) << "alpha " << a;
      }
    }
  }
}

}  // namespace
