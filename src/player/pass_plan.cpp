/*
 * Turns a frame's bloom and grade steps into an ordered list of passes, appending a uniform block
 * for each to one byte buffer and keeping its offset in the pass. The steps share the picture and
 * one glow pair, so the order of the passes matters: a later step works on the picture the earlier
 * ones left. Nothing is drawn here.
 */
#include "player/pass_plan.h"

#include <cmath>

namespace player {

std::uint32_t glow_side(std::uint32_t side, double share) {
  const double wanted = std::round(static_cast<double>(side) * share);
  std::uint32_t n = 0;
  // Bounded before the cast, since casting a double outside the target's range is undefined. A
  // side of 1080 at 0.25 gives 270; one of 20 gives 5, raised to 8 below.
  if (wanted >= 4294967295.0)
    n = 4294967295u;
  else if (wanted > 0)  // false for NaN too
    n = static_cast<std::uint32_t>(wanted);
  return n < 8 ? 8 : n;
}

PassPlan plan_passes(const std::vector<PostStep>& steps, std::uint32_t width, std::uint32_t height,
                     std::uint32_t scale, std::uint32_t stride, Bytes& bytes) {
  PassPlan plan;
  constexpr std::uint8_t kPicture = 0, kCopy = 1, kGlowA = 2, kGlowB = 3;
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  for (const auto& step : steps) {
    if (const auto* grade = std::get_if<stream::Grade>(&step)) {
      const GradeValues values{grade->gain, grade->curve, grade->colour, grade->edge, grade->warm, grade->cool};
      const auto offset = pack_pass_uniforms(bytes, stride, {0, 0}, {0, 0}, {0, 0}, 0, values);
      // A pass can't sample the texture it draws into, so the picture is read through a copy.
      plan.ops.push_back({BloomProgram::grade, offset, kPicture, kCopy, true, false});
      continue;
    }
    const auto& bloom = std::get<stream::Bloom>(step);
    const std::uint32_t gw = glow_side(width, bloom.size), gh = glow_side(height, bloom.size);
    plan.needs_glow = true;
    plan.glow_width = gw;
    plan.glow_height = gh;
    const float fgw = static_cast<float>(gw), fgh = static_cast<float>(gh);
    const auto bright = pack_pass_uniforms(bytes, stride, {1 / w, 1 / h}, {bloom.from, bloom.to},
                                           {bloom.pure_from, bloom.pure_to}, 0, std::nullopt);
    const auto across = pack_pass_uniforms(bytes, stride, {1 / fgw, 0}, {0, 0}, {0, 0}, 0, std::nullopt);
    const auto down = pack_pass_uniforms(bytes, stride, {0, 1 / fgh}, {0, 0}, {0, 0}, 0, std::nullopt);
    const auto add = pack_pass_uniforms(bytes, stride, {0, 0}, {0, 0}, {0, 0}, bloom.power, std::nullopt);
    // Copy to glow A, across into B, down back into A, then onto the picture; only the add keeps
    // what its target held.
    plan.ops.push_back({BloomProgram::bright, bright, kGlowA, kCopy, true, false});
    plan.ops.push_back({BloomProgram::blur, across, kGlowB, kGlowA, false, false});
    plan.ops.push_back({BloomProgram::blur, down, kGlowA, kGlowB, false, false});
    plan.ops.push_back({BloomProgram::add, add, kPicture, kGlowA, false, true});
    // The wide glow blurs glow A once more, in steps of 2.2 texels, overwriting it, so it must
    // follow the first add. Power 0.8 with wide 0.5 adds it at 0.4.
    if (bloom.wide > 0) {
      const auto wide_across = pack_pass_uniforms(bytes, stride, {2.2f / fgw, 0}, {0, 0}, {0, 0}, 0, std::nullopt);
      const auto wide_down = pack_pass_uniforms(bytes, stride, {0, 2.2f / fgh}, {0, 0}, {0, 0}, 0, std::nullopt);
      const float power = static_cast<float>(bloom.wide * static_cast<double>(bloom.power));
      const auto wide_add = pack_pass_uniforms(bytes, stride, {0, 0}, {0, 0}, {0, 0}, power, std::nullopt);
      plan.ops.push_back({BloomProgram::blur, wide_across, kGlowB, kGlowA, false, false});
      plan.ops.push_back({BloomProgram::blur, wide_down, kGlowA, kGlowB, false, false});
      plan.ops.push_back({BloomProgram::add, wide_add, kPicture, kGlowA, false, true});
    }
  }
  if (scale >= 2)
    plan.bring_down = pack_pass_uniforms(bytes, stride, {0, 0}, {0, 0}, {0, 0}, 0, std::nullopt);
  return plan;
}

}  // namespace player
