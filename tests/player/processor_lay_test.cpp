// A layer's row laid over a frame's on the processor: every pixel premultiplied source-over with
// the product rounded to nearest, whatever the row's width (four pixels a turn, the rest alone),
// and a clear layer pixel leaves the one under it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "player/processor_lay.h"

namespace {

std::uint8_t laid_channel(std::uint8_t layer, std::uint8_t layer_alpha, std::uint8_t under) {
  const double kept = std::round(under * (255.0 - layer_alpha) / 255.0);
  return static_cast<std::uint8_t>(std::min(255.0, layer + kept));
}

TEST(ProcessorLay, EveryPixelOfARowIsLaidAsSourceOverRoundsIt) {
  std::mt19937 random(7);
  for (std::uint32_t width : {1u, 3u, 4u, 5u, 8u, 13u, 64u, 1283u}) {
    std::vector<std::uint8_t> layer(width * 4), under(width * 4), out(width * 4, 0xcd);
    for (std::uint32_t x = 0; x < width; ++x) {
      // clear, opaque and see-through pixels, premultiplied; runs of clear ones too
      const int kind = static_cast<int>(random() % 4);
      const std::uint8_t a = kind == 0 || (x / 4) % 5 == 2 ? 0 : kind == 1 ? 255 : static_cast<std::uint8_t>(random());
      for (int c = 0; c < 3; ++c) layer[x * 4 + c] = static_cast<std::uint8_t>(a == 0 ? 0 : random() % (a + 1));
      layer[x * 4 + 3] = a;
      for (int c = 0; c < 3; ++c) under[x * 4 + c] = static_cast<std::uint8_t>(random());
      under[x * 4 + 3] = 255;
    }
    player::lay_row_over(layer.data(), under.data(), out.data(), width);
    for (std::uint32_t k = 0; k < width * 4; ++k) {
      const std::uint32_t x = k / 4;
      ASSERT_EQ(out[k], laid_channel(layer[k], layer[x * 4 + 3], under[k]))
          << "width " << width << ", pixel " << x << ", channel " << k % 4;
    }
  }
}

TEST(ProcessorLay, EveryAlphaOverEveryByteRoundsToNearest) {
  // Four pixels a row, so that each goes the four-a-turn way: every layer alpha (a grey of half
  // its alpha) over every byte under it.
  std::vector<std::uint8_t> layer(16), under(16), out(16);
  for (int a = 0; a < 256; ++a) {
    for (int d = 0; d < 256; d += 4) {
      for (int p = 0; p < 4; ++p) {
        for (int c = 0; c < 3; ++c) {
          layer[p * 4 + c] = static_cast<std::uint8_t>(a / 2);
          under[p * 4 + c] = static_cast<std::uint8_t>(d + p);
        }
        layer[p * 4 + 3] = static_cast<std::uint8_t>(a);
        under[p * 4 + 3] = 255;
      }
      player::lay_row_over(layer.data(), under.data(), out.data(), 4);
      for (int p = 0; p < 4; ++p) {
        const auto a8 = static_cast<std::uint8_t>(a);
        ASSERT_EQ(out[p * 4], laid_channel(static_cast<std::uint8_t>(a / 2), a8, static_cast<std::uint8_t>(d + p)))
            << "alpha " << a << " over " << d + p;
        ASSERT_EQ(out[p * 4 + 3], 255) << "alpha " << a;
      }
    }
  }
}

}  // namespace
