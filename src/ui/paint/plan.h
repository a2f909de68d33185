// The painter's arithmetic, apart from the GPU: the joined layers, the scissor of a batch, the
// vertex buffer's growth.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "ui/draw_list.h"

namespace ui::paint {

// Layer 0's vertex bytes followed by layer 1's.
std::vector<std::uint8_t> join_vertices(const DrawList& list);

// Layer 0's batches followed by layer 1's, each of those with its first vertex moved on by the
// number of vertices in layer 0.
std::vector<UiBatch> join_batches(const DrawList& list);

struct Scissor {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const Scissor&, const Scissor&) = default;
};

// A clip's corners cut to a target of width × height and truncated to whole pixels; none when
// that leaves nothing or a corner is not a number.
std::optional<Scissor> scissor_for(const Corners& clip, std::uint32_t width, std::uint32_t height);

// The size of the vertex buffer to make for this many vertex bytes: none when the current one
// (of `current` bytes) holds them, else the smallest power of two that holds at least
// max(bytes, 120), and at least 128.
std::optional<std::uint64_t> grown_vertex_buffer(std::optional<std::uint64_t> current, std::uint64_t bytes);

}  // namespace ui::paint
