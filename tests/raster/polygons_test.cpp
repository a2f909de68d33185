// Polygons filled by the nonzero rule (raster.h's fill_polygons) against the rule worked out
// plainly: each pixel row's four sub-rows, every edge's crossing with each, the spans where the
// winding is not zero and each pixel's share of their length. The shapes are the ones whose row
// walk is hardest: many edges beginning on one row (a zigzag's teeth, both sides of a stroke) in
// an order far from their order along the row, crossing each other, overlapping; sides that go on
// the same way taken as one edge that bends within rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "raster/raster.h"

namespace px = raster;

namespace polygons_test {
namespace {

constexpr std::uint32_t kWidth = 301, kHeight = 83;

// The coverage of each pixel of the store by the polygons, by the rule's plain working.
std::vector<double> plain_coverage(const std::vector<double>& points, const std::vector<double>& sizes) {
  std::vector<double> cover(std::size_t{kWidth} * kHeight, 0);
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    for (int sub = 0; sub < 4; ++sub) {
      const double sy = y + 0.125 + sub * 0.25;
      std::vector<std::pair<double, int>> crossings;
      std::size_t at = 0;
      for (const double size : sizes) {
        const auto n = static_cast<std::size_t>(size);
        for (std::size_t i = 0; i < n; ++i) {
          const std::size_t j = (i + 1) % n;
          const double xa = points[at + 2 * i], ya = points[at + 2 * i + 1];
          const double xb = points[at + 2 * j], yb = points[at + 2 * j + 1];
          if (ya == yb || sy < std::min(ya, yb) || sy >= std::max(ya, yb)) continue;
          const double xt = ya < yb ? xa : xb, yt = std::min(ya, yb);
          crossings.emplace_back(xt + (sy - yt) * (xb - xa) / (yb - ya), ya < yb ? 1 : -1);
        }
        at += 2 * n;
      }
      std::ranges::sort(crossings);
      int wind = 0;
      double start = 0;
      for (const auto& [x, w] : crossings) {
        const int before = wind;
        wind += w;
        if (before == 0 && wind != 0) start = x;
        if (before == 0 || wind != 0) continue;
        for (std::uint32_t px_at = 0; px_at < kWidth; ++px_at) {
          const double covered = std::min<double>(x, px_at + 1) - std::max<double>(start, px_at);
          if (covered > 0) cover[std::size_t{y} * kWidth + px_at] += covered * 0.25;
        }
      }
    }
  }
  return cover;
}

// A zigzag band of `teeth` teeth between rows top and bottom, `thick` across: its upper side from
// left to right, its lower side back, so that every tooth's edges begin on the same rows.
std::vector<double> zigzag(double left, double right, double top, double bottom, int teeth, double thick) {
  std::vector<double> out;
  for (int i = 0; i <= 2 * teeth; ++i) {
    out.push_back(left + (right - left) * i / (2 * teeth));
    out.push_back(i % 2 ? bottom : top);
  }
  for (int i = 2 * teeth; i >= 0; --i) {
    out.push_back(left + (right - left) * i / (2 * teeth) + thick);
    out.push_back(i % 2 ? bottom : top);
  }
  return out;
}

// A circle of n sides about (x, y).
std::vector<double> circle(double x, double y, double r, int n) {
  std::vector<double> out;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * std::numbers::pi * i / n;
    out.insert(out.end(), {x + r * std::cos(a), y + r * std::sin(a)});
  }
  return out;
}

// A bar from the store's top to its bottom, `thick` across, leaning by `lean` pixels over its
// height; wound the other way when `back`.
std::vector<double> bar(double x, double lean, double thick, bool back = false) {
  std::vector<double> out = {x, -0.6, x + thick, -0.6, x + thick + lean, kHeight + 0.7, x + lean, kHeight + 0.7};
  if (back) {
    for (std::size_t i = 0; i < 4; i += 2) {
      std::swap(out[i], out[6 - i]);
      std::swap(out[i + 1], out[7 - i]);
    }
  }
  return out;
}

TEST(RasterPolygons, ShapesWithManyEdgesBeginningOnOneRowFillAsTheRuleWorkedOutPlainly) {
  struct Shape {
    std::string name;
    std::vector<std::vector<double>> polygons;
  };
  std::vector<double> turned = zigzag(10, 290, 5.3, 70.6, 90, 2.5);
  for (std::size_t i = 0; i < turned.size(); i += 2) std::swap(turned[i], turned[i + 1]);
  const std::vector<Shape> cases = {
      {"a zigzag of 150 teeth, thin", {zigzag(5, 295, 10, 70, 150, 1.3)}},
      {"a zigzag of 60 teeth at fractional rows, its sides overlapping", {zigzag(3.7, 280.2, 4.4, 77.9, 60, 9.6)}},
      {"two zigzags crossing, the second wound the other way",
       {zigzag(5, 295, 10, 70, 40, 3), [] {
          std::vector<double> z = zigzag(12, 288, 20.5, 60.5, 33, 4);
          std::vector<double> back;
          for (std::size_t i = z.size(); i >= 2; i -= 2) back.insert(back.end(), {z[i - 2], z[i - 1]});
          return back;
        }()}},
      {"a zigzag reaching past the store's top and bottom", {zigzag(-20, 320, -15, 95, 70, 5)}},
      {"a zigzag on its side", {turned}},
      // Rows whose edges all cross them from top to bottom in one order (a row's crossings
      // worked out as each edge's steps), with edges steep enough that a row's four crossings lie
      // in one pixel, and others not
      {"bars leaning little and much, apart", {bar(10.3, 3.2, 4.5), bar(40, -6.1, 0.4), bar(60.5, 30, 7), bar(120, -80, 12),
                                                bar(200.25, 0.5, 2.75), bar(250, 9.9, 1)}},
      {"bars overlapping, one wound the other way", {bar(10, 5, 30), bar(25.5, 3, 30), bar(30.2, -2, 8, true),
                                                     bar(100, 20, 15, true), bar(108, 20, 15, true)}},
      {"bars crossing each other within rows", {bar(50, 40, 9), bar(90, -40, 9), bar(150, 1.5, 8), bar(151, -1.5, 8)}},
      {"bars past the store's left and right sides", {bar(-3.4, 2.6, 9), bar(-30, 10, 45.3), bar(290.6, 14, 15),
                                                      bar(299.2, -0.9, 1.5)}},
      {"a steep zigzag, its teeth beginning at the top and bottom", {zigzag(2.3, 290, -1.5, 84.2, 12, 3.3)}},
      // Edges of many sides: a curve cut finely; upright sides under a row high one after another
      // along the row (a row's sub-rows meet other sides, each upright); a side that bends across
      // the other within each row, in order with it at the row's middle and its first and last
      // sub-rows but not at the second (a rectangle beside it, so that its rows are more than the
      // two edges)
      {"a circle of 900 sides", {circle(150.3, 41.7, 38.2, 900)}},
      {"a staircase of steps under a row high", {[] {
         std::vector<double> out;
         for (int k = 0; 5 + 0.3 * (k + 1) <= 75; ++k)
           out.insert(out.end(), {10 + 0.7 * k, 5 + 0.3 * k, 10 + 0.7 * k, 5 + 0.3 * (k + 1)});
         out.insert(out.end(), {250, out.back(), 250, 5});
         return out;
       }()}},
      {"a band whose side bends across the other within each row", {[] {
         std::vector<double> out;
         for (int y = 10; y < 70; ++y) out.insert(out.end(), {20, static_cast<double>(y), 80, y + 0.375, 20, y + 0.625});
         out.insert(out.end(), {20, 70, 60, 70, 60, 10});
         return out;
       }(),
       {150, 5, 180, 5, 180, 78, 150, 78}}},
  };
  for (const Shape& c : cases) {
    std::vector<double> points, sizes;
    for (const std::vector<double>& polygon : c.polygons) {
      points.insert(points.end(), polygon.begin(), polygon.end());
      sizes.push_back(static_cast<double>(polygon.size() / 2));
    }
    px::Paint white;
    white.num = {255, 255, 255, 255};
    std::vector<std::uint8_t> filled(std::size_t{kWidth} * kHeight * 4, 0), plain = filled;
    const px::Store fill_store{filled, kWidth, kHeight, true}, plain_store{plain, kWidth, kHeight, true};
    px::fill_polygons(fill_store, white, {}, points, sizes);
    const std::vector<double> cover = plain_coverage(points, sizes);
    for (std::uint32_t y = 0; y < kHeight; ++y)
      px::lay_row(plain_store, white, {}, y, 0, kWidth,
                  std::span<const double>(cover.data() + std::size_t{y} * kWidth, kWidth));
    int worst = 0;
    std::size_t worst_at = 0, lit = 0;
    for (std::size_t i = 0; i < filled.size(); ++i) {
      const int off = std::abs(filled[i] - plain[i]);
      if (off > worst) worst = off, worst_at = i;
      lit += filled[i] != 0 ? 1 : 0;
    }
    // (the two sum a pixel's shares in other orders, which may round its byte the other way)
    EXPECT_LE(worst, 1) << c.name << ": pixel " << worst_at / 4 % kWidth << ", " << worst_at / 4 / kWidth;
    EXPECT_GT(lit, filled.size() / 20) << c.name;
    // Under a clip's rectangle of whole pixels: as the plain fill within it, nothing outside.
    px::Clip rect;
    rect.x0 = 37, rect.y0 = 9, rect.x1 = 263, rect.y1 = 71;
    std::vector<std::uint8_t> clipped(filled.size(), 0);
    const px::Store clip_store{clipped, kWidth, kHeight, true, &rect};
    px::fill_polygons(clip_store, white, {}, points, sizes);
    worst = 0;
    for (std::size_t i = 0; i < clipped.size(); ++i) {
      const std::size_t x = i / 4 % kWidth, y = i / 4 / kWidth;
      const bool within = x >= 37 && x < 263 && y >= 9 && y < 71;
      const int off = std::abs(clipped[i] - (within ? plain[i] : 0));
      if (off > worst) worst = off, worst_at = i;
    }
    EXPECT_LE(worst, 1) << c.name << " under a clip: pixel " << worst_at / 4 % kWidth << ", " << worst_at / 4 / kWidth;
  }
}

}  // namespace
}  // namespace polygons_test
