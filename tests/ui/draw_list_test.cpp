/*
 * Checks how quads become vertices and batches, and how the pixel font becomes the atlas.
 * push_quad adds six vertices to one layer and either lengthens that layer's last batch or starts
 * another, by fill and clip; a Ui's boxes and text end up in the same list. The atlas tests read
 * single pixels of the picture built from the glyph tables, and the lookup test holds GlyphLookup
 * against those same tables.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "kit.h"
#include "ui/ui.h"

namespace {

using ui::UiFill;

constexpr ui::Corners kClip = {0, 0, 100, 100};

TEST(DrawList, AQuadIsSixVerticesInCornerOrder) {
  ui::DrawList list;
  list.push_quad(0, UiFill{}, kClip, {1, 2, 3, 4}, {0.1f, 0.2f, 0.3f, 0.4f}, 0x11223344);
  const auto& v = list.layers[0].vertices;
  ASSERT_EQ(v.size(), 6u);
  // The position is left, top, right, bottom, not a width and height. The two triangles are (1,2)
  // (3,2) (3,4) and (1,2) (3,4) (1,4), sharing the diagonal from the top left; the texture corners
  // follow the same order.
  const float xs[] = {1, 3, 3, 1, 3, 1}, ys[] = {2, 2, 4, 2, 4, 4};
  const float us[] = {0.1f, 0.3f, 0.3f, 0.1f, 0.3f, 0.1f}, vs[] = {0.2f, 0.2f, 0.4f, 0.2f, 0.4f, 0.4f};
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(v[i], (ui::UiVertex{xs[i], ys[i], us[i], vs[i], 0x11223344})) << i;
  }
  // The colour's lowest byte comes first in memory on a little-endian machine, so 0x11223344 is
  // laid out as 44 33 22 11.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&v[0].colour);
  EXPECT_EQ(bytes[0], 0x44);  // red first in memory
  EXPECT_EQ(bytes[3], 0x11);
}

TEST(DrawList, RunsOfOneFillAndClipMergeIntoABatch) {
  struct Push {
    int layer;
    UiFill fill;
    ui::Corners clip;
  };
  struct Case {
    const char* what;
    std::vector<Push> pushes;
    std::vector<ui::UiBatch> layer0;
  };
  const ui::Corners other = {0, 0, 50, 50};
  const ui::Corners nan = {NAN, 0, 100, 100};
  const UiFill picture{UiFill::Picture, 0};
  // A batch's last two numbers are its first vertex and its vertex count, so three quads that
  // don't merge start at 0, 6 and 12. A quad merges with the last batch of its own layer, which is
  // why one on layer 1 doesn't break layer 0's run. NaN isn't equal to itself, so a clip holding
  // one starts a batch every time.
  const std::vector<Case> cases = {
      {"two boxes", {{0, {}, kClip}, {0, {}, kClip}}, {{{}, kClip, 0, 12}}},
      {"another clip between", {{0, {}, kClip}, {0, {}, other}, {0, {}, kClip}},
       {{{}, kClip, 0, 6}, {{}, other, 6, 6}, {{}, kClip, 12, 6}}},
      {"the other layer between", {{0, {}, kClip}, {1, {}, other}, {0, {}, kClip}}, {{{}, kClip, 0, 12}}},
      {"a picture between", {{0, {}, kClip}, {0, picture, kClip}, {0, {}, kClip}},
       {{{}, kClip, 0, 6}, {picture, kClip, 6, 6}, {{}, kClip, 12, 6}}},
      {"NaN clips never equal", {{0, {}, nan}, {0, {}, nan}}, {{{}, nan, 0, 6}, {{}, nan, 6, 6}}},
  };
  for (const Case& c : cases) {
    ui::DrawList list;
    for (const Push& p : c.pushes) list.push_quad(p.layer, p.fill, p.clip, {0, 0, 1, 1}, {0, 0, 1, 1}, 0);
    const auto& got = list.layers[0].batches;
    ASSERT_EQ(got.size(), c.layer0.size()) << c.what;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].fill, c.layer0[i].fill) << c.what << " " << i;
      EXPECT_EQ(got[i].first, c.layer0[i].first) << c.what << " " << i;
      EXPECT_EQ(got[i].count, c.layer0[i].count) << c.what << " " << i;
    }
  }
}

TEST(DrawList, ClearKeepsTheMemory) {
  ui::DrawList list;
  // The quads alternate between the layers, 50 to each, so layer 0 has grown to 300 vertices
  // before the clear.
  for (int i = 0; i < 100; ++i) list.push_quad(i % 2, UiFill{}, kClip, {0, 0, 1, 1}, {0, 0, 1, 1}, 0);
  const std::size_t kept = list.layers[0].vertices.capacity();
  list.clear();
  EXPECT_TRUE(list.layers[0].vertices.empty() && list.layers[1].batches.empty());
  EXPECT_EQ(list.layers[0].vertices.capacity(), kept);
}

TEST(DrawListDeath, OnlyTwoLayers) {
  ui::DrawList list;
  EXPECT_DEATH(list.push_quad(2, UiFill{}, kClip, {}, {}, 0), "a draw list has only layers 0 and 1");
}

TEST(Kit, BoxTextInAnotherClipBoxMakeThreeBatches) {
  ui::Ui ui(2);
  ui.begin(200, 100, {});
  ui.fill({0, 0, 10, 10}, ui::palette::kAccent);
  ui.fill({20, 0, 10, 10}, ui::palette::kAccent);
  ASSERT_EQ(ui.draw_list.layers[0].batches.size(), 1u);
  EXPECT_EQ(ui.draw_list.layers[0].batches[0].count, 12u);
  ui.push_clip({0, 20, 100, 40});
  ui.text(0, 20, "Hi", ui::palette::kBright);
  ui.pop_clip();
  // This box has the fill and clip of the first batch but can't join it: the text's batch came
  // between, and joining would draw the box before the text.
  ui.fill({40, 0, 10, 10}, ui::palette::kAccent);
  EXPECT_EQ(ui.draw_list.layers[0].batches.size(), 3u);
}

TEST(Atlas, GlyphCellsAndTheSolidBlock) {
  const ui::PixelFont font = ui::font::glyph_tables();
  const std::vector<std::uint8_t> atlas = ui::font::atlas(font);
  ASSERT_EQ(atlas.size(), 16384u);
  // One byte a pixel, 128 to a row. Cells are 8 wide and 10 high, 16 to a row: glyph 71 is 4 * 16
  // + 7, so its cell starts at x 7 * 8 = 56 and y 4 * 10 = 40.
  const auto at = [&](std::size_t x, std::size_t y) { return atlas[y * 128 + x]; };
  // "K" is glyph 11: its cell starts at (88, 0); its first row is #...#.
  EXPECT_EQ(at(88, 0), 255);
  EXPECT_EQ(at(89, 0), 0);
  EXPECT_EQ(at(92, 0), 255);
  EXPECT_EQ(at(93, 0), 0);  // the cell's empty columns
  // "g" is glyph 71, at (56, 40): its last row (8) is .###.
  EXPECT_EQ(at(56, 48), 0);
  EXPECT_EQ(at(57, 48), 255);
  EXPECT_EQ(at(59, 48), 255);
  EXPECT_EQ(at(60, 48), 0);
  for (std::size_t y = 120; y < 128; ++y)
    for (std::size_t x = 120; x < 128; ++x) ASSERT_EQ(at(x, y), 255);
  std::size_t lit_below_glyphs = 0;
  for (std::size_t y = 79; y < 120; ++y)
    for (std::size_t x = 0; x < 128; ++x) lit_below_glyphs += at(x, y);
  // Unsigned bytes can't cancel out, so a sum of 0 means that every pixel of rows 79 to 119 is
  // dark.
  EXPECT_EQ(lit_below_glyphs, 0u);
}

TEST(AtlasDeath, AFontPastTheAtlasStops) {
  ui::PixelFont font = ui::font::glyph_tables();
  // Glyph 192 would open row 12 of the cells, from y 120 to 130, past the atlas's 128 rows.
  font.glyphs.resize(200);
  EXPECT_DEATH((void)ui::font::atlas(font), "a glyph's cell falls outside the atlas");
}

TEST(GlyphLookup, AgreesWithTheFontAndFallsBackToTheQuestionMark) {
  const ui::PixelFont font = ui::font::glyph_tables();
  const ui::font::GlyphLookup lookup(font);
  // The answer must be the glyph's own index, so this also fails if a code point is listed twice
  // in the font.
  for (std::size_t i = 0; i < font.code_points.size(); ++i) EXPECT_EQ(lookup.glyph_or_question(font.code_points[i]), i);
  const std::size_t question = *ui::font::find(font, U'?');
  // 0x110000 is one past Unicode's last code point, so the lookup has to take any char32_t and not
  // just valid characters.
  for (char32_t missing : {U'\t', U'\r', U'\u00e9', U'\U0001F600', char32_t{0x7f}, char32_t{0x110000}})
    EXPECT_EQ(lookup.glyph_or_question(missing), question);
}

}  // namespace
