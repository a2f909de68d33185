// The 2D canvas's picture as the GPU is given it (raster::straight_rgba, and straight_bgra for a
// window that takes blue first): every colour byte of every alpha un-premultiplied by the double
// path's arithmetic and put in its place, however the pixels fall into the runs the vector code
// takes at a time.
#include "raster/raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

namespace {

// min(255, trunc(c · 255 / a + 0.5)) in doubles; a clear pixel keeps its bytes.
std::uint8_t straight_byte(unsigned c, unsigned a) {
  if (a == 0) return static_cast<std::uint8_t>(c);
  return static_cast<std::uint8_t>(std::min(255.0, std::trunc(c * 255.0 / a + 0.5)));
}

TEST(RasterStraight, EveryColourByteOfEveryAlphaAsTheDoublesMakeIt) {
  // alpha changes fastest, so runs of pixels mix clear, opaque and see-through ones; three pixels
  // more leave a tail shorter than a run
  std::vector<std::uint8_t> store;
  for (unsigned c = 0; c < 256; ++c) {
    for (unsigned a = 0; a < 256; ++a) {
      store.insert(store.end(), {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(255 - c),
                                 static_cast<std::uint8_t>(c ^ 0x5a), static_cast<std::uint8_t>(a)});
    }
  }
  store.insert(store.end(), {200, 100, 7, 201, 13, 0, 255, 0, 90, 91, 92, 255});
  struct Order {
    const char* name;
    void (*straight)(std::span<const std::uint8_t>, std::span<std::uint8_t>, bool);
    std::array<std::size_t, 3> place;  // where red, green and blue land in a pixel
  };
  for (const Order order : {Order{"rgba", raster::straight_rgba, {0, 1, 2}},
                            Order{"bgra", raster::straight_bgra, {2, 1, 0}}}) {
    for (const bool opaque : {false, true}) {
      std::vector<std::uint8_t> out(store.size(), 0xee);
      order.straight(store, out, opaque);
      int wrong = 0;
      for (std::size_t i = 0; i < store.size(); i += 4) {
        const unsigned a = store[i + 3];
        for (std::size_t k = 0; k < 3; ++k) {
          if (out[i + order.place[k]] == straight_byte(store[i + k], a)) continue;
          if (++wrong <= 5) ADD_FAILURE() << "byte " << k << " of " << unsigned{store[i + k]} << " at alpha " << a;
        }
        EXPECT_EQ(out[i + 3], opaque ? 255 : a);
      }
      EXPECT_EQ(wrong, 0) << order.name << (opaque ? ", opaque" : ", with alpha");
    }
  }
}

}  // namespace
