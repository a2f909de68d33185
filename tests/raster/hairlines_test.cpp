// Strokes at most a pixel wide drawn as hairlines (raster/hairlines.h): which strokes are, and
// what each segment lays: across every pixel step along it the line's whole coverage (its width),
// centred on the line, and along it the length it covers (lengthened at each end by half a pixel
// by a square cap, by π/8 by a round one), at any angle and fractional place, and cut to the
// store however far its ends lie outside it; a large stroke, gathered a band of rows at a time,
// lays what a small one does; a solid colour laid pixel by pixel lays the bytes of the fill's runs.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "raster/hairlines.h"
#include "raster/instruction_sets.h"
#include "raster/path.h"
#include "raster/raster.h"

namespace hairlines_test {
namespace {

namespace px = raster;

constexpr std::uint32_t kWidth = 64, kHeight = 48;

TEST(RasterHairlines, StrokesNoWiderThanAPixelAlongAnyDirectionAreHairlines) {
  struct Case {
    const char* name;
    double line_width;
    std::array<double, 6> m;
    bool thin;
  };
  const Case cases[] = {
      {"a pixel wide", 1, {1, 0, 0, 1, 0, 0}, true},
      {"half a pixel", 0.5, {1, 0, 0, 1, 3, 4}, true},
      {"a little over a pixel", 1.01, {1, 0, 0, 1, 0, 0}, false},
      {"two wide at half the size", 2, {0.5, 0, 0, 0.5, 0, 0}, true},
      {"a pixel wide, turned", 1, {std::cos(0.3), std::sin(0.3), -std::sin(0.3), std::cos(0.3), 0, 0}, true},
      {"under a pixel by area, two across", 0.9, {2, 0, 0, 0.4, 0, 0}, false},
      {"a transform of no area", 0.5, {1, 0, 2, 0, 0, 0}, false},
  };
  for (const Case& c : cases) {
    px::Path path;
    path.set_transform(c.m);
    const px::StrokeStyle style{path.half_width(c.line_width), px::Join::miter, px::Cap::butt, 10};
    EXPECT_EQ(px::thin_stroke(style, c.m), c.thin) << c.name;
  }
}

// The alpha of each pixel once the stroke is laid in opaque white over a clear store.
std::vector<double> alphas(const px::Path& path, const px::StrokeStyle& style) {
  std::vector<std::uint8_t> bytes(std::size_t{kWidth} * kHeight * 4, 0);
  const px::Store store{bytes, kWidth, kHeight, false};
  px::Paint white;
  white.num = {255, 255, 255, 255};
  path.stroke(store, white, {}, style);
  std::vector<double> out(std::size_t{kWidth} * kHeight);
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = bytes[i * 4 + 3] / 255.0;
  return out;
}

TEST(RasterHairlines, EachStepAlongASegmentCoversItsWidthCentredOnTheLine) {
  struct Case {
    std::string name;
    double x0, y0, x1, y1, width;
    px::Cap cap;
  };
  std::vector<Case> cases;
  for (int k = 0; k < 16; ++k) {
    const double a = k * std::numbers::pi / 16 + 0.02, r = 18.3;
    cases.push_back({"at " + std::to_string(k) + "/16 of a half turn", 31.7 - r * std::cos(a), 24.2 - r * std::sin(a),
                     31.7 + r * std::cos(a), 24.2 + r * std::sin(a), 1, px::Cap::butt});
  }
  cases.push_back({"along a row's middle", 4, 10.5, 60, 10.5, 1, px::Cap::butt});
  cases.push_back({"between two rows", 4.25, 20, 59.5, 20, 1, px::Cap::butt});
  cases.push_back({"down a column, half a pixel wide", 30.3, 3.6, 30.3, 44.1, 0.5, px::Cap::butt});
  cases.push_back({"steep, a third of a pixel wide, square ends", 12.2, 40.7, 19.9, 5.1, 1.0 / 3, px::Cap::square});
  cases.push_back({"shallow, round ends", 58.6, 30.3, 6.4, 37.9, 0.75, px::Cap::round});
  for (const Case& c : cases) {
    px::Path path;
    path.move_to(c.x0, c.y0);
    path.line_to(c.x1, c.y1);
    const std::vector<double> got = alphas(path, {c.width / 2, px::Join::miter, c.cap, 10});
    const double dx = c.x1 - c.x0, dy = c.y1 - c.y0, len = std::hypot(dx, dy);
    const bool across = std::fabs(dx) >= std::fabs(dy);
    const double extend = c.cap == px::Cap::butt ? 0 : c.cap == px::Cap::square ? 0.5 : std::numbers::pi / 8;
    // along the major axis, the line's ends (with its caps) and a step's place
    double u0 = (across ? c.x0 : c.y0) - extend * (across ? dx : dy) / len;
    double u1 = (across ? c.x1 : c.y1) + extend * (across ? dx : dy) / len;
    if (u1 < u0) std::swap(u0, u1);
    const std::uint32_t steps = across ? kWidth : kHeight, span = across ? kHeight : kWidth;
    double ink = 0;
    int touched = 0;
    for (std::uint32_t i = 0; i < steps; ++i) {
      double sum = 0, moment = 0;
      for (std::uint32_t j = 0; j < span; ++j) {
        const double a = across ? got[std::size_t{j} * kWidth + i] : got[std::size_t{i} * kWidth + j];
        sum += a;
        touched += a > 0;
        moment += a * (j + 0.5);
      }
      ink += sum;
      const double covered = std::min<double>(u1, i + 1) - std::max<double>(u0, i);
      if (covered <= 0) {
        EXPECT_EQ(sum, 0) << c.name << ": step " << i << " lies off the line";
        continue;
      }
      // (each pixel rounded to a byte: half a level each)
      EXPECT_NEAR(sum, c.width * covered, 1.5 / 255) << c.name << ": step " << i;
      if (covered < 1 || c.width * covered < 0.2) continue;
      const double middle = i + 0.5, v = across ? c.y0 + (middle - c.x0) * dy / dx : c.x0 + (middle - c.y0) * dx / dy;
      EXPECT_NEAR(moment / sum, v, 0.03) << c.name << ": step " << i << "'s middle";
    }
    // (each pixel rounded to a byte)
    EXPECT_NEAR(ink, c.width * (u1 - u0), touched * 0.5 / 255) << c.name;
  }
}

TEST(RasterHairlines, ALineWhoseEndsLieFarOffTheStoreIsCutToIt) {
  px::Path path;
  path.move_to(-1e12, 10.5);
  path.line_to(1e12, 10.5);
  path.move_to(20.5, -3e15);
  path.line_to(20.5, 4e15);
  const std::vector<double> got = alphas(path, {0.5, px::Join::miter, px::Cap::butt, 10});
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      EXPECT_EQ(got[std::size_t{y} * kWidth + x], y == 10 || x == 20 ? 1 : 0) << x << "," << y;
    }
  }
}

// A stroke whose box is large gathers its coverage a band of rows at a time: the same lines drawn
// on a large store and within a small clip of it (so their box is one band) lay the same pixels
// there.
TEST(RasterHairlines, ALargeStrokeLaysWhatASmallOneDoes) {
  constexpr std::uint32_t kLarge = 900;
  px::Path path;
  for (int k = 0; k < 9; ++k) {
    const double a = k * 0.37 + 0.1;
    path.move_to(450.3 + 20 * std::cos(a), 450.6 + 20 * std::sin(a));
    path.line_to(450.3 + 440 * std::cos(a), 450.6 + 440 * std::sin(a));
  }
  path.move_to(335.2, 741.3);
  path.line_to(597.7, 751.9);
  path.move_to(3.5, 890);
  for (int i = 1; i < 60; ++i) path.line_to(3.5 + i * 14.9, i % 2 ? 880.25 : 896.8);
  path.close();
  const px::StrokeStyle style{0.4, px::Join::miter, px::Cap::round, 10};
  px::Paint paint;
  paint.num = {40, 200, 90, 230};
  // (the large box's rows from 450 to 900 go in two bands, apart at row 746, which four of the
  // lines cross within the clip, one of them shallow)
  px::Clip small{330, 700, 600, 800, {}, {}};
  std::vector<std::uint8_t> whole(std::size_t{kLarge} * kLarge * 4, 0), clipped = whole;
  ASSERT_TRUE(path.stroke({whole, kLarge, kLarge, false}, paint, {}, style));
  ASSERT_TRUE(path.stroke({clipped, kLarge, kLarge, false, &small}, paint, {}, style));
  int marked = 0;
  for (std::uint32_t y = 700; y < 800; ++y) {
    for (std::uint32_t x = 330; x < 600; ++x) {
      for (std::uint32_t k = 0; k < 4; ++k) {
        const std::size_t i = (std::size_t{y} * kLarge + x) * 4 + k;
        EXPECT_NEAR(whole[i], clipped[i], 1) << x << "," << y;
        marked += k == 3 && clipped[i] > 0;
      }
    }
  }
  EXPECT_GT(marked, 200);
}

// A solid colour laid over where no mask clips is laid a pixel at a time straight from the gathered
// coverage: the bytes are those the fill's runs lay (as under a mask whose every share is whole),
// over pixels of every value, at any width, alpha and global alpha, opaque or not, in every
// instruction set.
TEST(RasterHairlines, ASolidColourLaidOverLaysTheBytesOfTheFillsRuns) {
  px::Path path;
  path.move_to(3.3, 40.2);
  for (int i = 1; i < 12; ++i) path.line_to(3.3 + i * 5.1, i % 2 ? 4.7 + i : 44.1 - i * 0.6);
  path.move_to(60.5, 2.5);
  path.line_to(2.5, 10.25);
  path.line_to(31.7, 46.9);
  path.close();
  px::Clip whole{0, 0, kWidth, kHeight, std::vector<std::uint8_t>(std::size_t{kWidth} * kHeight, 255), {}};
  std::vector<std::uint8_t> under(std::size_t{kWidth} * kHeight * 4);
  for (std::size_t i = 0; i < under.size(); ++i) under[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
  for (int set = 0; set <= static_cast<int>(px::best_instruction_set()); ++set) {
    const px::InstructionSetForced forced(static_cast<px::InstructionSet>(set));
    for (const double width : {0.3, 0.75, 1.0}) {
      for (const double alpha : {1.0, 0.55}) {
        for (const double colour_alpha : {255.0, 130.0}) {
          for (const bool opaque : {false, true}) {
            SCOPED_TRACE(testing::Message() << "instruction set " << set << ", width " << width << ", alpha " << alpha
                                            << ", colour's alpha " << colour_alpha << (opaque ? ", opaque" : ""));
            px::Paint paint;
            paint.num = {colour_alpha * 0.2, colour_alpha * 0.9, colour_alpha * 0.55, colour_alpha};
            const px::StrokeStyle style{width, px::Join::miter, px::Cap::square, 10};
            std::vector<std::uint8_t> laid = under, by_runs = under;
            ASSERT_TRUE(path.stroke({laid, kWidth, kHeight, opaque}, paint, {px::Op::over, alpha}, style));
            ASSERT_TRUE(path.stroke({by_runs, kWidth, kHeight, opaque, &whole}, paint, {px::Op::over, alpha}, style));
            EXPECT_EQ(laid, by_runs);
            EXPECT_NE(laid, under);
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace hairlines_test
