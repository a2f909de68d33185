// The painter's arithmetic, without a GPU.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "render/read_back.h"
#include "ui/paint/plan.h"

namespace {

using ui::paint::Scissor;

// The layer 1 quad is pushed first yet must come out last. Each quad is six vertices of 20 bytes
// with the colour at byte 16, so byte 16 belongs to the first layer 0 quad and byte 12 * 20 + 16
// to the layer 1 quad, after the twelve vertices of layer 0. The two layer 0 quads differ in fill
// and so get a batch each.
TEST(PaintPlan, LayerOneFollowsLayerZero) {
  ui::DrawList list;
  const ui::Corners clip = {0, 0, 10, 10};
  list.push_quad(1, {}, clip, {0, 0, 1, 1}, {}, 0x11111111);
  list.push_quad(0, {}, clip, {0, 0, 2, 2}, {}, 0x22222222);
  list.push_quad(0, {ui::UiFill::Picture, 0}, clip, {0, 0, 3, 3}, {}, 0x33333333);
  const std::vector<std::uint8_t> bytes = ui::paint::join_vertices(list);
  ASSERT_EQ(bytes.size(), 18u * 20);
  EXPECT_EQ(bytes[16], 0x22);
  EXPECT_EQ(bytes[12 * 20 + 16], 0x11);
  const std::vector<ui::UiBatch> batches = ui::paint::join_batches(list);
  ASSERT_EQ(batches.size(), 3u);
  EXPECT_EQ(batches[0].first, 0u);
  EXPECT_EQ(batches[1].first, 6u);
  EXPECT_EQ(batches[2].first, 12u);
  EXPECT_EQ(batches[2].count, 6u);
  EXPECT_TRUE(ui::paint::join_vertices(ui::DrawList{}).empty());
}

// Each edge is rounded down before the size is taken: 10.7 to 50.9 becomes 10 to 50, 40 wide,
// while 10.2 to 10.9 becomes 10 to 10 and leaves nothing to draw.
TEST(PaintPlan, ScissorsAreCutToTheTarget) {
  struct Case {
    ui::Corners clip;
    std::optional<Scissor> scissor;
  };
  const std::vector<Case> cases = {
      {{10.7f, 20.2f, 50.9f, 60}, Scissor{10, 20, 40, 40}},
      {{-30, -5, 500, 400}, Scissor{0, 0, 200, 100}},  // past the edges
      {{300, 0, 400, 50}, std::nullopt},               // wholly outside
      {{10, 10, 10, 50}, std::nullopt},                // zero width
      {{10, 10, 5, 50}, std::nullopt},                 // inside out
      {{10.2f, 10, 10.9f, 50}, std::nullopt},          // less than a pixel
      {{NAN, 0, 50, 50}, std::nullopt},
      {{0, 0, INFINITY, NAN}, std::nullopt},
      {{-INFINITY, 0, INFINITY, 1e30f}, Scissor{0, 0, 200, 100}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ui::paint::scissor_for(c.clip, 200, 100), c.scissor) << c.clip[0] << " " << c.clip[2];
}

// Takes the present size, if there is a buffer, and the bytes needed. An empty answer means the
// buffer is kept, even when the need fills it exactly; otherwise the new size is the next power of
// two that fits, 128 at least.
TEST(PaintPlan, TheVertexBufferGrowsByPowersOfTwo) {
  using ui::paint::grown_vertex_buffer;
  EXPECT_EQ(grown_vertex_buffer(std::nullopt, 0), 128u);
  EXPECT_EQ(grown_vertex_buffer(std::nullopt, 1200), 2048u);  // 10 quads
  EXPECT_EQ(grown_vertex_buffer(2048, 600), std::nullopt);    // 5 quads reuse it
  EXPECT_EQ(grown_vertex_buffer(2048, 2048), std::nullopt);
  EXPECT_EQ(grown_vertex_buffer(2048, 2060), 4096u);
  EXPECT_EQ(grown_vertex_buffer(64, 100), 128u);
  // WebGPU wants the row pitch of a texture-to-buffer copy to be a multiple of 256.
  EXPECT_EQ(render::padded_row_bytes(100), 512u);  // the read-back's row pitch
}

}  // namespace
