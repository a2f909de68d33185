// The uniform blocks of a frame, packed into byte lists selected by dynamic offsets.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>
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

// The blocks the draws of one submission bind, copied out of the frame's lists: a frame of more
// draws than one submission takes is drawn in several, each writing only its own blocks into the
// uniform buffers, so that those hold one submission's blocks however large the frame.
class PartBlocks {
 public:
  PartBlocks(const Bytes& frame_blocks, std::uint32_t frame_stride, const Bytes& draw_blocks,
             std::uint32_t draw_stride)
      : frame_from_(&frame_blocks), draw_from_(&draw_blocks), frame_stride_(frame_stride), draw_stride_(draw_stride) {}
  // Where the frame block at `from` is in `frames`: copied once, then shared by the draws that
  // bind it.
  std::uint32_t frame(std::uint32_t from);
  // Where the draw block at `from` is in `draws` (each draw binds its own).
  std::uint32_t draw(std::uint32_t from) { return copy(*draw_from_, from, draw_stride_, draws); }

  Bytes frames, draws;

 private:
  // Appends the block at `from` (zeros past the end of `source`) and gives its offset.
  static std::uint32_t copy(const Bytes& source, std::uint32_t from, std::uint32_t stride, Bytes& to);

  const Bytes* frame_from_;
  const Bytes* draw_from_;
  std::uint32_t frame_stride_, draw_stride_;
  std::unordered_map<std::uint32_t, std::uint32_t> frames_copied_;
};

}  // namespace player
