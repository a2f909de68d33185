/*
 * Checks the arithmetic a frame needs before any GPU call, using plain values and byte vectors.
 * The packing functions append a block to a byte vector and return the offset where it starts, so
 * the tests call them, then read floats back at fixed offsets that must agree with what the
 * shaders expect. Pass planning joins the two: it writes its uniforms into such a vector and lists
 * passes that point into it by offset. The rest covers pipeline keys, window boxes, resending of
 * changed meshes and the option rungs.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "player/frame_renderer.h"
#include "player/pass_plan.h"
#include "player/present_box.h"
#include "player/uniforms.h"

namespace {

using namespace player;

// Copies the four bytes out because a byte vector can't be read through a float pointer without
// breaking aliasing rules. There is no bounds check: at + 4 must not pass the end.
float float_at(const Bytes& bytes, std::size_t at) {
  float f;
  std::memcpy(&f, bytes.data() + at, 4);
  return f;
}

TEST(Uniforms, StridesFollowTheAlignment) {
  // A stride is the block's size rounded up to the alignment. The frame block has a float at byte
  // 376, so it takes 384 at an alignment of 64 but two whole steps, 512, at 256.
  EXPECT_EQ(stride_for(kFrameBlock, 256), 512u);
  EXPECT_EQ(stride_for(kDrawBlock, 256), 256u);
  EXPECT_EQ(stride_for(kPassBlock, 256), 256u);
  EXPECT_EQ(stride_for(kFrameBlock, 64), 384u);
  EXPECT_EQ(stride_for(kDrawBlock, 64), 128u);
  EXPECT_EQ(stride_for(kPassBlock, 64), 128u);
}

TEST(Uniforms, BuffersGrowToPowersOfTwo) {
  // Arguments are the present size and the bytes needed. A buffer that is already large enough
  // keeps its size (1024 for 1000), and one byte too many doubles it (65,537 gives 131,072).
  EXPECT_EQ(grown_size(16, 30), 32u);
  EXPECT_EQ(grown_size(512, 1000), 1024u);
  EXPECT_EQ(grown_size(1024, 1000), 1024u);
  EXPECT_EQ(grown_size(65536, 65537), 131072u);
}

TEST(Uniforms, FrameBlockLayout) {
  stream::Begin view;
  view.view_projection[0] = 2;
  view.sky_view_projection[5] = 3;
  view.eye = {1, 2, 3};
  stream::Air air;
  air.fog_near = 10;
  air.fog_far = 10;
  air.tint = {0.5f, 0.6f, 0.7f};
  air.held = 0.9f;
  air.flip = 1;
  air.wind_time = 4;
  air.wind_reach = 5;
  air.wind_gusts = 6;
  ShadowState shadows;
  shadows.sun_view_projection[15] = 7;
  shadows.dark = 0.58f;
  shadows.one_over_side = 1.0f / 512;
  shadows.bias = 0.001f;
  shadows.k = 1;
  Bytes bytes;
  // The second call shows that blocks are appended: it returns 512, the first block's padded
  // length. The reads below look at the first block.
  EXPECT_EQ(pack_frame_uniforms(640, 360, 512, view, air, shadows, bytes), 0u);
  EXPECT_EQ(pack_frame_uniforms(640, 360, 512, view, air, shadows, bytes), 512u);
  ASSERT_EQ(bytes.size(), 1024u);
  EXPECT_EQ(float_at(bytes, 0), 2);
  // Matrices are 64 bytes of 4-byte floats, so element 5 of the second one is at 64 + 20. The
  // third ends at 192, where the eye begins.
  EXPECT_EQ(float_at(bytes, 64 + 5 * 4), 3);
  EXPECT_EQ(float_at(bytes, 128 + 15 * 4), 7);
  EXPECT_EQ(float_at(bytes, 192), 1);
  EXPECT_EQ(float_at(bytes, 200), 3);
  // A three-part vector fills a 16-byte slot; the eye's spare fourth float is zero.
  EXPECT_EQ(float_at(bytes, 204), 0);
  // fog: near, far, near, 1 / max(far - near, 1): equal near and far give 1.
  EXPECT_EQ(float_at(bytes, 304), 10);
  EXPECT_EQ(float_at(bytes, 312), 10);
  EXPECT_EQ(float_at(bytes, 316), 1);
  EXPECT_EQ(float_at(bytes, 320), 0.5f);
  // The tint's spare fourth float carries held, at 320 + 12.
  EXPECT_EQ(float_at(bytes, 332), 0.9f);
  EXPECT_EQ(float_at(bytes, 336), 640);
  EXPECT_EQ(float_at(bytes, 340), 360);
  EXPECT_EQ(float_at(bytes, 344), 1);
  EXPECT_EQ(float_at(bytes, 352), 0.58f);
  EXPECT_EQ(float_at(bytes, 356), 1.0f / 512);
  EXPECT_EQ(float_at(bytes, 368), 4);
  EXPECT_EQ(float_at(bytes, 376), 6);

  air.fog_near = 0;
  air.fog_far = 100;
  Bytes far;
  pack_frame_uniforms(1, 1, 384, view, air, shadows, far);
  // With near 0 and far 100 the stored factor is 1 / 100, the case where the floor of 1 doesn't
  // apply.
  EXPECT_EQ(float_at(far, 316), 0.01f);
}

TEST(Uniforms, DrawBlockLayout) {
  Bytes bytes;
  EXPECT_EQ(pack_draw_uniforms(256, kIdentity, {1, 2, 3, 4}, {5, 6, 7, 8}, bytes), 0u);
  EXPECT_EQ(pack_draw_uniforms(256, kIdentity, {1, 2, 3, 4}, {5, 6, 7, 8}, bytes), 256u);
  ASSERT_EQ(bytes.size(), 512u);
  // Read from the second block, at 256: the matrix's last element at 60, the first vector from 64
  // and the second from 80, whose last float is at 92.
  EXPECT_EQ(float_at(bytes, 256 + 60), 1);
  EXPECT_EQ(float_at(bytes, 256 + 64), 1);
  EXPECT_EQ(float_at(bytes, 256 + 92), 8);
  EXPECT_EQ(float_at(bytes, 256 + 96), 0);  // padding
}

TEST(PassPlan, Bloom) {
  Bytes bytes;
  const std::vector<PostStep> one = {stream::Bloom{.from = 0.62f, .to = 0.95f, .pure_from = -1, .pure_to = 0,
                                                   .power = 0.8f, .size = 0.25, .wide = 0}};
  // With wide at 0 a bloom takes four passes. The glow pair is the canvas times size: 1280 × 0.25
  // = 320 and 720 × 0.25 = 180. The scale of 1 leaves nothing to bring down.
  auto plan = plan_passes(one, 1280, 720, 1, 256, bytes);
  EXPECT_EQ(plan.ops.size(), 4u);
  EXPECT_TRUE(plan.needs_glow);
  EXPECT_EQ(plan.glow_width, 320u);
  EXPECT_EQ(plan.glow_height, 180u);
  EXPECT_FALSE(plan.bring_down);
  // The third number is the target and the fourth the source, so the picture goes 1 to 2, 2 to 3,
  // 3 back to 2, then 2 onto 0. Offsets climb by the 256 stride.
  EXPECT_EQ(plan.ops[0], (PassOp{BloomProgram::bright, 0, 2, 1, true, false}));
  EXPECT_EQ(plan.ops[1], (PassOp{BloomProgram::blur, 256, 3, 2, false, false}));
  EXPECT_EQ(plan.ops[2], (PassOp{BloomProgram::blur, 512, 2, 3, false, false}));
  EXPECT_EQ(plan.ops[3], (PassOp{BloomProgram::add, 768, 0, 2, false, true}));
  EXPECT_EQ(float_at(bytes, 0), 1.0f / 1280);
  EXPECT_EQ(float_at(bytes, 8), 0.62f);
  EXPECT_EQ(float_at(bytes, 16), -1);
  // The first blur steps one glow texel across and the second one texel down, so these use the
  // glow's size where the bright pass uses the canvas's.
  EXPECT_EQ(float_at(bytes, 256), 1.0f / 320);
  EXPECT_EQ(float_at(bytes, 512 + 4), 1.0f / 180);
  EXPECT_EQ(float_at(bytes, 768 + 24), 0.8f);

  // A side is never under 8, whether the product is tiny (1.28), negative or 2.5, and a product
  // too large for 32 bits stops at the greatest value.
  EXPECT_EQ(glow_side(1280, 0.001), 8u);
  EXPECT_EQ(glow_side(720, -3), 8u);
  EXPECT_EQ(glow_side(720, 1e30), 4294967295u);
  EXPECT_EQ(glow_side(5, 0.5), 8u);
  EXPECT_EQ(glow_side(1000, 0.0125), 13u);  // 12.5 rounds away from 0

  Bytes wide_bytes;
  const std::vector<PostStep> wide = {stream::Bloom{.power = 0.8f, .size = 0.25, .wide = 0.5}};
  plan = plan_passes(wide, 1280, 720, 1, 256, wide_bytes);
  // A wide part adds two blurs and another add to the four passes. Its blurs step 2.2 texels, and
  // its add has power × wide, 0.8 × 0.5 = 0.4. The assertion guards the indexing below.
  ASSERT_EQ(plan.ops.size(), 7u);
  EXPECT_EQ(float_at(wide_bytes, plan.ops[4].offset), 2.2f / 320);
  EXPECT_EQ(float_at(wide_bytes, plan.ops[5].offset + 4), 2.2f / 180);
  EXPECT_EQ(float_at(wide_bytes, plan.ops[6].offset + 24), 0.4f);

  // Two blooms: the glow pair takes the second's size.
  Bytes two_bytes;
  const std::vector<PostStep> two = {stream::Bloom{.size = 0.25}, stream::Bloom{.size = 0.5}};
  plan = plan_passes(two, 1280, 720, 1, 256, two_bytes);
  EXPECT_EQ(plan.glow_width, 640u);
  EXPECT_EQ(plan.ops.size(), 8u);
}

TEST(PassPlan, GradeAndBringDown) {
  Bytes bytes;
  const std::vector<PostStep> grade = {stream::Grade{.gain = 1, .curve = 0.5f, .colour = 1.2f, .edge = 0.1f,
                                                     .warm = {1, 0.9f, 0.8f}, .cool = {0.7f, 0.8f, 0.9f}}};
  auto plan = plan_passes(grade, 640, 360, 2, 256, bytes);
  ASSERT_EQ(plan.ops.size(), 1u);
  EXPECT_FALSE(plan.needs_glow);
  EXPECT_EQ(plan.ops[0], (PassOp{BloomProgram::grade, 0, 0, 1, true, false}));
  // The grade's own values start at 32. Warm fills the slot at 48 with a zero fourth float, and
  // cool starts at 64, so 72 is its third part.
  EXPECT_EQ(float_at(bytes, 32), 1);
  EXPECT_EQ(float_at(bytes, 40), 1.2f);
  EXPECT_EQ(float_at(bytes, 52), 0.9f);
  EXPECT_EQ(float_at(bytes, 60), 0);
  EXPECT_EQ(float_at(bytes, 72), 0.9f);
  // A scale of 2 asks for a last step down to size, whose uniforms follow the single grade block
  // at 256. The assertion comes first because reading an empty optional is undefined.
  ASSERT_TRUE(plan.bring_down);
  EXPECT_EQ(*plan.bring_down, 256u);

  Bytes both;
  const std::vector<PostStep> bloom_then_grade = {stream::Bloom{.size = 0.25}, stream::Grade{}};
  plan = plan_passes(bloom_then_grade, 640, 360, 1, 256, both);
  ASSERT_EQ(plan.ops.size(), 5u);
  // The grade comes after bloom's four passes and must copy again, since the copy made for the
  // bright pass lacks the added glow.
  EXPECT_TRUE(plan.ops[4].copy_first);
}

TEST(WorldPipelines, KeysCarryThroughOnlyForSolids) {
  // The flag survives for lit, while fx and dots turn true into 0 and so get the same key with or
  // without it. The sample count passes through unchanged.
  EXPECT_EQ(world_pipeline_key(ProgramKind::lit, true, 4), (WorldPipelineKey{ProgramKind::lit, 1, 4}));
  EXPECT_EQ(world_pipeline_key(ProgramKind::fx, true, 1), (WorldPipelineKey{ProgramKind::fx, 0, 1}));
  EXPECT_EQ(world_pipeline_key(ProgramKind::dots, true, 1), (WorldPipelineKey{ProgramKind::dots, 0, 1}));
  EXPECT_EQ(world_pipeline_key(ProgramKind::still_shaded, false, 1), (WorldPipelineKey{ProgramKind::still_shaded, 0, 1}));
}

TEST(Present, CanvasBox) {
  const auto full = centred_box(1920, 1080);
  EXPECT_EQ(full.x, 0);
  EXPECT_EQ(full.y, 0);
  EXPECT_EQ(full.width, 1920);
  EXPECT_EQ(full.height, 1080);
  // The box keeps 16:9: a width of 1280 gives a height of 720, and (1024 - 720) / 2 = 152 above
  // it.
  const auto tall = centred_box(1280, 1024);
  EXPECT_EQ(tall.width, 1280);
  EXPECT_EQ(tall.height, 720);
  EXPECT_EQ(tall.y, 152);
  // Half outside on the left: only the visible half is scissored, the box is not squeezed.
  const auto visible = visible_part({-50, 0, 100, 50}, 200, 100);
  ASSERT_TRUE(visible);
  EXPECT_EQ(visible->x, 0u);
  EXPECT_EQ(visible->width, 50u);
  EXPECT_EQ(visible->height, 50u);
  // A box wholly past the right edge, or one of no width, gives no value rather than an empty
  // rectangle.
  EXPECT_FALSE(visible_part({300, 0, 100, 50}, 200, 100));
  EXPECT_FALSE(visible_part({0, 0, 0, 50}, 200, 100));
}

TEST(UploadedMeshes, DynamicMeshIsSentOnceAFrame) {
  std::unordered_map<std::string, UploadedMesh> meshes;
  // 60 bytes for 3 vertices and 40 for 2 make 20 bytes a vertex, which turns byte offsets into the
  // vertex numbers expected below.
  meshes["h1"] = UploadedMesh{Bytes(60, 1), nullptr, 3, 1};
  meshes["h2"] = UploadedMesh{Bytes(40, 2), nullptr, 2, 4};
  ResendMap resend;
  Bytes bytes;
  for (int k = 0; k < 3; ++k) {
    const auto slice = mesh_for_draw(resend, "h1", meshes, bytes);
    ASSERT_TRUE(slice);
    EXPECT_EQ(slice->first, 0u);
    EXPECT_EQ(slice->count, 3u);
  }
  const auto second = mesh_for_draw(resend, "h2", meshes, bytes);
  EXPECT_EQ(second->first, 3u);
  // 60 + 40: three draws of h1 added its bytes once, because the resend map remembers where they
  // went.
  EXPECT_EQ(bytes.size(), 100u);
  // A new generation between draws sends the new bytes.
  meshes["h1"].generation = 2;
  // The new copy goes after the 100 bytes already there, at vertex 100 / 20 = 5; the earlier slice
  // stays put for draws that use it.
  EXPECT_EQ(mesh_for_draw(resend, "h1", meshes, bytes)->first, 5u);
  EXPECT_EQ(mesh_for_draw(resend, "h9", meshes, bytes).error(), "no mesh h9 (never sent, or let go)");
}

TEST(Options, Rungs) {
  // constexpr makes the compiler evaluate the rungs, so options_for_rung must stay usable in
  // constant expressions.
  constexpr auto kMur3d = options_for_rung(0);
  constexpr auto kUpper = options_for_rung(1);
  EXPECT_EQ(kMur3d.scale, 1u);
  EXPECT_EQ(kMur3d.samples, 0u);
  EXPECT_EQ(kMur3d.sun_factor, 1u);
  EXPECT_EQ(kUpper.scale, 2u);
  EXPECT_EQ(kUpper.samples, 4u);
  EXPECT_EQ(kUpper.sun_factor, 4u);
}

}  // namespace
