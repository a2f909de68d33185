// The interface's pixel font: 115 glyphs of five pixels across, drawn by the studio's kit and by
// the icon of an exported app.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace ui {

// Nine rows, top row first; in each row the five low bits are the pixels, 0x10 the leftmost.
using GlyphRows = std::array<std::uint8_t, 9>;

// The font's characters and, in the same order, their glyphs. A character's place in these lists
// is its glyph index.
struct PixelFont {
  std::vector<char32_t> code_points;
  std::vector<GlyphRows> glyphs;
};

namespace font {

// The whole font, made afresh: the space, then the capitals, digits and signs (seven rows high),
// then the small letters and more (nine rows, for descenders).
PixelFont glyph_tables();

// The stand-ins the font uses for characters it draws with another glyph: the minus sign as a
// hyphen, the prime as an apostrophe, the no-break space as a space, the multiplication X as the
// multiplication sign. Any other character is itself.
char32_t substitute(char32_t character);

// The glyph index of the character exactly as given (no substitution), or none.
std::optional<std::size_t> find(const PixelFont& font, char32_t character);

}  // namespace font
}  // namespace ui
