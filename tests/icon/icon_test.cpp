#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "icon/icon.h"

namespace {

using Colour = std::array<std::uint8_t, 4>;
constexpr Colour kBackground = {5, 7, 6, 255};
constexpr Colour kFrame = {28, 42, 33, 255};
constexpr Colour kFirst = {233, 237, 232, 255};
constexpr Colour kSecond = {57, 255, 136, 255};

Colour pixel(const icon::Picture& picture, std::size_t x, std::size_t y) {
  const std::size_t at = (y * picture.size + x) * 4;
  return {picture.rgba[at], picture.rgba[at + 1], picture.rgba[at + 2], picture.rgba[at + 3]};
}

std::array<std::uint8_t, 7> top_rows(char32_t letter) {
  const ui::PixelFont font = ui::font::glyph_tables();
  const ui::GlyphRows& rows = font.glyphs[ui::font::find(font, letter).value()];
  std::array<std::uint8_t, 7> top{};
  std::copy_n(rows.begin(), 7, top.begin());
  return top;
}

struct NameCase {
  std::string name;
  char32_t first, second;
};

TEST(Icon, LettersChosenFromTheName) {
  const NameCase cases[] = {
      {"Moss Warden", U'M', U'W'},
      {"KOVA", U'K', U'O'},
      {"a", U'a', U' '},
      {"", U'?', U'?'},
      {"!!!", U'?', U'?'},
      {"sky-high 2", U's', U'h'},   // hyphens and spaces part words alike
      {"2048", U'2', U'0'},          // digits are a word too
      {"x_y", U'x', U'y'},
      {"Ωmega Run", U'm', U'R'},     // a letter the font lacks is left out of its word
      {"ΩΨ Run", U'R', U'u'},        // a word of such letters is passed over
      {"über alles", U'b', U'a'},
      {"日本", U'?', U'?'},
      {"\xff\xfe" "AB", U'A', U'B'},  // bytes that are not UTF-8 part words
      {"\u216B Roman", U'R', U'o'},   // a numeral letter the font lacks
  };
  for (const NameCase& c : cases) {
    const icon::Picture want = icon::draw(64, top_rows(c.first), top_rows(c.second));
    EXPECT_EQ(icon::from_name(64, c.name).rgba, want.rgba) << c.name;
  }
}

TEST(Icon, WordsOfAName) {
  const ui::PixelFont font = ui::font::glyph_tables();
  icon::NameCursor cursor = icon::cursor_over("  Moss--Warden, 7 ΩΨ! x");
  std::vector<std::u32string> words;
  while (auto word = icon::next_word(cursor, font)) words.push_back(*word);
  EXPECT_EQ(words, (std::vector<std::u32string>{U"Moss", U"Warden", U"7", U"x"}));
}

TEST(Icon, FrameAndLetterPixelsAt64) {
  const icon::Picture picture = icon::from_name(64, "KOVA");
  ASSERT_EQ(picture.size, 64u);
  ASSERT_EQ(picture.rgba.size(), 64u * 64 * 4);
  // A one-pixel outline from (4, 4) to (59, 59).
  for (std::size_t i = 4; i <= 59; ++i) {
    EXPECT_EQ(pixel(picture, i, 4), kFrame);
    EXPECT_EQ(pixel(picture, i, 59), kFrame);
    EXPECT_EQ(pixel(picture, 4, i), kFrame);
    EXPECT_EQ(pixel(picture, 59, i), kFrame);
  }
  for (const auto& [x, y] : {std::pair{0, 0}, {3, 3}, {63, 63}, {60, 60}, {5, 5}, {58, 58}, {3, 30}, {60, 30}}) {
    EXPECT_EQ(pixel(picture, x, y), kBackground) << x << "," << y;
  }
  // Font pixels are 3.456 wide from (6.08, 19.904): K's top row is #...#, O's .###.
  EXPECT_EQ(pixel(picture, 6, 20), kFirst);
  EXPECT_EQ(pixel(picture, 9, 22), kFirst);
  EXPECT_EQ(pixel(picture, 10, 20), kBackground);
  EXPECT_EQ(pixel(picture, 21, 20), kFirst);  // K's fifth column: 6.08 + 4 × 3.456 = 19.9 → 20 to 22
  EXPECT_EQ(pixel(picture, 27, 20), kBackground);
  EXPECT_EQ(pixel(picture, 30, 20), kSecond);
  EXPECT_EQ(pixel(picture, 33, 20), kSecond);
  EXPECT_EQ(pixel(picture, 30, 19), kBackground);
  // Nothing below the seventh row: 19.904 + 7 × 3.456 = 44.096.
  for (std::size_t x = 5; x < 59; ++x) EXPECT_EQ(pixel(picture, x, 44), kBackground) << x;
}

TEST(Icon, FrameGrowsWithTheSize) {
  const icon::Picture picture = icon::from_name(256, "KOVA");
  // d = 15.36 and t = 2: rows 15 and 16 make the top edge.
  EXPECT_EQ(pixel(picture, 100, 14), kBackground);
  EXPECT_EQ(pixel(picture, 100, 15), kFrame);
  EXPECT_EQ(pixel(picture, 100, 16), kFrame);
  EXPECT_EQ(pixel(picture, 100, 17), kBackground);
  EXPECT_EQ(icon::from_name(0, "KOVA").rgba.size(), 0u);
  EXPECT_EQ(icon::from_name(1, "KOVA").rgba.size(), 4u);
}

}  // namespace
