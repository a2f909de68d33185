// The icon of an exported app: two letters of the game's name in the interface's pixel font, on a
// dark square with a thin frame.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/font.h"

namespace icon {

// A square RGBA picture, 8 bits a channel, rows top to bottom.
struct Picture {
  std::uint32_t size = 0;
  std::vector<std::uint8_t> rgba;
};

// Walks a name's characters, word by word.
struct NameCursor {
  std::u32string characters;
  std::size_t at = 0;
};

// The name's characters (ill-formed UTF-8 read as U+FFFD), from the start.
NameCursor cursor_over(std::string_view name);

// The next word of the name: a longest run of letters and digits (Unicode Alphabetic or
// Numeric), keeping only the characters the font can draw (after its stand-ins, though the
// character itself is kept). Runs left empty are passed over; none at the end of the name.
std::optional<std::u32string> next_word(NameCursor& cursor, const ui::PixelFont& font);

// The icon of the name at size x size pixels: the first letters of the first two words, or the
// first two letters of a single word, or two question marks.
Picture from_name(std::uint32_t size, std::string_view name);

// Paints the background, the frame and the two letters (rows 0 to 6 of each glyph).
Picture draw(std::uint32_t size, std::span<const std::uint8_t, 7> first,
             std::span<const std::uint8_t, 7> second);

}  // namespace icon
