/*
 * Turns a name into a small square picture holding two glyphs. The name is made valid UTF-8,
 * decoded to code points and split into words through a NameCursor, which remembers how far the
 * walk has come. from_name picks two characters from the words and looks up their glyph rows; draw
 * then works from those rows alone. Painting overwrites pixels without blending, so the order is
 * background, frame, letters.
 */
#include "icon/icon.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "common/utf8.h"

namespace icon {
namespace {

using Colour = std::array<std::uint8_t, 4>;
constexpr Colour kBackground = {5, 7, 6, 255};
constexpr Colour kFrame = {28, 42, 33, 255};
constexpr Colour kFirstLetter = {233, 237, 232, 255};
constexpr Colour kSecondLetter = {57, 255, 136, 255};

// Decodes well-formed UTF-8 (as common::valid_utf8 leaves it).
std::u32string decode(std::string_view text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length, and its mask strips the length bits: for C3 A9, 0xC3 & 0x1F
    // is 3, and 3 << 6 | 0x29 is 0xE9. Continuation bytes aren't checked, so the text must be well
    // formed already.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    constexpr std::array<unsigned, 5> kLeadBits = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t value = lead & kLeadBits[length];
    for (std::size_t k = 1; k < length && i + k < text.size(); ++k) {
      value = value << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
    }
    out.push_back(value);
    i += length;
  }
  return out;
}

bool letter_or_digit(char32_t character) {
  const auto c = static_cast<UChar32>(character);
  if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
  // The Alphabetic property doesn't cover digits, so the three number categories are tested as
  // well; "7" and "½" both count as part of a word.
  const auto type = static_cast<UCharCategory>(u_charType(c));
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool drawable(const ui::PixelFont& font, char32_t character) {
  return ui::font::find(font, ui::font::substitute(character)).has_value();
}

std::size_t near(double value) {
  // Rounds halves up. Negative values become 0 before the cast, as converting them to an unsigned
  // type is undefined; at size 0 the frame's s - d - t is -1.
  return static_cast<std::size_t>(std::max(0.0, std::floor(value + 0.5)));
}

// Paints x in [x0, x1) and y in [y0, y1), leaving out what falls outside the picture.
void paint(Picture& picture, std::size_t x0, std::size_t x1, std::size_t y0, std::size_t y1,
           const Colour& colour) {
  const std::size_t size = picture.size;
  for (std::size_t y = y0; y < std::min(y1, size); ++y) {
    for (std::size_t x = x0; x < std::min(x1, size); ++x) {
      const auto at = static_cast<std::ptrdiff_t>((y * size + x) * 4);
      std::ranges::copy(colour, picture.rgba.begin() + at);
    }
  }
}

}  // namespace

NameCursor cursor_over(std::string_view name) { return {decode(common::valid_utf8(name)), 0}; }

std::optional<std::u32string> next_word(NameCursor& cursor, const ui::PixelFont& font) {
  const std::u32string& text = cursor.characters;
  while (cursor.at < text.size()) {
    std::u32string word;
    while (cursor.at < text.size() && !letter_or_digit(text[cursor.at])) ++cursor.at;
    while (cursor.at < text.size() && letter_or_digit(text[cursor.at])) {
      // A character the font lacks is dropped without splitting the word. Other characters do
      // split it: "Bob's Run" is read as "Bob", "s" and "Run".
      if (drawable(font, text[cursor.at])) word.push_back(text[cursor.at]);
      ++cursor.at;
    }
    if (!word.empty()) return word;
  }
  return std::nullopt;
}

Picture from_name(std::uint32_t size, std::string_view name) {
  const ui::PixelFont font = ui::font::glyph_tables();
  std::vector<std::u32string> words;
  NameCursor cursor = cursor_over(name);
  while (std::optional<std::u32string> word = next_word(cursor, font)) {
    words.push_back(std::move(*word));
  }

  // Indexing the first character of a word needs no test, because next_word doesn't return an
  // empty one. A single word of one character leaves the second place blank.
  std::array<char32_t, 2> letters = {U'?', U'?'};
  if (words.size() == 1) {
    letters = {words[0][0], words[0].size() > 1 ? words[0][1] : U' '};
  } else if (words.size() >= 2) {
    letters = {words[0][0], words[1][0]};
  }

  std::array<std::array<std::uint8_t, 7>, 2> rows{};
  for (std::size_t k = 0; k < letters.size(); ++k) {
    const std::optional<std::size_t> index = ui::font::find(font, ui::font::substitute(letters[k]));
    // '?' stands in for a character without a glyph, so the font must hold it.
    const ui::GlyphRows& glyph = font.glyphs[index ? *index : *ui::font::find(font, U'?')];
    std::copy_n(glyph.begin(), 7, rows[k].begin());
  }
  return draw(size, rows[0], rows[1]);
}

Picture draw(std::uint32_t size, std::span<const std::uint8_t, 7> first,
             std::span<const std::uint8_t, 7> second) {
  // Widened before multiplying, as size * size * 4 passes 32 bits from a size of 32768 on.
  Picture picture{size, std::vector<std::uint8_t>(std::size_t{size} * size * 4)};
  paint(picture, 0, size, 0, size, kBackground);

  const double s = size;
  const double d = 0.06 * s;
  // At least one pixel, so that the rounded edges differ. At size 64, d is 3.84: a thickness of
  // 0.5 would round both edges to 4 and paint nothing, while 1 gives 4 and 5.
  const double t = std::max(s / 128, 1.0);
  const std::size_t a = near(d), b = near(d + t), c = near(s - d - t), e = near(s - d);
  paint(picture, a, e, a, b, kFrame);  // top
  paint(picture, a, e, c, e, kFrame);  // bottom
  paint(picture, a, b, a, e, kFrame);  // left
  paint(picture, c, e, a, e, kFrame);  // right

  // Fifteen font pixels across although the pair spans eleven: the letters sit two left of centre.
  const double u = 0.054 * s;
  const double left = (s - 15 * u) / 2;
  const double top = (s - 7 * u) / 2;
  const std::array<std::span<const std::uint8_t, 7>, 2> glyphs = {first, second};
  const std::array<Colour, 2> colours = {kFirstLetter, kSecondLetter};
  for (std::size_t k = 0; k < 2; ++k) {
    for (std::size_t r = 0; r < 7; ++r) {
      for (std::size_t column = 0; column < 5; ++column) {
        // Bit 4 is the leftmost of the five columns: a row of 0x11 paints columns 0 and 4.
        if ((glyphs[k][r] & (0x10u >> column)) == 0) continue;
        const double x = left + static_cast<double>(6 * k + column) * u;
        const double y = top + static_cast<double>(r) * u;
        // Both edges are rounded, not the width, so neighbouring cells meet. At size 64, u is
        // 3.456 and the first letter's columns start at 6, 10, 13, 16 and 20.
        paint(picture, near(x), near(x + u), near(y), near(y + u), colours[k]);
      }
    }
  }
  return picture;
}

}  // namespace icon
