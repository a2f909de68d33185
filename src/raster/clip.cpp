// A 2D context's clip (raster.h's Clip): an upright rectangle of whole pixels where the shapes
// clipped to are such, else a mask of the coverage of every shape clipped to, for the box they
// share only, made once when clip() is called.
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "raster/raster.h"

namespace raster {
namespace {

// The most bytes a clip's mask is drawn in at a time (it is drawn a strip of its rows at a time).
constexpr std::size_t kStripBytes = std::size_t{1} << 20;

// A byte share times another, rounded (the product of two coverages).
std::uint8_t times(std::uint8_t a, std::uint8_t b) {
  const unsigned p = unsigned{a} * b + 128;
  return static_cast<std::uint8_t>((p + (p >> 8)) >> 8);
}

struct Box {
  std::int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
};

Box meet(Box a, const Box& b) {
  a.x0 = std::max(a.x0, b.x0);
  a.y0 = std::max(a.y0, b.y0);
  a.x1 = std::min(a.x1, b.x1);
  a.y1 = std::min(a.y1, b.y1);
  return a;
}

// A whole number of pixels as a box's side, one beyond any store's sides kept within them.
std::int64_t side_of(double v) { return static_cast<std::int64_t>(std::clamp(v, -1.0, 1e9)); }

Clip clip_of(const Box& b) {
  Clip c;
  if (!b.empty()) {
    c.x0 = b.x0;
    c.y0 = b.y0;
    c.x1 = b.x1;
    c.y1 = b.y1;
  }
  return c;
}

// The box of whole pixels the polygons are an upright rectangle of whole pixels over, when they
// are one polygon of four corners (a fifth back at the first is left out) with upright sides.
std::optional<Box> whole_rectangle(std::span<const double> points, std::span<const double> sizes) {
  if (sizes.size() != 1) return std::nullopt;
  const std::size_t n = sizes[0] == 4 || sizes[0] == 5 ? static_cast<std::size_t>(sizes[0]) : 0;
  if (n == 0 || points.size() < 2 * n) return std::nullopt;
  if (n == 5 && (points[8] != points[0] || points[9] != points[1])) return std::nullopt;
  const double* p = points.data();
  const bool across_first = p[1] == p[3] && p[2] == p[4] && p[5] == p[7] && p[6] == p[0];
  const bool down_first = p[0] == p[2] && p[3] == p[5] && p[4] == p[6] && p[7] == p[1];
  if (!across_first && !down_first) return std::nullopt;
  const double x0 = std::min(p[0], p[4]), x1 = std::max(p[0], p[4]);
  const double y0 = std::min(p[1], p[5]), y1 = std::max(p[1], p[5]);
  for (const double v : {x0, x1, y0, y1}) {
    if (!std::isfinite(v) || v != std::floor(v)) return std::nullopt;
  }
  return Box{side_of(x0), side_of(y0), side_of(x1), side_of(y1)};
}

// Each mask row's longest stretch of whole shares.
void find_whole(Clip& c) {
  const std::int64_t w = c.x1 - c.x0;
  c.whole.assign(static_cast<std::size_t>(c.y1 - c.y0), {});
  for (std::int64_t y = c.y0; y < c.y1; ++y) {
    const std::uint8_t* row = c.shares(y);
    Clip::Whole& best = c.whole[static_cast<std::size_t>(y - c.y0)];
    for (std::int64_t x = 0; x < w;) {
      if (row[x] != 255) {
        ++x;
        continue;
      }
      std::int64_t end = x + 1;
      while (end < w && row[end] == 255) ++end;
      if (end - x > best.to - best.from) best = {c.x0 + x, c.x0 + end};
      x = end;
    }
  }
}

}  // namespace

Clip clip_to(std::uint32_t width, std::uint32_t height, const Clip* now, std::span<const double> points,
             std::span<const double> sizes, FillRule rule) {
  Box area{0, 0, width, height};
  if (now != nullptr) area = meet(area, {now->x0, now->y0, now->x1, now->y1});
  const bool had_mask = now != nullptr && !now->mask.empty();
  // What of `now`'s mask lies in box b, row by row.
  const auto mask_of_now = [&](const Box& b) {
    std::vector<std::uint8_t> m;
    m.reserve(static_cast<std::size_t>((b.x1 - b.x0) * (b.y1 - b.y0)));
    for (std::int64_t y = b.y0; y < b.y1; ++y) {
      const std::uint8_t* row = now->shares(y) + (b.x0 - now->x0);
      m.insert(m.end(), row, row + (b.x1 - b.x0));
    }
    return m;
  };
  if (const std::optional<Box> r = whole_rectangle(points, sizes)) {
    const Box b = meet(area, *r);
    Clip c = clip_of(b);
    if (had_mask && !b.empty()) {
      c.mask = mask_of_now(b);
      find_whole(c);
    }
    return c;
  }
  // The polygons' box, in whole pixels, within the area left.
  double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
  std::size_t at = 0, counted = 0;
  for (const double size : sizes) {
    if (!(size >= 0) || static_cast<double>(points.size() - at) / 2 < size) break;
    const auto n = static_cast<std::size_t>(size);
    for (std::size_t i = 0; i < n; ++i) {
      const double x = points[at + 2 * i], y = points[at + 2 * i + 1];
      if (!std::isfinite(x) || !std::isfinite(y)) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
    at += 2 * n;
    ++counted;
  }
  if (!(left < right) || !(top < bottom)) return {};
  const Box b = meet(area, {side_of(std::floor(left)), side_of(std::floor(top)), side_of(std::ceil(right)),
                            side_of(std::ceil(bottom))});
  if (b.empty()) return {};
  // The coverage drawn as alpha into a store a strip of the box's rows at a time (of at most
  // kStripBytes), the polygons moved to the strip's corner; its alpha is the mask's strip.
  const auto w = static_cast<std::uint32_t>(b.x1 - b.x0), h = static_cast<std::uint32_t>(b.y1 - b.y0);
  const std::uint32_t strip = std::clamp<std::uint32_t>(static_cast<std::uint32_t>(kStripBytes / (std::size_t{w} * 4)), 1, h);
  std::vector<std::uint8_t> pixels(std::size_t{w} * strip * 4);
  std::vector<double> moved(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(at));
  Paint opaque;
  opaque.num[3] = 255;
  Clip c = clip_of(b);
  c.mask.resize(std::size_t{w} * h);
  for (std::uint32_t from = 0; from < h; from += strip) {
    const std::uint32_t rows = std::min(strip, h - from);
    std::fill(pixels.begin(), pixels.end(), 0);
    const double corner_x = static_cast<double>(b.x0), corner_y = static_cast<double>(b.y0 + from);
    for (std::size_t i = 0; i + 1 < moved.size(); i += 2) {
      moved[i] = points[i] - corner_x;
      moved[i + 1] = points[i + 1] - corner_y;
    }
    fill_polygons({std::span(pixels).first(std::size_t{w} * rows * 4), w, rows, false}, opaque, {Op::over, 1}, moved,
                  sizes.first(counted), rule);
    std::uint8_t* into = c.mask.data() + std::size_t{from} * w;
    for (std::size_t i = 0; i < std::size_t{w} * rows; ++i) into[i] = pixels[4 * i + 3];
  }
  if (had_mask) {
    const std::vector<std::uint8_t> before = mask_of_now(b);
    for (std::size_t i = 0; i < c.mask.size(); ++i) c.mask[i] = times(c.mask[i], before[i]);
  }
  // A box covered whole needs no mask; one covered nowhere lets nothing be drawn.
  if (std::ranges::all_of(c.mask, [](std::uint8_t v) { return v == 255; })) c.mask.clear();
  else if (std::ranges::all_of(c.mask, [](std::uint8_t v) { return v == 0; })) return {};
  else find_whole(c);
  return c;
}

std::shared_ptr<const Clip> ClipsMade::clip_to(std::uint32_t width, std::uint32_t height,
                                               const std::shared_ptr<const Clip>& now, std::span<const double> points,
                                               std::span<const double> sizes, FillRule rule) {
  for (auto it = made_.begin(); it != made_.end(); ++it) {
    if (it->width != width || it->height != height || it->now != now || it->rule != rule ||
        !std::ranges::equal(it->sizes, sizes) || !std::ranges::equal(it->points, points)) {
      continue;
    }
    std::shared_ptr<const Clip> kept = it->made;
    std::rotate(it, it + 1, made_.end());
    return kept;
  }
  auto made = std::make_shared<const Clip>(raster::clip_to(width, height, now.get(), points, sizes, rule));
  if (made_.size() >= kKept) made_.erase(made_.begin());
  made_.push_back({width, height, now, made, {points.begin(), points.end()}, {sizes.begin(), sizes.end()}, rule});
  return made;
}

std::size_t ClipsMade::held_bytes() const {
  std::size_t bytes = made_.capacity() * sizeof(Made);
  for (const Made& m : made_) {
    bytes += m.made->mask.capacity() + m.made->whole.capacity() * sizeof(Clip::Whole) +
             (m.points.capacity() + m.sizes.capacity()) * sizeof(double);
  }
  return bytes;
}

}  // namespace raster
