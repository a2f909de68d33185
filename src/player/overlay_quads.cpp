#include "player/overlay_quads.h"

#include <algorithm>
#include <cstring>

#include "stream/draw_record.h"

namespace player {
namespace {

constexpr std::size_t kQuadBytes = 6 * stream::kVertexBytes;

// Whether the quad at `quad` lies wholly outside 0..width × 0..height. A coordinate that is not a
// number compares false and keeps the quad.
bool outside(const std::uint8_t* quad, float width, float height) {
  float x[6], y[6];
  for (std::size_t v = 0; v < 6; ++v) {
    std::memcpy(&x[v], quad + v * stream::kVertexBytes, sizeof(float));
    std::memcpy(&y[v], quad + v * stream::kVertexBytes + sizeof(float), sizeof(float));
  }
  const auto all = [](const float* values, auto test) { return std::all_of(values, values + 6, test); };
  return all(x, [](float v) { return v <= 0; }) || all(y, [](float v) { return v <= 0; }) ||
         all(x, [&](float v) { return v >= width; }) || all(y, [&](float v) { return v >= height; });
}

}  // namespace

ShownQuads shown_quads(std::span<const std::uint8_t> vertices, std::uint32_t under, float width, float height,
                       Bytes& kept) {
  const auto count_of = [](std::size_t bytes) { return static_cast<std::uint32_t>(bytes / stream::kVertexBytes); };
  const std::uint32_t count = count_of(vertices.size());
  const ShownQuads all{vertices, count, std::min(under, count)};
  if (!(width > 0 && height > 0)) return all;
  const std::size_t quads = vertices.size() / kQuadBytes;
  std::size_t first_out = 0;
  while (first_out < quads && !outside(vertices.data() + first_out * kQuadBytes, width, height)) ++first_out;
  if (first_out == quads) return all;

  const std::size_t under_quads = std::min(under, count) / 6;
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
  return ShownQuads{kept, count_of(kept.size()), static_cast<std::uint32_t>(shown_under * 6)};
}

}  // namespace player
