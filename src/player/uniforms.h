// The uniform blocks of a frame, packed into byte lists selected by dynamic offsets.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "stream/draw_record.h"

namespace player {

inline constexpr std::uint32_t kFrameBlock = 384;
inline constexpr std::uint32_t kDrawBlock = 96;
inline constexpr std::uint32_t kPassBlock = 80;

using Bytes = std::vector<std::uint8_t>;
using Vec4 = std::array<float, 4>;

// A block's size rounded up to the device's uniform-offset alignment.
std::uint32_t stride_for(std::uint32_t block, std::uint32_t alignment);
// The size a buffer of `current` bytes must grow to for `needed` bytes: the next power of two at
// or above `needed`, or `current` when it is already large enough.
std::uint64_t grown_size(std::uint64_t current, std::uint64_t needed);

inline constexpr stream::Matrix kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The shadow state of one frame.
struct ShadowState {
  stream::Matrix sun_view_projection{};
  float dark = 0, one_over_side = 0, bias = 0, k = 0;
  std::uint32_t side = 0;
  bool shaded = false;
};

std::uint32_t pack_frame_uniforms(std::uint32_t target_width, std::uint32_t target_height,
                                  std::uint32_t stride, const stream::Begin& view,
                                  const stream::Air& air, const ShadowState& shadows, Bytes& bytes);

std::uint32_t pack_draw_uniforms(std::uint32_t stride, const stream::Matrix& m, const Vec4& tint,
                                 const Vec4& extra, Bytes& bytes);

struct GradeValues {
  float gain = 0, curve = 0, colour = 0, edge = 0;
  stream::Vec3 warm{}, cool{};
};

std::uint32_t pack_pass_uniforms(Bytes& bytes, std::uint32_t stride, std::array<float, 2> px,
                                 std::array<float, 2> cut, std::array<float, 2> pure, float power,
                                 const std::optional<GradeValues>& grade);

}  // namespace player
