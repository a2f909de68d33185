// Every instruction set's row kernels this processor runs against the scalar ones on one machine: seeded
// random calls of every kind drawn with each, the stores (and what the calls give) compared byte for
// byte after every call.
#include "raster/instruction_sets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "raster/avx2.h"
#include "raster/paints.h"
#include "raster/path.h"
#include "raster/random_calls.h"

namespace {

using raster::InstructionSet;

// The instruction sets this processor runs above the scalar one.
std::vector<InstructionSet> sets_above_scalar() {
  std::vector<InstructionSet> sets;
  for (auto t = static_cast<int>(InstructionSet::sse2); t <= static_cast<int>(raster::best_instruction_set()); ++t)
    sets.push_back(static_cast<InstructionSet>(t));
  return sets;
}

const char* set_name(InstructionSet t) {
  constexpr const char* kNames[] = {"scalar", "SSE2", "AVX2", "AVX-512"};
  return kNames[static_cast<int>(t)];
}

TEST(RasterInstructionSets, TheSwitchForcesAnInstructionSetAndGivesTheProcessorsBack) {
  const InstructionSet best = raster::best_instruction_set();
  for (auto t = static_cast<int>(InstructionSet::scalar); t <= static_cast<int>(best); ++t) {
    const raster::InstructionSetForced forced(static_cast<InstructionSet>(t));
    EXPECT_EQ(raster::kernels().set, static_cast<InstructionSet>(t));
  }
  EXPECT_EQ(raster::kernels().set, best) << "the processor's instruction set back";
  {
    const raster::InstructionSetForced above(InstructionSet::avx512);
    EXPECT_EQ(raster::kernels().set, best) << "no instruction set above the processor's";
  }
#if defined(__x86_64__)
  EXPECT_GE(best, InstructionSet::sse2) << "every x86-64 processor runs SSE2";
#endif
}

TEST(RasterInstructionSets, SeededRandomCallsOfEveryKindGiveTheScalarBytesInEveryInstructionSet) {
  const std::vector<InstructionSet> sets = sets_above_scalar();
  if (sets.empty()) GTEST_SKIP() << "this build has the scalar instruction set alone";
  constexpr int kCalls = 300;
  for (unsigned seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    random_calls::Maker make(seed);
    // odd widths past 256, so runs end anywhere in a vector and the colour tables pay
    const std::uint32_t width = 300 + seed % 7, height = 37 + seed % 5;
    const bool opaque = seed % 3 == 0;
    std::vector<std::uint8_t> scalar = make.pixels(width, height, opaque);
    std::vector<std::vector<std::uint8_t>> drawn_by_set(sets.size(), scalar);
    for (int i = 0; i < kCalls; ++i) {
      const random_calls::Call call = make.call(width, height);
      std::vector<std::uint8_t> given_scalar;
      {
        const raster::InstructionSetForced forced(InstructionSet::scalar);
        call.draw({scalar, width, height, opaque}, given_scalar);
      }
      for (std::size_t t = 0; t < sets.size(); ++t) {
        std::vector<std::uint8_t> given;
        {
          const raster::InstructionSetForced forced(sets[t]);
          call.draw({drawn_by_set[t], width, height, opaque}, given);
        }
        ASSERT_EQ(drawn_by_set[t], scalar) << set_name(sets[t]) << ", call " << i << ": " << call.kind;
        ASSERT_EQ(given, given_scalar) << set_name(sets[t]) << ", call " << i << ": " << call.kind;
      }
    }
  }
}

// A gradient's table of see-through stops, at one of the sizes the raster reads.
std::vector<double> table_of(std::size_t size, const std::vector<double>& offsets = {0, 0.35, 1},
                             const std::vector<double>& colours = {255, 230, 160, 0.9, 255, 140, 40, 0.4, 20, 80, 200, 0}) {
  std::vector<double> table(size, 0.0);
  raster::gradient_table(offsets, colours, table);
  return table;
}

// Stores drawn alike, one by the scalar instruction set and one by each instruction set above it, compared
// after each draw.
struct EverySet {
  std::uint32_t width, height;
  bool opaque;
  std::vector<std::uint8_t> scalar;
  std::vector<InstructionSet> sets = sets_above_scalar();
  std::vector<std::vector<std::uint8_t>> drawn_by_set = std::vector<std::vector<std::uint8_t>>(sets.size(), scalar);

  template <class Draw>
  void draw(const Draw& call) {
    {
      const raster::InstructionSetForced forced(InstructionSet::scalar);
      call(raster::Store{scalar, width, height, opaque});
    }
    for (std::size_t t = 0; t < sets.size(); ++t) {
      const raster::InstructionSetForced forced(sets[t]);
      call(raster::Store{drawn_by_set[t], width, height, opaque});
    }
  }

  // The first instruction set whose store differs from the scalar one's, or an empty text.
  std::string unlike() const {
    for (std::size_t t = 0; t < sets.size(); ++t)
      if (drawn_by_set[t] != scalar) return set_name(sets[t]);
    return {};
  }
};

TEST(RasterInstructionSets, RadialGradientsOfEveryShapeGiveTheScalarBytesByEveryOperation) {
  if (sets_above_scalar().empty()) GTEST_SKIP() << "this build has the scalar instruction set alone";
  // x0, y0, r0, x1, y1, r1 on a store of 301 × 61
  struct Shape {
    const char* name;
    std::array<double, 6> circles;
  };
  const Shape kShapes[] = {
      {"concentric, growing", {150.5, 30.25, 0, 150.5, 30.25, 170}},
      {"concentric, shrinking", {150, 30, 90, 150, 30, 5}},
      {"focal, start inside", {120, 20, 4, 150, 30, 160}},
      {"circles apart (a cone, nothing beyond it)", {40, 30, 10, 250, 35, 30}},
      {"start touching the end from inside", {110, 30, 0, 150, 30, 40}},
      {"equal circles apart", {100, 30, 20, 180, 30, 20}},
      {"equal circles, one centre", {150, 30, 20, 150, 30, 20}},
  };
  const raster::Op kOps[] = {raster::Op::over, raster::Op::in, raster::Op::copy, raster::Op::lighter, raster::Op::out};
  const std::vector<double> tables[] = {table_of(raster::kFullGradientTable), table_of(raster::kTable * 4)};
  random_calls::Maker make(7);
  for (const bool opaque : {false, true}) {
    EverySet both{301, 61, opaque, make.pixels(301, 61, opaque)};
    for (const Shape& shape : kShapes) {
      for (const std::vector<double>& table : tables) {
        raster::Paint paint;
        paint.kind = raster::PaintKind::radial;
        const auto& c = shape.circles;
        paint.num = {1, 0, 0, 1, 0, 0, c[0], c[1], c[2], c[3], c[4], c[5]};
        paint.table = table;
        for (const raster::Op op : kOps) {
          for (const double alpha : {1.0, 0.6}) {
            SCOPED_TRACE(testing::Message() << shape.name << ", op " << static_cast<int>(op) << ", alpha " << alpha
                                            << ", table " << table.size() << (opaque ? ", opaque" : ""));
            const raster::Blend blend{op, alpha};
            // whole rows, then a disc whose edge pixels are laid at their coverage
            both.draw([&](const raster::Store& s) { raster::rect(s, paint, blend, 0, 301, 0, 61); });
            ASSERT_EQ(both.unlike(), "") << "a rectangle";
            both.draw([&](const raster::Store& s) {
              raster::Path disc;
              disc.arc(150.3, 30.6, 26.5, 0, 2 * std::numbers::pi, false);
              disc.fill(s, paint, blend);
            });
            ASSERT_EQ(both.unlike(), "") << "a disc";
          }
        }
      }
    }
  }
}

// 'lighter' adds a colour to a pixel by bytes where the sum rounds as the colour does: a colour
// whose every channel is a half (255 at alpha 0.5) rounds with the pixel's own byte instead
// (ties to even), which the wide path must leave to the double sum.
TEST(RasterInstructionSets, LighterGradientsAddAsTheDoubleSumRounds) {
  if (sets_above_scalar().empty()) GTEST_SKIP() << "this build has the scalar instruction set alone";
  const std::vector<double> halves = table_of(raster::kFullGradientTable, {0, 1}, {255, 255, 255, 0.5, 255, 255, 255, 0.5});
  const std::vector<double> see_through = table_of(raster::kFullGradientTable);
  random_calls::Maker make(3);
  for (const bool opaque : {false, true}) {
    for (const std::vector<double>* table : {&halves, &see_through}) {
      EverySet both{61, 7, opaque, make.pixels(61, 7, opaque)};
      raster::Paint paint;
      paint.kind = raster::PaintKind::linear;
      paint.num = {0, 1.0 / 61, 0};
      paint.table = *table;
      both.draw([&](const raster::Store& s) { raster::rect(s, paint, {raster::Op::lighter, 1}, 0, 61, 0, 7); });
      ASSERT_EQ(both.unlike(), "") << (table == &halves ? "halves" : "see-through") << (opaque ? ", opaque" : "");
    }
  }
}

// Each pixel's table index, wide against radial_t's, over shapes drawn at random: turned and
// scaled, circles inside, touching and apart, far from the origin, with indices along rows that
// cross many steps of the table (the wide path works them out in floats and must find every one).
#if defined(__x86_64__)
TEST(RasterInstructionSets, RadialGradientIndicesAreRadialTsAlongEveryRow) {
  if (raster::best_instruction_set() < InstructionSet::avx2) GTEST_SKIP() << "this processor has no AVX2";
  std::mt19937 random(5);
  const auto in = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
  std::vector<std::uint16_t> wide(1400), scalar(1400);
  int unlike = 0;
  for (int shape = 0; shape < 400; ++shape) {
    const double far = shape % 50 == 49 ? 1e20 : shape % 10 == 9 ? 1e6 : 1;
    const double ox = in(-200, 1400) * far, oy = in(-200, 900) * far;
    const double r0 = shape % 4 == 0 ? 0 : in(0, 300);
    // the end circle: around the start (focal), beside it, or equal
    const double angle = in(0, 2 * std::numbers::pi), apart = in(0, shape % 3 == 0 ? 600 : 60);
    const double r1 = shape % 7 == 0 ? r0 : in(0, 900);
    const double turn = in(0, 2 * std::numbers::pi), scale = shape % 2 ? 1 : in(0.2, 4);
    const std::array<double, 12> n = {std::cos(turn) / scale, std::sin(turn) / scale, -std::sin(turn) / scale,
                                      std::cos(turn) / scale, in(-50, 50), in(-50, 50), ox, oy, r0,
                                      ox + apart * std::cos(angle), oy + apart * std::sin(angle), r1};
    for (int row = 0; row < 12; ++row) {
      const double fy = std::floor(in(0, 720)) + 0.5;
      const std::int64_t x0 = static_cast<std::int64_t>(in(0, 40)), x1 = x0 + 1 + static_cast<std::int64_t>(in(0, 1300));
      raster::radial_indices_avx2(n, fy, x0, x1, wide.data());
      for (std::int64_t x = x0; x < x1; ++x) {
        const double fx = static_cast<double>(x) + 0.5;
        const double t = raster::radial_t(n[0] * fx + n[2] * fy + n[4], n[1] * fx + n[3] * fy + n[5], n);
        scalar[static_cast<std::size_t>(x - x0)] =
            std::isnan(t) ? raster::kNoIndex : static_cast<std::uint16_t>(raster::table_index(t));
      }
      for (std::int64_t x = x0; x < x1; ++x) {
        const auto i = static_cast<std::size_t>(x - x0);
        if (wide[i] != scalar[i] && ++unlike <= 5)
          ADD_FAILURE() << "shape " << shape << ", row " << fy << ", pixel " << x << ": " << wide[i] << " for "
                        << scalar[i];
      }
    }
  }
  EXPECT_EQ(unlike, 0);
}
#endif

TEST(RasterInstructionSets, PicturesScaledSmoothedOrNearestGiveTheScalarBytesInEveryInstructionSet) {
  if (sets_above_scalar().empty()) GTEST_SKIP() << "this build has the scalar instruction set alone";
  // A source whose pixels are clear, opaque and see-through, with runs of clear ones.
  random_calls::Maker make(11);
  const std::uint32_t sw = 23, sh = 17;
  std::vector<std::uint8_t> source = make.pixels(sw, sh, false);
  for (std::size_t i = 0; i < source.size(); i += 4)
    if ((i / 4) % 23 < 6) std::fill_n(source.begin() + static_cast<std::ptrdiff_t>(i), 4, 0);
  // and one whose every pixel hides what is under it (laid whole, the sample is the pixel)
  const std::vector<std::uint8_t> hiding = make.pixels(sw, sh, true);
  struct Scaling {
    double dx, dy, dw, dh, alpha;
    bool hiding = false;
    bool nearest = false;
  };
  const Scaling kCases[] = {
      {0, 0, 301, 61, 1},           // up, to the whole store
      {10.5, 3.25, 200, 40, 1},     // up at a fractional place
      {-7.75, -2.5, 160.3, 70, 0.6},  // past the edges, at an alpha
      {20, 5, 11.5, 8.5, 1},        // down
      {3, 3, 23, 17, 1},            // 1:1 (its source places all whole)
      {3.5, 3, 46, 17, 0.3},        // twice across, rows at whole places
      {1.3, 0.6, 290.5, 59.7, 1, true},   // opaque, up at a fractional place
      {-4.5, 2.25, 120, 50, 0.6, true},   // opaque, at an alpha
      {6.5, 4.25, 9.5, 7.25, 1, true},    // opaque, down
      {10.5, 3.25, 200, 40, 1, false, true},  // nearest, up at a fractional place
      {-7.75, -2.5, 160.3, 70, 0.6, false, true},  // nearest, past the edges, at an alpha
      {2.4, 1.6, 17.3, 12.1, 1, false, true},  // nearest, down
      {1.3, 0.6, 290.5, 59.7, 1, true, true},  // nearest, opaque, up at a fractional place
  };
  for (const bool opaque : {false, true}) {
    EverySet both{301, 61, opaque, make.pixels(301, 61, opaque)};
    for (const Scaling& c : kCases) {
      SCOPED_TRACE(testing::Message() << "at " << c.dx << ", " << c.dy << " drawn " << c.dw << " × " << c.dh
                                      << ", alpha " << c.alpha << (c.hiding ? ", opaque source" : "")
                                      << (c.nearest ? ", nearest" : "")
                                      << (opaque ? ", opaque" : ""));
      raster::Picture pic{.sx = 0, .sy = 0, .sw = sw, .sh = sh, .dx = c.dx, .dy = c.dy, .dw = c.dw, .dh = c.dh,
                          .m = {1, 0, 0, 1, 0, 0}, .inv = {1, 0, 0, 1, 0, 0}, .smooth = !c.nearest};
      const std::vector<std::uint8_t>& from = c.hiding ? hiding : source;
      const raster::Blend blend{raster::Op::over, c.alpha};
      both.draw([&](const raster::Store& s) { raster::draw_picture(s, from, sw, sh, pic, blend); });
      ASSERT_EQ(both.unlike(), "");
    }
  }
}

}  // namespace
