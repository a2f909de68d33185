/*
 * Checks the glyph tables that text is drawn from: which code point sits at which index, what a
 * few glyphs look like, and which character stands in for one without a glyph. A code point and
 * its glyph share an index, and each test fetches its own tables. Lookup doesn't replace
 * characters by itself, so a caller runs substitute first and then find.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ui/font.h"

namespace {

// A glyph as rows of '#' and '.', five across.
std::vector<std::string> picture_of(const ui::GlyphRows& rows, std::size_t height) {
  std::vector<std::string> lines;
  for (std::size_t r = 0; r < height; ++r) {
    std::string line;
    // Bit 0x10 is the leftmost pixel, so a row of 0x11 reads "#...#"; the mask reaches zero after
    // five columns.
    for (unsigned bit = 0x10; bit != 0; bit >>= 1) line += (rows[r] & bit) != 0 ? '#' : '.';
    lines.push_back(line);
  }
  return lines;
}

TEST(PixelFont, SpaceThenCapitalsThenSmallLetters) {
  const ui::PixelFont font = ui::font::glyph_tables();
  ASSERT_EQ(font.code_points.size(), 115u);
  ASSERT_EQ(font.glyphs.size(), 115u);
  EXPECT_EQ(font.code_points[0], U' ');
  EXPECT_EQ(font.glyphs[0], ui::GlyphRows{});
  EXPECT_EQ(font.code_points[1], U'A');
  EXPECT_EQ(font.code_points[26], U'Z');
  EXPECT_EQ(font.code_points[27], U'0');
  EXPECT_EQ(font.code_points[42], U'?');
  EXPECT_EQ(font.code_points[64], U'\u25C0');
  EXPECT_EQ(font.code_points[65], U'a');
  EXPECT_EQ(font.code_points[107], U'\u00D7');
  EXPECT_EQ(font.code_points[114], U'\u2013');
  // A set drops repeats, so 115 entries left means that no code point is listed twice.
  EXPECT_EQ(std::set<char32_t>(font.code_points.begin(), font.code_points.end()).size(), 115u);
  for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
    for (std::uint8_t row : font.glyphs[i]) EXPECT_EQ(row & 0xE0, 0) << i;
    // Everything before 'a' stays within rows 0 to 6; rows 7 and 8 are left to descenders.
    if (i <= 64) {
      EXPECT_EQ(font.glyphs[i][7] | font.glyphs[i][8], 0) << "capital " << i << " has rows below 7";
    }
  }
}

TEST(PixelFont, GlyphsLookAsDrawn) {
  const ui::PixelFont font = ui::font::glyph_tables();
  // value() throws for a character the font lacks, so a lost glyph fails the test here.
  const auto glyph = [&](char32_t c) { return font.glyphs[ui::font::find(font, c).value()]; };
  EXPECT_EQ(picture_of(glyph(U'K'), 7),
            (std::vector<std::string>{"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}));
  EXPECT_EQ(picture_of(glyph(U'?'), 7),
            (std::vector<std::string>{".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."}));
  // A descender reaches the last two rows.
  EXPECT_EQ(picture_of(glyph(U'g'), 9), (std::vector<std::string>{".....", ".....", ".####", "#...#", "#...#",
                                                                  "#...#", ".####", "....#", ".###."}));
}

TEST(PixelFont, StandIns) {
  const ui::PixelFont font = ui::font::glyph_tables();
  EXPECT_EQ(ui::font::substitute(U'\u2212'), U'-');
  EXPECT_EQ(ui::font::substitute(U'\u2032'), U'\'');
  EXPECT_EQ(ui::font::substitute(U'\u00A0'), U' ');
  EXPECT_EQ(ui::font::substitute(U'\u2715'), U'\u00D7');
  EXPECT_EQ(ui::font::substitute(U'K'), U'K');
  EXPECT_FALSE(ui::font::find(font, U'\u2212'));  // only through its stand-in
  EXPECT_FALSE(ui::font::find(font, U'\t'));
  EXPECT_TRUE(ui::font::find(font, ui::font::substitute(U'\u2715')));
}

}  // namespace
