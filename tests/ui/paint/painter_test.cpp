/*
 * Paints small draw lists into off-screen textures and reads the pixels back, to check clearing,
 * clipping, the reuse of pipelines and vertex buffer, picture sampling and the read-back itself.
 * Each test makes its own painter and targets, but they share one GPU and its list of errors. A
 * test therefore ends by taking that list and expecting it empty, so that an error is reported
 * where it arose.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "gpu_target.h"
#include "ui/paint/painter.h"
#include "ui/ui.h"

namespace {

using paint_test::gpu;
using ui::paint::ClearColour;
using ui::paint::UiPainter;
using ui::paint::UiPicture;

constexpr ClearColour kBackground = {5, 7, 6};

// Returned by value, so each test starts with a painter that has no pipelines and no vertex buffer
// yet.
UiPainter make_painter() {
  auto painter = UiPainter::create(gpu(), ui::font::glyph_tables());
  EXPECT_TRUE(painter) << painter.error();
  return std::move(*painter);
}

// The bytes are RGB without gaps between rows: in a picture 8 wide, pixel (7, 3) starts at (3 × 8
// + 7) × 3 = 93. y is widened first, so the product is worked out in std::size_t. x and y must lie
// inside the picture.
std::array<std::uint8_t, 3> pixel(const std::vector<std::uint8_t>& rgb, std::uint32_t width, std::uint32_t x,
                                  std::uint32_t y) {
  const std::size_t at = (std::size_t{y} * width + x) * 3;
  return {rgb[at], rgb[at + 1], rgb[at + 2]};
}

using Rgb = std::array<std::uint8_t, 3>;

TEST(UiPainter, AnEmptyListClearsOrLeavesTheTarget) {
  UiPainter painter = make_painter();
  const wgpu::Texture texture = paint_test::target(8, 4);
  paint_test::paint(painter, texture, ui::DrawList{}, {}, ClearColour{200, 100, 50});
  // Without a clear colour the target keeps its pixels, so the first paint's colour must still be
  // there.
  paint_test::paint(painter, texture, ui::DrawList{}, {}, std::nullopt);
  EXPECT_EQ(pixel(paint_test::pixels(texture), 8, 7, 3), (Rgb{200, 100, 50}));
  paint_test::paint(painter, texture, ui::DrawList{}, {}, kBackground);
  EXPECT_EQ(pixel(paint_test::pixels(texture), 8, 0, 0), (Rgb{5, 7, 6}));
  EXPECT_TRUE(gpu().errors->take().empty());
}

TEST(UiPainter, ClipsCutBoxesAndLettersToTheTarget) {
  UiPainter painter = make_painter();
  const wgpu::Texture texture = paint_test::target(100, 40);
  ui::Ui ui(2);
  ui.begin(100, 40, {});
  // The current clip is overwritten in place, so the draw after it is made under exactly this
  // rectangle.
  ui.clips.back() = {-50, -50, 300, 300};  // past every edge: cut to the target
  // Colours are 0xAABBGGRR: 0a is red 10, 14 green 20 and 1e blue 30. The box ends at 20, so pixel
  // 19 is the last one covered.
  ui.fill({-10, -10, 30, 30}, 0xff1e140a);   // (10, 20, 30)
  ui.clips.back() = {200, 0, 50, 50};        // wholly outside
  // White over the whole target: if this fill or either of the next two got past its clip, the
  // background pixels checked below would be white.
  ui.fill({0, 0, 100, 40}, 0xffffffff);
  ui.clips.back() = {50, 0, 0, 40};  // no width
  ui.fill({0, 0, 100, 40}, 0xffffffff);
  ui.clips.back() = {NAN, 0, 100, 40};
  ui.fill({0, 0, 100, 40}, 0xffffffff);
  ui.clips.back() = {60, 0, 40, 40};
  ui.text(54, 10, "H", 0xff0000ff);  // "H": its left column is cut at x 60
  ui.draw_list.push_quad(0, {ui::UiFill::Picture, 3}, {0, 0, 100, 40}, {0, 0, 100, 40}, {0, 0, 1, 1},
                         0xffffffff);  // no such picture: skipped
  paint_test::paint(painter, texture, ui.draw_list, {}, kBackground);
  const std::vector<std::uint8_t> rgb = paint_test::pixels(texture);
  ASSERT_EQ(rgb.size(), 100u * 40 * 3);
  EXPECT_EQ(pixel(rgb, 100, 0, 0), (Rgb{10, 20, 30}));  // the texel 10, 20, 30
  EXPECT_EQ(pixel(rgb, 100, 19, 19), (Rgb{10, 20, 30}));
  EXPECT_EQ(pixel(rgb, 100, 20, 20), (Rgb{5, 7, 6}));
  EXPECT_EQ(pixel(rgb, 100, 59, 12), (Rgb{5, 7, 6}));  // cut
  // Glyph columns are 2 pixels wide from x 54, so the fifth covers 62 and 63, and 60 belongs to
  // the fourth. y 12 falls in the glyph's second row.
  EXPECT_EQ(pixel(rgb, 100, 62, 12), (Rgb{255, 0, 0}));  // the right column of "H" (glyph x 8, 9)
  EXPECT_EQ(pixel(rgb, 100, 60, 12), (Rgb{5, 7, 6}));    // its empty middle
  EXPECT_EQ(pixel(rgb, 100, 90, 30), (Rgb{5, 7, 6}));
  EXPECT_TRUE(gpu().errors->take().empty());
}

TEST(UiPainter, PipelinesPerFormatAndAGrowingVertexBuffer) {
  UiPainter painter = make_painter();
  // Both come with the first paint; until then the buffer size is nullopt, not 0.
  EXPECT_EQ(painter.pipeline_formats(), 0u);
  EXPECT_EQ(painter.vertex_buffer_bytes(), std::nullopt);
  constexpr ui::Corners kSolid = {ui::kSolidTexel, ui::kSolidTexel, ui::kSolidTexel, ui::kSolidTexel};
  ui::DrawList ten;
  // Alternates between the layers, so the buffer has to hold the vertices of both: 60 in all.
  for (int i = 0; i < 10; ++i) ten.push_quad(i % 2, {}, {0, 0, 16, 16}, {0, 0, 4, 4}, kSolid, 0xffffffff);
  const wgpu::Texture window = paint_test::target(16, 16, wgpu::TextureFormat::BGRA8Unorm);
  paint_test::paint(painter, window, ten, {}, kBackground);
  EXPECT_EQ(painter.vertex_buffer_bytes(), 2048u);
  ui::DrawList five;
  for (int i = 0; i < 5; ++i) five.push_quad(0, {}, {0, 0, 16, 16}, {0, 0, 4, 4}, kSolid, 0xffffffff);
  const wgpu::Texture shot = paint_test::target(16, 16);
  paint_test::paint(painter, shot, five, {}, kBackground);
  // The window's format for the second time: its pipeline exists already, so three paints leave
  // two formats.
  paint_test::paint(painter, window, five, {}, kBackground);
  EXPECT_EQ(painter.pipeline_formats(), 2u);
  // Five quads need 30 vertices, which fit in the buffer made for ten, so it keeps its size.
  EXPECT_EQ(painter.vertex_buffer_bytes(), 2048u);
  EXPECT_EQ(pixel(paint_test::pixels(shot), 16, 1, 1), (Rgb{255, 255, 255}));
  EXPECT_TRUE(gpu().errors->take().empty());
}

TEST(UiPainter, PicturesAreSampledNearestOrLinearAndTinted) {
  UiPainter painter = make_painter();
  // One row of two texels, black and white, stretched over 8 pixels.
  const wgpu::Texture checker = paint_test::picture(2, 1, {0, 0, 0, 255, 255, 255, 255, 255});
  // The same texture twice, nearest (true) and then linear (false); a quad's picture number is its
  // index here.
  const std::vector<UiPicture> pictures = {{checker.CreateView(), true}, {checker.CreateView(), false}};
  ui::DrawList list;
  // Each quad covers the whole target but is clipped to its own pixel row, so one paint shows all
  // three cases.
  list.push_quad(0, {ui::UiFill::Picture, 0}, {0, 0, 8, 3}, {0, 0, 8, 1}, {0, 0, 1, 1}, 0xffffffff);
  list.push_quad(0, {ui::UiFill::Picture, 1}, {0, 0, 8, 3}, {0, 1, 8, 2}, {0, 0, 1, 1}, 0xffffffff);
  list.push_quad(0, {ui::UiFill::Picture, 0}, {0, 0, 8, 3}, {0, 2, 8, 3}, {0, 0, 1, 1}, 0x80ff00ff);  // half magenta
  const wgpu::Texture texture = paint_test::target(8, 3);
  paint_test::paint(painter, texture, list, pictures, ClearColour{0, 0, 0});
  const std::vector<std::uint8_t> rgb = paint_test::pixels(texture);
  // Pixel 3's centre falls at 3.5 / 8 × 2 = 0.875, in the black texel; pixel 4's at 1.125, in the
  // white one.
  EXPECT_EQ(pixel(rgb, 8, 3, 0), (Rgb{0, 0, 0}));
  EXPECT_EQ(pixel(rgb, 8, 4, 0), (Rgb{255, 255, 255}));
  // Linear: pixel 2's centre lies 0.125 of the way from texel 0's centre to texel 1's.
  EXPECT_EQ(pixel(rgb, 8, 0, 1), (Rgb{0, 0, 0}));
  // 0.125 × 255 is about 32; the tolerance of 1 leaves room for the filter's rounding.
  EXPECT_NEAR(pixel(rgb, 8, 2, 1)[0], 32, 1);
  // Pixel 4 lies at 4.5 / 8 × 2 − 0.5 = 0.625 of the way, and 0.625 × 255 is about 159.
  EXPECT_NEAR(pixel(rgb, 8, 4, 1)[0], 159, 1);
  // Past the last texel's centre the edge colour holds; wrapping round would mix in black.
  EXPECT_EQ(pixel(rgb, 8, 7, 1), (Rgb{255, 255, 255}));
  // Tinted and premultiplied over black: white × magenta × 128 / 255.
  EXPECT_EQ(pixel(rgb, 8, 6, 2), (Rgb{128, 0, 128}));
  EXPECT_EQ(pixel(rgb, 8, 1, 2), (Rgb{0, 0, 0}));
  EXPECT_TRUE(gpu().errors->take().empty());
}

TEST(UiReadBack, RowsWithoutPaddingAndZeroSidesRefused) {
  const wgpu::Texture texture = paint_test::target(100, 3);
  UiPainter painter = make_painter();
  ui::DrawList list;
  constexpr ui::Corners kSolid = {ui::kSolidTexel, ui::kSolidTexel, ui::kSolidTexel, ui::kSolidTexel};
  // Clipped to the last pixel alone, so a wrong row pitch in the read-back would miss it.
  list.push_quad(0, {}, {0, 0, 100, 3}, {99, 2, 100, 3}, kSolid, 0xff1e140a);
  paint_test::paint(painter, texture, list, {}, ClearColour{1, 2, 3});
  const auto rgb = ui::paint::read_back(gpu(), texture, 100, 3);
  ASSERT_TRUE(rgb) << rgb.error();
  // A row of 100 RGBA texels takes 400 bytes, and WebGPU wants copied rows in multiples of 256,
  // hence 512. The result drops alpha and padding: 100 × 3 × 3 = 900.
  ASSERT_EQ(rgb->size(), 900u);  // 300 bytes a row from a 512-byte pitch
  EXPECT_EQ(pixel(*rgb, 100, 99, 2), (Rgb{10, 20, 30}));
  EXPECT_EQ(pixel(*rgb, 100, 99, 1), (Rgb{1, 2, 3}));
  EXPECT_EQ(ui::paint::read_back(gpu(), texture, 0, 3).error(), "a 0×3 picture has no pixels to read");
  EXPECT_EQ(ui::paint::read_back(gpu(), texture, 100, 0).error(), "a 100×0 picture has no pixels to read");
  // One column wider than the texture: this has to come back as a failed result, with nothing left
  // in the GPU's error list.
  EXPECT_FALSE(ui::paint::read_back(gpu(), texture, 101, 3));
  EXPECT_TRUE(gpu().errors->take().empty());
}

}  // namespace
