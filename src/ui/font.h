// The interface's pixel font: 115 glyphs of five pixels across, drawn by the studio's kit and by
// the icon of an exported app; its 128 × 128 atlas for the GPU; a fast glyph lookup for the kit.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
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

inline constexpr std::size_t kAtlasSide = 128;
inline constexpr std::size_t kCellWidth = 8;
inline constexpr std::size_t kCellHeight = 10;
inline constexpr std::size_t kCellsPerRow = kAtlasSide / kCellWidth;
// The 8 × 8 solid block that boxes, outlines and lines sample, at x and y 120 to 127.
inline constexpr std::size_t kSolidBlockAt = 120;

// The top left pixel of glyph i's cell: (i mod 16) × 8, (i div 16) × 10.
constexpr std::size_t cell_x(std::size_t glyph) { return glyph % kCellsPerRow * kCellWidth; }
constexpr std::size_t cell_y(std::size_t glyph) { return glyph / kCellsPerRow * kCellHeight; }

// The atlas: 128 × 128 bytes, one a pixel, rows top to bottom; lit glyph pixels and the solid
// block are 255, the rest 0. A font too large for the atlas stops the program.
std::vector<std::uint8_t> atlas(const PixelFont& font);

// Glyph indexes by character, fast enough for every text of every frame.
class GlyphLookup {
 public:
  explicit GlyphLookup(const PixelFont& font);
  // The glyph of the character as given (no substitution), or of "?" when the font lacks it.
  std::size_t glyph_or_question(char32_t character) const;

 private:
  std::array<std::uint16_t, 128> ascii_{};
  std::vector<std::pair<char32_t, std::uint16_t>> others_;  // sorted by character
  std::uint16_t question_ = 0;
};

}  // namespace font
}  // namespace ui
