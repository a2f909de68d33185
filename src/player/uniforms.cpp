/*
 * Lays out uniform blocks as bytes in ordinary memory, ready to be written to the GPU. Each pack
 * function appends one block to a list and returns its offset, which stays right when the list
 * grows and moves, as a pointer would not. The order of the writes is the block's layout, so it
 * must change together with the programs that read it. PartBlocks then copies chosen blocks into
 * shorter lists and gives their new offsets, using the strides the blocks were packed with.
 */
#include "player/uniforms.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace player {

// At an alignment of 256, a block of 384 gives (384 + 255) / 256 = 2 steps, so 512. An alignment
// of 0 would divide by zero, so the block is left as it is.
std::uint32_t stride_for(std::uint32_t block, std::uint32_t alignment) {
  if (alignment == 0) return block;
  return (block + alignment - 1) / alignment * alignment;
}

// Never shrinks: 70000 needed of 65536 gives 131072, while 100 needed leaves 65536.
std::uint64_t grown_size(std::uint64_t current, std::uint64_t needed) {
  if (needed <= current) return current;
  return std::bit_ceil(needed);
}

namespace {

// Appends one block at the next multiple of the stride and pads it to the stride.
class Block {
 public:
  // With a stride of 256, a list of 300 bytes gets its block at 512 and ends at 768. The zeros
  // mean a value not written reads as 0.
  Block(Bytes& bytes, std::uint32_t stride) : bytes_(bytes) {
    const std::size_t at = (bytes.size() + stride - 1) / stride * stride;
    offset_ = static_cast<std::uint32_t>(at);
    bytes_.resize(at + stride, 0);
    cursor_ = at;
  }
  // Nothing checks the end of the block, so a caller mustn't write more than the stride.
  void floats(std::initializer_list<float> values) {
    for (const float v : values) {
      std::memcpy(bytes_.data() + cursor_, &v, 4);
      cursor_ += 4;
    }
  }
  void matrix(const stream::Matrix& m) {
    for (const float v : m) floats({v});
  }
  // `w` fills the fourth float, keeping each row at 16 bytes.
  void vec3(const stream::Vec3& v, float w) { floats({v[0], v[1], v[2], w}); }
  std::uint32_t offset() const { return offset_; }

 private:
  Bytes& bytes_;
  std::size_t cursor_ = 0;
  std::uint32_t offset_ = 0;
};

}  // namespace

// Three matrices of 64 bytes and twelve rows of 16 make exactly kFrameBlock, 384.
std::uint32_t pack_frame_uniforms(std::uint32_t target_width, std::uint32_t target_height,
                                  std::uint32_t stride, const stream::Begin& view,
                                  const stream::Air& air, const ShadowState& shadows, Bytes& bytes) {
  Block b(bytes, stride);
  b.matrix(view.view_projection);
  b.matrix(view.sky_view_projection);
  b.matrix(shadows.sun_view_projection);
  b.vec3(view.eye, 0);
  b.vec3(air.sun, 0);
  b.vec3(air.sun_colour, 0);
  b.vec3(air.ambient, 0);
  b.vec3(air.ground, 0);
  b.vec3(air.fog_colour, 0);
  b.vec3(air.fog_sun, 0);
  const double span = static_cast<double>(air.fog_far) - static_cast<double>(air.fog_near);
  // The span counts as at least 1, so equal or reversed fog distances can't divide by zero or turn
  // the sign; 20 to 120 gives 0.01.
  const double over = 1.0 / (span > 1.0 ? span : 1.0);
  b.floats({air.fog_near, air.fog_far, air.fog_near, static_cast<float>(over)});
  b.vec3(air.tint, air.held);
  b.floats({static_cast<float>(target_width), static_cast<float>(target_height), air.flip, 0});
  b.floats({shadows.dark, shadows.one_over_side, shadows.bias, shadows.k});
  b.floats({air.wind_time, air.wind_reach, air.wind_gusts, 0});
  return b.offset();
}

std::uint32_t pack_draw_uniforms(std::uint32_t stride, const stream::Matrix& m, const Vec4& tint,
                                 const Vec4& extra, Bytes& bytes) {
  Block b(bytes, stride);
  b.matrix(m);
  b.floats({tint[0], tint[1], tint[2], tint[3]});
  b.floats({extra[0], extra[1], extra[2], extra[3]});
  return b.offset();
}

// Without a grade only the first 32 of the 80 bytes are written.
std::uint32_t pack_pass_uniforms(Bytes& bytes, std::uint32_t stride, std::array<float, 2> px,
                                 std::array<float, 2> cut, std::array<float, 2> pure, float power,
                                 const std::optional<GradeValues>& grade) {
  Block b(bytes, stride);
  b.floats({px[0], px[1], cut[0], cut[1], pure[0], pure[1], power, 0});
  if (grade) {
    b.floats({grade->gain, grade->curve, grade->colour, grade->edge});
    b.vec3(grade->warm, 0);
    b.vec3(grade->cool, 0);
  }
  return b.offset();
}

std::uint32_t PartBlocks::copy(const Bytes& source, std::uint32_t from, std::uint32_t stride, Bytes& to) {
  const auto at = static_cast<std::uint32_t>(to.size());
  to.resize(to.size() + stride, 0);
  if (from < source.size()) {
    const std::size_t length = std::min<std::size_t>(stride, source.size() - from);
    std::memcpy(to.data() + at, source.data() + from, length);
  }
  return at;
}

// At a stride of 512, draws asking for 512, 0 and 512 get 0, 512 and 0, from two copies.
std::uint32_t PartBlocks::frame(std::uint32_t from) {
  const auto [found, fresh] = frames_copied_.try_emplace(from, 0);
  if (fresh) found->second = copy(*frame_from_, from, frame_stride_, frames);
  return found->second;
}

}  // namespace player
