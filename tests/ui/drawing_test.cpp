#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/format.h"
#include "kit.h"
#include "ui/ui.h"

namespace {

using ui::palette::kBright;

// Where each glyph of a text lands and which atlas cell it takes: "x:column,row".
std::vector<std::string> glyphs_of(std::string_view text, float x = 0, float size = 1, float spacing = 0,
                                   ui::Rect clip = {0, 0, 1000, 100}) {
  ui::Ui ui(2);
  ui.begin(1000, 100, {});
  ui.push_clip(clip);
  ui.text(x, 10, text, kBright, size, spacing);
  std::vector<std::string> out;
  for (const kit::Quad& q : kit::quads(ui.draw_list))
    out.push_back(common::format("{}:{},{}", q.x0, std::lround(q.u0 * 16), std::lround(q.v0 * 128 / 10)));
  return out;
}

TEST(Text, PlacesGlyphsAtTheAdvance) {
  // "K" is glyph 11 (cell 11, 0), "g" glyph 71 (7, 4); at s = 2 the advance is 12.
  EXPECT_EQ(glyphs_of("Kg"), (std::vector<std::string>{"0:11,0", "12:7,4"}));
  EXPECT_EQ(glyphs_of("K g"), (std::vector<std::string>{"0:11,0", "24:7,4"}));  // a space only moves on
  EXPECT_EQ(glyphs_of("Kg", 0, 2, 3), (std::vector<std::string>{"0:11,0", "27:7,4"}));
  EXPECT_EQ(glyphs_of("K", 10.5f), (std::vector<std::string>{"11:11,0"}));  // halves away from zero
  EXPECT_EQ(glyphs_of("K", -0.5f), (std::vector<std::string>{"-1:11,0"}));
  EXPECT_TRUE(glyphs_of("").empty());
}

TEST(Text, StandInsAndMissingCharacters) {
  EXPECT_EQ(glyphs_of("a\u2212b"), glyphs_of("a-b"));
  EXPECT_EQ(glyphs_of("\u2715"), glyphs_of("\u00d7"));
  EXPECT_EQ(glyphs_of("\u2032"), glyphs_of("'"));
  const std::vector<std::string> question = glyphs_of("?");
  for (std::string_view missing : {"\t", "\r", "\u00e9", "\xff", "\xe2\x82"}) EXPECT_EQ(glyphs_of(missing), question);
  // A no-break space draws the space's blank glyph and advances like a space.
  EXPECT_EQ(glyphs_of("a\u00a0b"), (std::vector<std::string>{"0:1,4", "12:0,0", "24:2,4"}));
}

TEST(Text, GlyphsOutsideTheClipAreSkippedButAdvance) {
  // The clip starts at 30: of "ABCD" at 0 (glyphs 14 wide, advance 12) A and B (ends at 26) go.
  EXPECT_EQ(glyphs_of("ABCD", 0, 1, 0, {30, 0, 100, 100}), (std::vector<std::string>{"24:3,0", "36:4,0"}));
  EXPECT_EQ(glyphs_of("ABCD", 0, 1, 0, {0, 0, 24, 100}), (std::vector<std::string>{"0:1,0", "12:2,0"}));
  EXPECT_TRUE(glyphs_of("ABCD", 0, 1, 0, {0, 28, 100, 100}).empty());  // the row lies above the clip
  EXPECT_TRUE(glyphs_of("ABCD", 0, 1, 0, {0, 0, 100, 10}).empty());
}

TEST(Text, WidthOfATextIsSixUnitsACharacterLessOne) {
  EXPECT_EQ(ui::text_width(2, 2), 22);
  EXPECT_EQ(ui::text_width(0, 2), 0);
  EXPECT_EQ(ui::text_width(1, 3), 15);
}

TEST(Outline, FourBoxesInsideTheRect) {
  struct Case {
    float scale;
    float thickness;
  };
  for (const Case c : {Case{1, 1}, Case{2, 1}, Case{3, 2}, Case{5, 3}}) {
    ui::Ui ui(c.scale);
    ui.begin(100, 100, {});
    ui.outline({10, 20, 30, 40}, kBright);
    const std::vector<kit::Quad> q = kit::quads(ui.draw_list);
    ASSERT_EQ(q.size(), 4u);
    const float t = c.thickness;
    EXPECT_EQ(std::vector<float>({q[0].x0, q[0].y0, q[0].x1, q[0].y1}), std::vector<float>({10, 20, 40, 20 + t}));
    EXPECT_EQ(std::vector<float>({q[1].x0, q[1].y0, q[1].x1, q[1].y1}), std::vector<float>({10, 60 - t, 40, 60}));
    EXPECT_EQ(std::vector<float>({q[2].x0, q[2].y0, q[2].x1, q[2].y1}), std::vector<float>({10, 20, 10 + t, 60}));
    EXPECT_EQ(std::vector<float>({q[3].x0, q[3].y0, q[3].x1, q[3].y1}), std::vector<float>({40 - t, 20, 40, 60}));
    EXPECT_TRUE(q[0].solid());
  }
}

TEST(Line, OneQuadAcrossItsDirection) {
  ui::Ui ui(2);
  ui.begin(100, 100, {});
  ui.line({10, 10}, {30, 10}, 4, kBright);
  const auto& v = ui.draw_list.layers[0].vertices;
  ASSERT_EQ(v.size(), 6u);
  // c0 = a + n, c1 = b + n, c2 = b − n, c0, c2, c3 = a − n with n = (0, 2).
  const float xs[] = {10, 30, 30, 10, 30, 10}, ys[] = {12, 12, 8, 12, 8, 8};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ((ui::Point{v[i].x, v[i].y}), (ui::Point{xs[i], ys[i]})) << i;
  ui.line({10, 10}, {10.005f, 10}, 4, kBright);
  ui.line({NAN, 10}, {10, 10}, 4, kBright);
  EXPECT_EQ(v.size(), 6u);
}

}  // namespace
