/*
 * Flattens a two-layer draw list for upload and works out scissors and buffer sizes from plain
 * numbers. The two joins belong together: both put layer 0 before layer 1, so a shifted batch
 * still points at its own vertices in the joined bytes.
 */
#include "ui/paint/plan.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "common/saturate.h"

namespace ui::paint {

std::vector<std::uint8_t> join_vertices(const DrawList& list) {
  const auto& base = list.layers[0].vertices;
  const auto& over = list.layers[1].vertices;
  std::vector<std::uint8_t> bytes((base.size() + over.size()) * sizeof(UiVertex));
  if (!base.empty()) std::memcpy(bytes.data(), base.data(), base.size() * sizeof(UiVertex));
  if (!over.empty()) std::memcpy(bytes.data() + base.size() * sizeof(UiVertex), over.data(), over.size() * sizeof(UiVertex));
  return bytes;
}

std::vector<UiBatch> join_batches(const DrawList& list) {
  std::vector<UiBatch> batches = list.layers[0].batches;
  const auto moved_on = static_cast<std::uint32_t>(list.layers[0].vertices.size());
  for (UiBatch batch : list.layers[1].batches) {
    // `batch` is a copy, so the draw list stays as it was. With 6 vertices in layer 0, a first
    // vertex of 0 becomes 6.
    batch.first += moved_on;
    batches.push_back(batch);
  }
  return batches;
}

std::optional<Scissor> scissor_for(const Corners& clip, std::uint32_t width, std::uint32_t height) {
  if (std::ranges::any_of(clip, [](float corner) { return std::isnan(corner); })) return std::nullopt;
  const auto cut = [](float corner, std::uint32_t most) {
    return common::saturate<std::uint32_t>(std::clamp(static_cast<double>(corner), 0.0, static_cast<double>(most)));
  };
  const std::uint32_t x0 = cut(clip[0], width);
  const std::uint32_t y0 = cut(clip[1], height);
  const std::uint32_t x1 = cut(clip[2], width);
  const std::uint32_t y1 = cut(clip[3], height);
  // Tested before the subtraction, which would wrap around in unsigned arithmetic for a reversed
  // clip.
  if (x1 <= x0 || y1 <= y0) return std::nullopt;
  return Scissor{x0, y0, x1 - x0, y1 - y0};
}

std::optional<std::uint64_t> grown_vertex_buffer(std::optional<std::uint64_t> current, std::uint64_t bytes) {
  const std::uint64_t need = std::max<std::uint64_t>(bytes, 120);
  if (current && *current >= need) return std::nullopt;
  // 50 bytes count as 120 and give 128; 130 bytes give 256.
  return std::max<std::uint64_t>(std::bit_ceil(need), 128);
}

}  // namespace ui::paint
