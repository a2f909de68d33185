// The AVX2 (and AVX-512) paths against the plain ones on one machine: seeded random calls of every
// kind drawn with them and without, the stores (and what the calls give) compared byte for byte
// after every call.
#include "raster/avx2.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "raster/random_calls.h"

namespace {

// Turns the AVX2 paths off for a scope.
class WithoutAvx2 {
 public:
  WithoutAvx2() { raster::set_avx2_allowed(false); }
  ~WithoutAvx2() { raster::set_avx2_allowed(true); }
  WithoutAvx2(const WithoutAvx2&) = delete;
  WithoutAvx2& operator=(const WithoutAvx2&) = delete;
};

TEST(RasterAvx2, SeededRandomCallsOfEveryKindGiveTheSameBytesWithAndWithout) {
  if (!raster::runs_avx2()) GTEST_SKIP() << "this processor has no AVX2";
  {
    const WithoutAvx2 off;
    ASSERT_FALSE(raster::runs_avx2());
  }
  ASSERT_TRUE(raster::runs_avx2()) << "the switch gives the processor's answer back";
  constexpr int kCalls = 300;
  for (unsigned seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    random_calls::Maker make(seed);
    // odd widths past 256, so runs end anywhere in a vector and the colour tables pay
    const std::uint32_t width = 300 + seed % 7, height = 37 + seed % 5;
    const bool opaque = seed % 3 == 0;
    std::vector<std::uint8_t> with = make.pixels(width, height, opaque), without = with;
    for (int i = 0; i < kCalls; ++i) {
      const random_calls::Call call = make.call(width, height);
      std::vector<std::uint8_t> given_with, given_without;
      call.draw({with, width, height, opaque}, given_with);
      {
        const WithoutAvx2 off;
        call.draw({without, width, height, opaque}, given_without);
      }
      ASSERT_EQ(with, without) << "call " << i << ": " << call.kind;
      ASSERT_EQ(given_with, given_without) << "call " << i << ": " << call.kind;
    }
  }
}

}  // namespace
