// A store's clip (raster.h's Clip, made by clip_to): seeded random calls of every kind drawn under
// each clip of a table against the same calls drawn without it. Where the clip shares a pixel whole
// it is drawn as without the clip, where it shares none it is left as it was, and where it shares a
// part it lies between the two (but for copy and source-in, which scale the source by the coverage
// and the share with it); putImageData passes the clip by. Every instruction set draws the same
// bytes under a clip, its calls split with the band worker. The clips are the ones whose making
// differs: a rectangle of whole pixels (no mask), edges through pixels, the even-odd rule, clips
// within clips, nothing at all, a clip wholly off the store, a path of huge coordinates and one of
// very many points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "band_settings.h"
#include "raster/bands.h"
#include "raster/instruction_sets.h"
#include "raster/raster.h"
#include "random_calls.h"

namespace clip_test {
namespace {

namespace px = raster;
using raster::InstructionSet;

constexpr std::uint32_t kWidth = 303, kHeight = 41;

// Polygons as clip_to takes them.
struct Polygons {
  std::vector<double> points, sizes;
  void add(std::vector<double> pts) {
    sizes.push_back(static_cast<double>(pts.size() / 2));
    points.insert(points.end(), pts.begin(), pts.end());
  }
};

std::vector<double> rectangle(double x0, double y0, double x1, double y1) { return {x0, y0, x1, y0, x1, y1, x0, y1}; }

std::vector<double> circle(double cx, double cy, double r, int segments) {
  std::vector<double> pts;
  for (int i = 0; i < segments; ++i) {
    const double a = 2 * std::numbers::pi * i / segments;
    pts.push_back(cx + r * std::cos(a));
    pts.push_back(cy + r * std::sin(a));
  }
  return pts;
}

px::Clip clip_of(const Polygons& p, const px::Clip* now = nullptr, px::FillRule rule = px::FillRule::nonzero) {
  return px::clip_to(kWidth, kHeight, now, p.points, p.sizes, rule);
}

struct Case {
  std::string name;
  std::function<px::Clip()> make;
  // what the clip is: its rectangle (x0, y0, x1, y1) and whether it has a mask
  std::array<std::int64_t, 4> box;
  bool mask;
};

std::vector<Case> cases() {
  const auto one = [](std::vector<double> pts, px::FillRule rule = px::FillRule::nonzero) {
    Polygons p;
    p.add(std::move(pts));
    return clip_of(p, nullptr, rule);
  };
  return {
      {"a rectangle of whole pixels", [=] { return one(rectangle(17, 5, 260, 33)); }, {17, 5, 260, 33}, false},
      {"a rectangle of whole pixels given the other way round, closed by a fifth point",
       [=] { return one({40, 30, 40, 2, 90, 2, 90, 30, 40, 30}); }, {40, 2, 90, 30}, false},
      {"a rectangle through pixels", [=] { return one(rectangle(10.5, 3.25, 200.75, 30.5)); }, {10, 3, 201, 31}, true},
      {"a circle", [=] { return one(circle(150, 20, 18.3, 180)); }, {131, 1, 169, 39}, true},
      {"a ring by the even-odd rule",
       [=] {
         Polygons p;
         p.add(rectangle(20, 2, 120, 38));
         p.add(rectangle(50, 10, 90, 30));
         return clip_of(p, nullptr, px::FillRule::evenodd);
       },
       {20, 2, 120, 38},
       true},
      {"a circle within a rectangle of whole pixels",
       [=] {
         Polygons r, c;
         r.add(rectangle(0, 0, 140, 30));
         c.add(circle(140, 20, 18.3, 180));
         const px::Clip outer = clip_of(r);
         return clip_of(c, &outer);
       },
       {121, 1, 140, 30},
       true},
      {"a rectangle of whole pixels within a circle",
       [=] {
         Polygons r, c;
         c.add(circle(140, 20, 18.3, 180));
         r.add(rectangle(130, 0, 300, 41));
         const px::Clip outer = clip_of(c);
         return clip_of(r, &outer);
       },
       {130, 1, 159, 39},
       true},
      {"a turned square", [=] { return one({100, 0, 120, 20, 100, 40, 80, 20}); }, {80, 0, 120, 40}, true},
      {"a path of nothing", [] { return clip_of({}); }, {0, 0, 0, 0}, false},
      {"a rectangle wholly off the store", [=] { return one(rectangle(-90, -40, -10, -2)); }, {0, 0, 0, 0}, false},
      {"a circle wholly off the store", [=] { return one(circle(400, 20, 30, 64)); }, {0, 0, 0, 0}, false},
      {"a triangle of huge coordinates over all the store", [=] { return one({-1e15, -1e15, 3e15, 0, -1e15, 1e15}); },
       {0, 0, kWidth, kHeight}, false},
      {"a path of 200,000 points", [=] { return one(circle(60, 20, 15.5, 200000)); }, {44, 4, 76, 36}, true},
  };
}

std::vector<InstructionSet> sets_above_scalar() {
  std::vector<InstructionSet> sets;
  for (auto t = static_cast<int>(InstructionSet::sse2); t <= static_cast<int>(raster::best_instruction_set()); ++t)
    sets.push_back(static_cast<InstructionSet>(t));
  return sets;
}

TEST(RasterClip, EachClipIsARectangleOrAMaskAsItsShapeAsks) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const px::Clip clip = c.make();
    EXPECT_EQ((std::array<std::int64_t, 4>{clip.x0, clip.y0, clip.x1, clip.y1}), c.box);
    EXPECT_EQ(!clip.mask.empty(), c.mask);
    if (c.mask) {
      EXPECT_EQ(clip.mask.size(), static_cast<std::size_t>((clip.x1 - clip.x0) * (clip.y1 - clip.y0)));
    }
  }
}

TEST(RasterClip, ACircleSharesEachPixelByTheAreaItCovers) {
  Polygons p;
  p.add(circle(150, 20, 18.3, 720));
  const px::Clip clip = clip_of(p);
  ASSERT_FALSE(clip.mask.empty());
  int worst = 0;
  for (std::int64_t y = clip.y0; y < clip.y1; ++y) {
    for (std::int64_t x = clip.x0; x < clip.x1; ++x) {
      constexpr int kN = 32;
      int inside = 0;
      for (int j = 0; j < kN; ++j) {
        for (int i = 0; i < kN; ++i) {
          const double dx = static_cast<double>(x) + (i + 0.5) / kN - 150, dy = static_cast<double>(y) + (j + 0.5) / kN - 20;
          inside += dx * dx + dy * dy < 18.3 * 18.3 ? 1 : 0;
        }
      }
      const int share = clip.shares(y)[x - clip.x0];
      worst = std::max(worst, std::abs(share - static_cast<int>(std::lround(255.0 * inside / (kN * kN)))));
    }
  }
  // four sub-rows with exact spans: within 1/16 of the area, as a path's fill
  EXPECT_LE(worst, 17);
  // and the ring's inside shares nothing
  Polygons ring;
  ring.add(rectangle(20, 2, 120, 38));
  ring.add(rectangle(50, 10, 90, 30));
  const px::Clip even_odd = clip_of(ring, nullptr, px::FillRule::evenodd);
  EXPECT_EQ(even_odd.shares(20)[70 - even_odd.x0], 0);
  EXPECT_EQ(even_odd.shares(5)[70 - even_odd.x0], 255);
}

TEST(RasterClip, AMaskOfManyRowsIsTheCoverageAFillGives) {
  // (a box of more than a megabyte of pixels, made a strip of rows at a time)
  constexpr std::uint32_t kW = 1200, kH = 700;
  Polygons p;
  p.add(circle(600, 351.5, 340.25, 2000));
  const px::Clip clip = px::clip_to(kW, kH, nullptr, p.points, p.sizes, px::FillRule::nonzero);
  ASSERT_FALSE(clip.mask.empty());
  std::vector<std::uint8_t> filled(std::size_t{kW} * kH * 4, 0);
  px::Paint opaque;
  opaque.num[3] = 255;
  px::fill_polygons({filled, kW, kH, false}, opaque, {}, p.points, p.sizes);
  int worst = 0;
  for (std::int64_t y = 0; y < kH; ++y) {
    for (std::int64_t x = 0; x < kW; ++x) {
      const bool in_box = x >= clip.x0 && x < clip.x1 && y >= clip.y0 && y < clip.y1;
      const int share = in_box ? clip.shares(y)[x - clip.x0] : 0;
      worst = std::max(worst, std::abs(share - filled[static_cast<std::size_t>(y * kW + x) * 4 + 3]));
    }
  }
  EXPECT_LE(worst, 1);
}

TEST(RasterClip, TheSameShapesWithinTheSameClipTakeTheClipMadeBefore) {
  px::ClipsMade made;
  Polygons c, d, r;
  c.add(circle(150, 20, 18.3, 180));
  d.add(circle(150, 20, 18.4, 180));
  r.add(rectangle(0, 0, 140, 30));
  const auto outer = made.clip_to(kWidth, kHeight, nullptr, r.points, r.sizes, px::FillRule::nonzero);
  const auto first = made.clip_to(kWidth, kHeight, outer, c.points, c.sizes, px::FillRule::nonzero);
  EXPECT_EQ(made.clip_to(kWidth, kHeight, outer, c.points, c.sizes, px::FillRule::nonzero), first);
  EXPECT_EQ(made.clip_to(kWidth, kHeight, nullptr, r.points, r.sizes, px::FillRule::nonzero), outer);
  // another shape, clip, rule or store size makes a clip of its own
  for (const auto& other : {made.clip_to(kWidth, kHeight, outer, d.points, d.sizes, px::FillRule::nonzero),
                            made.clip_to(kWidth, kHeight, nullptr, c.points, c.sizes, px::FillRule::nonzero),
                            made.clip_to(kWidth, kHeight, outer, c.points, c.sizes, px::FillRule::evenodd),
                            made.clip_to(kWidth + 1, kHeight, outer, c.points, c.sizes, px::FillRule::nonzero)}) {
    EXPECT_NE(other, first);
  }
  EXPECT_NE(made.clip_to(kWidth, kHeight, outer, d.points, d.sizes, px::FillRule::nonzero)->mask, first->mask);
  // (the clips kept are few: the first made is let go after many others)
  for (int i = 0; i < 12; ++i) {
    Polygons e;
    e.add(circle(100, 20, 5 + i, 32));
    made.clip_to(kWidth, kHeight, nullptr, e.points, e.sizes, px::FillRule::nonzero);
  }
  EXPECT_NE(made.clip_to(kWidth, kHeight, nullptr, r.points, r.sizes, px::FillRule::nonzero), outer);
}

// Every call of two rows or more drawn with the band worker, which takes part in each, while held.
struct EveryCallInBands {
  raster::BandsHold hold;
  band_settings::Threshold threshold{0};
  EveryCallInBands() { raster::set_band_waits_for_worker(true); }
  ~EveryCallInBands() { raster::set_band_waits_for_worker(false); }
};

TEST(RasterClip, RandomCallsUnderEachClipDrawAsWithoutItWhereItSharesAll) {
  const EveryCallInBands bands;
  const std::vector<InstructionSet> sets = sets_above_scalar();
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const px::Clip clip = c.make();
    // the share of each pixel of the store
    std::vector<int> share(std::size_t{kWidth} * kHeight, 0);
    for (std::int64_t y = std::max<std::int64_t>(clip.y0, 0); y < std::min<std::int64_t>(clip.y1, kHeight); ++y) {
      for (std::int64_t x = std::max<std::int64_t>(clip.x0, 0); x < std::min<std::int64_t>(clip.x1, kWidth); ++x)
        share[static_cast<std::size_t>(y * kWidth + x)] = clip.mask.empty() ? 255 : clip.shares(y)[x - clip.x0];
    }
    for (unsigned seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE(testing::Message() << "seed " << seed);
      random_calls::Maker make(seed);
      const bool opaque = seed == 3;
      std::vector<std::uint8_t> clipped = make.pixels(kWidth, kHeight, opaque);
      std::vector<std::vector<std::uint8_t>> clipped_by_set(sets.size(), clipped);
      for (int i = 0; i < 60; ++i) {
        const random_calls::Call call = make.call(kWidth, kHeight);
        SCOPED_TRACE(testing::Message() << "call " << i << ": " << call.kind);
        const std::vector<std::uint8_t> before = clipped;
        std::vector<std::uint8_t> plain = clipped, given, given_plain;
        {
          const raster::InstructionSetForced forced(InstructionSet::scalar);
          call.draw({clipped, kWidth, kHeight, opaque, &clip}, given);
          call.draw({plain, kWidth, kHeight, opaque}, given_plain);
        }
        ASSERT_EQ(given, given_plain) << "what a call reads passes the clip by";
        for (std::size_t t = 0; t < sets.size(); ++t) {
          const raster::InstructionSetForced forced(sets[t]);
          call.draw({clipped_by_set[t], kWidth, kHeight, opaque, &clip}, given);
          ASSERT_EQ(clipped_by_set[t], clipped) << "instruction set " << static_cast<int>(sets[t]);
        }
        const bool passes = call.kind == "putImageData";
        // (copy and source-in lay the source scaled by the coverage, whatever was there: a part
        // shared is no mix of the two)
        const bool scales_source = call.op == px::Op::copy || call.op == px::Op::in;
        for (std::size_t k = 0; k < clipped.size(); ++k) {
          const int s = passes ? 255 : share[k / 4];
          const int got = clipped[k], was = before[k], all = plain[k];
          if (s == 255) {
            ASSERT_EQ(got, all) << "byte " << k << ", shared whole";
          } else if (s == 0) {
            ASSERT_EQ(got, was) << "byte " << k << ", shared not at all";
          } else if (!scales_source) {
            ASSERT_TRUE(got >= std::min(was, all) - 1 && got <= std::max(was, all) + 1)
                << "byte " << k << " at share " << s << ": " << got << " not between " << was << " and " << all;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace clip_test
