/*
 * Works out which window pixels to draw again and which quads reach them. Page boxes become whole
 * pixels, neighbouring boxes are joined, and the quads touching a box are returned as vertex
 * ranges. Changed boxes and quads are both scaled by the same helper, so they get the same
 * rounding and margin.
 */
#include "player/pixel_boxes.h"

#include <algorithm>
#include <cmath>

namespace player {
namespace {

struct Span {
  double first, end;  // pixels, the end not included
};

// The pixels along one side whose centres lie within [low, high] page pixels at that scale, a
// pixel more each way.
Span pixels_along(float low, float high, float scale) {
  // From 10 to 20 at scale 1.5 gives 14 up to, not including, 31. The result stays a double, as it
  // may be negative, huge or not a number.
  return {std::floor(double{low} * scale) - 1, std::ceil(double{high} * scale) + 1};
}

bool near(const PixelBox& a, const PixelBox& b, std::uint32_t gap) {
  // Summed in 64 bits so that an edge plus the gap can't wrap. With a gap of 4, a box ending at 10
  // is near one starting at 14, not 15.
  return std::uint64_t{a.left} <= std::uint64_t{b.right} + gap && std::uint64_t{b.left} <= std::uint64_t{a.right} + gap &&
         std::uint64_t{a.top} <= std::uint64_t{b.bottom} + gap && std::uint64_t{b.top} <= std::uint64_t{a.bottom} + gap;
}

PixelBox around(const PixelBox& a, const PixelBox& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

}  // namespace

std::optional<PixelBox> window_box(const PageBox& box, float scale_x, float scale_y, std::uint32_t width,
                                   std::uint32_t height) {
  const Span x = pixels_along(box.left, box.right, scale_x), y = pixels_along(box.top, box.bottom, scale_y);
  // The argument order matters: with the span's value first, max and min pass on a NaN, which the
  // test below then refuses before any cast.
  const double left = std::max(x.first, 0.0), right = std::min(x.end, static_cast<double>(width));
  const double top = std::max(y.first, 0.0), bottom = std::min(y.end, static_cast<double>(height));
  if (!(right > left) || !(bottom > top)) return std::nullopt;  // also when a side is not a number
  return PixelBox{static_cast<std::uint32_t>(left), static_cast<std::uint32_t>(top), static_cast<std::uint32_t>(right),
                  static_cast<std::uint32_t>(bottom)};
}

std::vector<PixelBox> joined_boxes(std::vector<PixelBox> boxes, std::uint32_t gap, std::size_t most) {
  // A box that grew may now reach one it was already compared with, so passes repeat until none
  // joins. Each join removes a box, so this ends.
  for (bool joined = true; joined;) {
    joined = false;
    for (std::size_t a = 0; a < boxes.size(); ++a) {
      for (std::size_t b = a + 1; b < boxes.size();) {
        if (near(boxes[a], boxes[b], gap)) {
          boxes[a] = around(boxes[a], boxes[b]);
          // The last box fills the gap, and b stays put so that it is compared next.
          boxes[b] = boxes.back();
          boxes.pop_back();
          joined = true;
        } else {
          ++b;
        }
      }
    }
  }
  if (boxes.size() > most) {
    PixelBox all = boxes.front();
    for (const PixelBox& box : boxes) all = around(all, box);
    boxes.assign(1, all);
  }
  return boxes;
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> quads_touching(std::span<const PageBox> quad_boxes,
                                                                    const PixelBox& changed, float scale_x,
                                                                    float scale_y, std::uint32_t first,
                                                                    std::uint32_t end, std::uint32_t gap) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
  if (first >= end) return ranges;
  // Rounded up so that a quad cut by the end counts: an end of 13 gives 3 quads.
  const std::size_t last_quad = std::min<std::size_t>(quad_boxes.size(), (std::size_t{end} + 5) / 6);
  for (std::size_t q = first / 6; q < last_quad; ++q) {
    const PageBox& box = quad_boxes[q];
    const Span x = pixels_along(box.left, box.right, scale_x), y = pixels_along(box.top, box.bottom, scale_y);
    // Not a number compares false: such a quad is drawn.
    if (x.end <= changed.left || x.first >= changed.right || y.end <= changed.top || y.first >= changed.bottom)
      continue;
    const auto from = std::max(first, static_cast<std::uint32_t>(q * 6));
    const auto to = std::min(end, static_cast<std::uint32_t>(q * 6 + 6));
    // With a gap of 2, a range ending at vertex 12 is extended by a quad starting at 24, but not
    // by one starting at 30.
    if (!ranges.empty() && from <= ranges.back().second + std::uint64_t{gap} * 6)
      ranges.back().second = to;
    else
      ranges.emplace_back(from, to);
  }
  return ranges;
}

}  // namespace player
