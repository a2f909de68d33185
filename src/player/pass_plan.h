// What the bloom and grade records of a frame become: full-picture passes with their blocks.
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include "player/uniforms.h"
#include "stream/draw_record.h"

namespace player {

using PostStep = std::variant<stream::Bloom, stream::Grade>;

enum class BloomProgram : std::uint8_t { bright = 0, blur = 1, add = 2, down = 3, grade = 4 };
// Targets: 0 "picture", 1 "brought down", 2 and 3 the glow pair.
// Sources: 0 "picture", 1 "copy", 2 and 3 the glow pair.
enum class PassTexture : std::uint8_t { picture = 0, copy_or_brought_down = 1, glow_a = 2, glow_b = 3 };

struct PassOp {
  BloomProgram program = BloomProgram::bright;
  std::uint32_t offset = 0;
  std::uint8_t target = 0;
  std::uint8_t source = 0;
  bool copy_first = false;
  bool keep = false;
  friend bool operator==(const PassOp&, const PassOp&) = default;
};

struct PassPlan {
  std::vector<PassOp> ops;
  // The glow pair's size when any bloom was collected (the last bloom's), else none.
  bool needs_glow = false;
  std::uint32_t glow_width = 0, glow_height = 0;
  // The bring-down's block when the scale is at least 2.
  std::optional<std::uint32_t> bring_down;
};

// A glow side: the picture's side times the share, rounded (halves away from 0), 0 when negative,
// at most the largest u32, and then at least 8.
std::uint32_t glow_side(std::uint32_t side, double share);

// The steps in order; W x H is the scaled picture size. Appends the pass blocks to `bytes`.
PassPlan plan_passes(const std::vector<PostStep>& steps, std::uint32_t width, std::uint32_t height,
                     std::uint32_t scale, std::uint32_t stride, Bytes& bytes);

}  // namespace player
