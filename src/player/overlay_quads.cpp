#include "player/overlay_quads.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "stream/draw_record.h"

namespace player {
namespace {

constexpr std::size_t kQuadBytes = 6 * stream::kVertexBytes;

std::array<stream::QuadVertex, 6> corners_of(const std::uint8_t* quad) {
  std::array<stream::QuadVertex, 6> corners;
  std::memcpy(corners.data(), quad, kQuadBytes);
  return corners;
}

// Whether the quad lies wholly outside 0..width × 0..height. A coordinate that is not a number
// compares false and keeps the quad.
bool outside(const std::uint8_t* quad, float width, float height) {
  const auto c = corners_of(quad);
  const auto all = [&](auto test) { return std::ranges::all_of(c, test); };
  return all([](const auto& v) { return v.x <= 0; }) || all([](const auto& v) { return v.y <= 0; }) ||
         all([&](const auto& v) { return v.x >= width; }) || all([&](const auto& v) { return v.y >= height; });
}

// Whether the quad is a rectangle along the page's sides (corners 0, 1, 2, 0, 2, 3, as the page
// host writes them) covering all of 0..width × 0..height with one colour the sheet makes opaque.
bool covers(const std::uint8_t* quad, float width, float height, const SheetAlpha& sheet) {
  const auto c = corners_of(quad);
  const auto same_colour = [&](const stream::QuadVertex& v) {
    return v.r == c[0].r && v.g == c[0].g && v.b == c[0].b && v.a == c[0].a;
  };
  if (c[0].a != 255 || !std::ranges::all_of(c, same_colour)) return false;
  const auto same_place = [](const stream::QuadVertex& a, const stream::QuadVertex& b) {
    return a.x == b.x && a.y == b.y && a.u == b.u && a.v == b.v;
  };
  if (!same_place(c[3], c[0]) || !same_place(c[4], c[2])) return false;
  if (c[1].y != c[0].y || c[1].x != c[2].x || c[5].x != c[0].x || c[5].y != c[2].y) return false;
  const float left = std::min(c[0].x, c[2].x), right = std::max(c[0].x, c[2].x);
  const float top = std::min(c[0].y, c[2].y), bottom = std::max(c[0].y, c[2].y);
  if (!(left <= 0 && top <= 0 && right >= width && bottom >= height)) return false;
  float u0 = c[0].u, u1 = c[0].u, v0 = c[0].v, v1 = c[0].v;
  for (const auto& v : c) {
    u0 = std::min(u0, v.u);
    u1 = std::max(u1, v.u);
    v0 = std::min(v0, v.v);
    v1 = std::max(v1, v.v);
  }
  return sheet.opaque(u0, v0, u1, v1);
}

}  // namespace

std::optional<SheetAlpha> SheetAlpha::of(std::string name, std::span<const std::uint8_t> rgba, std::uint32_t width,
                                         std::uint32_t height) {
  const std::size_t texels = std::size_t{width} * height;
  if (texels == 0 || rgba.size() / 4 < texels) return std::nullopt;
  SheetAlpha sheet{std::move(name), width, height, std::vector<std::uint8_t>(texels)};
  for (std::size_t t = 0; t < texels; ++t) sheet.alpha[t] = rgba[t * 4 + 3];
  return sheet;
}

bool SheetAlpha::opaque(float u0, float v0, float u1, float v1) const {
  // The texel range as doubles first: a coordinate far outside the sheet (or not a number)
  // leaves the range and answers no.
  const double first_x = std::floor(double{u0} * width) - 1, last_x = std::ceil(double{u1} * width);
  const double first_y = std::floor(double{v0} * height) - 1, last_y = std::ceil(double{v1} * height);
  if (!(first_x >= 0 && first_y >= 0 && last_x < width && last_y < height)) return false;
  for (auto y = static_cast<std::size_t>(first_y); y <= static_cast<std::size_t>(last_y); ++y) {
    const std::uint8_t* row = alpha.data() + y * width;
    if (!std::all_of(row + static_cast<std::size_t>(first_x), row + static_cast<std::size_t>(last_x) + 1,
                     [](std::uint8_t a) { return a == 255; }))
      return false;
  }
  return true;
}

ShownQuads shown_quads(std::span<const std::uint8_t> vertices, std::uint32_t under, float width, float height,
                       const SheetAlpha* sheet, Bytes& kept) {
  const auto count_of = [](std::size_t bytes) { return static_cast<std::uint32_t>(bytes / stream::kVertexBytes); };
  const std::uint32_t count = count_of(vertices.size());
  under = std::min(under, count);
  if (!(width > 0 && height > 0)) return ShownQuads{.vertices = vertices, .count = count, .under = under, .backdrop = std::nullopt};
  std::size_t quads = vertices.size() / kQuadBytes;
  std::size_t under_quads = under / 6;
  std::uint32_t under_left = under;

  // First pass, from the end: the last quad covering the page. It and what lies before it become
  // the pass's clear colour, and the quads after it are what the second pass looks at.
  ShownQuads shown;
  if (sheet != nullptr) {
    for (std::size_t q = quads; q-- > 0;) {
      const std::uint8_t* quad = vertices.data() + q * kQuadBytes;
      if (!covers(quad, width, height, *sheet)) continue;
      const auto* colour = quad + 4 * sizeof(float);
      shown.backdrop = std::array{colour[0], colour[1], colour[2]};
      shown.hides_canvas = q >= under_quads;
      vertices = vertices.subspan((q + 1) * kQuadBytes);
      quads -= q + 1;
      under_quads = under_quads > q + 1 ? under_quads - (q + 1) : 0;
      under_left = static_cast<std::uint32_t>(under_quads * 6);
      break;
    }
  }

  // Second pass, in order: leaves out the quads wholly outside the page. Nothing is copied before
  // the first of them; with none, the bytes after the backdrop go as they are.
  std::size_t first_out = 0;
  while (first_out < quads && !outside(vertices.data() + first_out * kQuadBytes, width, height)) ++first_out;
  if (first_out == quads) {
    shown.vertices = vertices;
    shown.count = count_of(vertices.size());
    shown.under = under_left;
    return shown;
  }

  kept.assign(vertices.begin(), vertices.begin() + static_cast<std::ptrdiff_t>(first_out * kQuadBytes));
  std::size_t shown_under = std::min(first_out, under_quads);
  for (std::size_t q = first_out + 1; q < quads; ++q) {
    const std::uint8_t* quad = vertices.data() + q * kQuadBytes;
    if (outside(quad, width, height)) continue;
    kept.insert(kept.end(), quad, quad + kQuadBytes);
    if (q < under_quads) ++shown_under;
  }
  // Vertices after the last whole quad go as they came.
  kept.insert(kept.end(), vertices.begin() + static_cast<std::ptrdiff_t>(quads * kQuadBytes), vertices.end());
  shown.vertices = kept;
  shown.count = count_of(kept.size());
  shown.under = static_cast<std::uint32_t>(shown_under * 6);
  return shown;
}

}  // namespace player
