/*
 * Keeps the pixel font as hex text and turns it into the forms the drawing code needs.
 * Compile-time checks vet the two tables, and glyph_tables decodes them behind a leading space; a
 * glyph's position in that result is its index. The atlas and the lookup must be built from the
 * same PixelFont, because they meet at that index: the lookup maps a character to it, and cell_x
 * and cell_y map it to pixels. Substitution is a separate step that a caller applies before
 * looking up.
 */
#include "ui/font.h"

#include <algorithm>
#include <span>
#include <string_view>

#include "common/invariant.h"

namespace ui::font {
namespace {

struct StoredGlyph {
  char32_t code_point;
  std::string_view rows;  // two hex digits a row, top row first
};

// Capitals, digits, punctuation and arrows: seven rows each; rows 7 and 8 stay empty.
constexpr StoredGlyph kCapitals[] = {
    {0x0041, "0e11111f111111"},  // A
    {0x0042, "1e11111e11111e"},  // B
    {0x0043, "0e11101010110e"},  // C
    {0x0044, "1c12111111121c"},  // D
    {0x0045, "1f10101e10101f"},  // E
    {0x0046, "1f10101e101010"},  // F
    {0x0047, "0e11101711110f"},  // G
    {0x0048, "1111111f111111"},  // H
    {0x0049, "0e04040404040e"},  // I
    {0x004A, "0702020202120c"},  // J
    {0x004B, "11121418141211"},  // K
    {0x004C, "1010101010101f"},  // L
    {0x004D, "111b1515111111"},  // M
    {0x004E, "11111915131111"},  // N
    {0x004F, "0e11111111110e"},  // O
    {0x0050, "1e11111e101010"},  // P
    {0x0051, "0e11111115120d"},  // Q
    {0x0052, "1e11111e141211"},  // R
    {0x0053, "0f10100e01011e"},  // S
    {0x0054, "1f040404040404"},  // T
    {0x0055, "1111111111110e"},  // U
    {0x0056, "11111111110a04"},  // V
    {0x0057, "1111111515150a"},  // W
    {0x0058, "11110a040a1111"},  // X
    {0x0059, "11110a04040404"},  // Y
    {0x005A, "1f01020408101f"},  // Z
    {0x0030, "0e11131519110e"},  // 0
    {0x0031, "040c040404040e"},  // 1
    {0x0032, "0e11010204081f"},  // 2
    {0x0033, "1f02040201110e"},  // 3
    {0x0034, "02060a121f0202"},  // 4
    {0x0035, "1f101e0101110e"},  // 5
    {0x0036, "0608101e11110e"},  // 6
    {0x0037, "1f010204080808"},  // 7
    {0x0038, "0e11110e11110e"},  // 8
    {0x0039, "0e11110f01020c"},  // 9
    {0x002E, "00000000000c0c"},  // .
    {0x002C, "000000000c0408"},  // ,
    {0x003A, "000c0c000c0c00"},  // :
    {0x003B, "000c0c000c0408"},  // ;
    {0x0021, "04040404040004"},  // !
    {0x003F, "0e110102040004"},  // ?
    {0x002D, "0000000e000000"},  // -
    {0x002B, "0004041f040400"},  // +
    {0x002F, "01010204081010"},  // /
    {0x0028, "02040808080402"},  // (
    {0x0029, "08040202020408"},  // )
    {0x0027, "04040800000000"},  // '
    {0x0022, "0a0a0000000000"},  // "
    {0x0025, "19190204081313"},  // %
    {0x003D, "00001f001f0000"},  // =
    {0x003C, "02040810080402"},  // <
    {0x003E, "08040201020408"},  // >
    {0x005F, "0000000000001f"},  // _
    {0x002A, "0004150e150400"},  // *
    {0x0023, "0a0a1f0a1f0a0a"},  // #
    {0x0026, "0c12140815120d"},  // &
    {0x005B, "0e08080808080e"},  // [
    {0x005D, "0e02020202020e"},  // ]
    {0x00B7, "00000004000000"},  // ·
    {0x2191, "040e1f04040400"},  // ↑
    {0x2193, "000404041f0e04"},  // ↓
    {0x25B6, "080c0e0f0e0c08"},  // ▶
    {0x25C0, "02060e1e0e0602"},  // ◀
};

// Small letters and more: nine rows each, so that descenders reach the last two.
constexpr StoredGlyph kSmall[] = {
    {0x0061, "00000e010f110f0000"},  // a
    {0x0062, "1010161911111e0000"},  // b
    {0x0063, "00000e1010110e0000"},  // c
    {0x0064, "01010d1311110f0000"},  // d
    {0x0065, "00000e111f100e0000"},  // e
    {0x0066, "0609081c0808080000"},  // f
    {0x0067, "00000f1111110f010e"},  // g
    {0x0068, "101016191111110000"},  // h
    {0x0069, "04000c0404040e0000"},  // i
    {0x006A, "02000602020202120c"},  // j
    {0x006B, "101012141814120000"},  // k
    {0x006C, "0c04040404040e0000"},  // l
    {0x006D, "00001a151511110000"},  // m
    {0x006E, "000016191111110000"},  // n
    {0x006F, "00000e1111110e0000"},  // o
    {0x0070, "00001e1111111e1010"},  // p
    {0x0071, "00000f1111110f0101"},  // q
    {0x0072, "000016191010100000"},  // r
    {0x0073, "00000f100e011e0000"},  // s
    {0x0074, "08081c080809060000"},  // t
    {0x0075, "0000111111130d0000"},  // u
    {0x0076, "00001111110a040000"},  // v
    {0x0077, "0000111115150a0000"},  // w
    {0x0078, "0000110a040a110000"},  // x
    {0x0079, "0000111111110f010e"},  // y
    {0x007A, "00001f0204081f0000"},  // z
    {0x007B, "060808100808060000"},  // {
    {0x007D, "0c02020102020c0000"},  // }
    {0x007C, "040404040404040400"},  // |
    {0x005C, "101008040201010000"},  // backslash
    {0x007E, "0000000d1600000000"},  // ~
    {0x005E, "040a11000000000000"},  // ^
    {0x0024, "040f140e051e040000"},  // $
    {0x0040, "0e11171517100f0000"},  // @
    {0x0060, "080400000000000000"},  // `
    {0x2026, "000000000000150000"},  // …
    {0x2019, "040408000000000000"},  // ’
    {0x2018, "020404000000000000"},  // ‘
    {0x201C, "050a0a000000000000"},  // “
    {0x201D, "0a0a14000000000000"},  // ”
    {0x2192, "0004021f0204000000"},  // →
    {0x2190, "0004081f0804000000"},  // ←
    {0x00D7, "0000110a040a110000"},  // ×
    {0x2022, "00000e0e0e00000000"},  // •
    {0x2014, "0000001f0000000000"},  // —
    {0x2713, "000001021408000000"},  // ✓
    {0x00B0, "0c120c000000000000"},  // °
    {0x2318, "001b1f0a1f1b000000"},  // ⌘
    {0x2325, "001b04040203000000"},  // ⌥
    {0x2013, "0000001f0000000000"},  // –
};

// Expects 0-9 or a-f and doesn't check, so well_formed tests the digits before decoding them. The
// digit e gives 101 - 97 + 10 = 14.
constexpr std::uint8_t hex_digit(char digit) {
  if (digit >= '0' && digit <= '9') return static_cast<std::uint8_t>(digit - '0');
  return static_cast<std::uint8_t>(digit - 'a' + 10);
}

// Rows the text doesn't reach stay 0, which leaves a seven-row glyph's last two rows blank. For
// the A, row 0 is "0e": 0 << 4 | 14 = 0x0e, binary 01110, the middle three of the five pixels.
constexpr GlyphRows rows_of(std::string_view hex) {
  GlyphRows rows{};
  for (std::size_t row = 0; row * 2 + 1 < hex.size() && row < rows.size(); ++row) {
    rows[row] =
        static_cast<std::uint8_t>(hex_digit(hex[row * 2]) << 4 | hex_digit(hex[row * 2 + 1]));
  }
  return rows;
}

// The checks go from length to digits to row values, since decoding relies on valid digits.
constexpr bool well_formed(std::span<const StoredGlyph> table, std::size_t digits) {
  for (const StoredGlyph& glyph : table) {
    if (glyph.rows.size() != digits) return false;
    for (char digit : glyph.rows) {
      if (!((digit >= '0' && digit <= '9') || (digit >= 'a' && digit <= 'f'))) return false;
    }
    // The atlas draws only the five low bits, so a higher bit would vanish silently; here it fails
    // the build.
    for (std::uint8_t row : rows_of(glyph.rows)) {
      if (row > 0x1f) return false;
    }
  }
  return true;
}

// 14 digits are seven rows and 18 are nine. A glyph added to a table needs its count raised here.
static_assert(std::size(kCapitals) == 64 && well_formed(kCapitals, 14));
static_assert(std::size(kSmall) == 50 && well_formed(kSmall, 18));

}  // namespace

PixelFont glyph_tables() {
  PixelFont font;
  // 1 + 64 + 50 = 115. The space is glyph 0, A is 1, and a, the first of the second table, is 65.
  const std::size_t count = 1 + std::size(kCapitals) + std::size(kSmall);
  font.code_points.reserve(count);
  font.glyphs.reserve(count);
  font.code_points.push_back(U' ');
  font.glyphs.push_back(GlyphRows{});
  using Table = std::span<const StoredGlyph>;
  for (Table table : {Table(kCapitals), Table(kSmall)}) {
    for (const StoredGlyph& glyph : table) {
      font.code_points.push_back(glyph.code_point);
      font.glyphs.push_back(rows_of(glyph.rows));
    }
  }
  return font;
}

char32_t substitute(char32_t character) {
  switch (character) {
    case U'\u2212': return U'-';
    case U'\u2032': return U'\'';
    case U'\u00A0': return U' ';
    case U'\u2715': return U'\u00D7';
    default: return character;
  }
}

// A linear search that gives the first match, so it agrees with GlyphLookup when a character
// appears twice.
std::optional<std::size_t> find(const PixelFont& font, char32_t character) {
  const auto found = std::ranges::find(font.code_points, character);
  if (found == font.code_points.end()) return std::nullopt;
  return static_cast<std::size_t>(found - font.code_points.begin());
}

std::vector<std::uint8_t> atlas(const PixelFont& font) {
  std::vector<std::uint8_t> pixels(kAtlasSide * kAtlasSide, 0);
  for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
    const std::size_t x = cell_x(i);
    const std::size_t y = cell_y(i);
    // Twelve rows of cells fit, 192 glyphs: row 11 ends at y 119, just above the solid block, and
    // row 12 would need 120 + 10 = 130 rows of pixels out of 128.
    if (y + kCellHeight > kAtlasSide) common::broken_invariant("a glyph's cell falls outside the atlas");
    const GlyphRows& rows = font.glyphs[i];
    for (std::size_t r = 0; r < rows.size(); ++r) {
      for (std::size_t column = 0; column < 5; ++column) {
        // The mask moves from the leftmost pixel to the right. For A, glyph 1 with its cell at (8,
        // 0), the top row 0x0e lights x 9, 10 and 11.
        if ((rows[r] & (0x10u >> column)) != 0) pixels[(y + r) * kAtlasSide + x + column] = 255;
      }
    }
  }
  for (std::size_t y = kSolidBlockAt; y < kAtlasSide; ++y) {
    for (std::size_t x = kSolidBlockAt; x < kAtlasSide; ++x) pixels[y * kAtlasSide + x] = 255;
  }
  return pixels;
}

GlyphLookup::GlyphLookup(const PixelFont& font) {
  // The question mark must exist, because its index answers for characters the font lacks. In the
  // built-in tables it is glyph 42.
  const std::optional<std::size_t> question = find(font, U'?');
  if (!question) common::broken_invariant("the font has no \"?\"");
  question_ = static_cast<std::uint16_t>(*question);
  // Filled before the loop, so that ASCII characters without a glyph, control characters among
  // them, already point at the question mark.
  ascii_.fill(question_);
  // Later duplicates lose: the first glyph with a code point is the one drawn.
  for (std::size_t i = font.code_points.size(); i-- > 0;) {
    const char32_t c = font.code_points[i];
    const auto index = static_cast<std::uint16_t>(i);
    // Going backwards, an earlier glyph replaces a later one: by a plain store in the array, or by
    // an erase and a new entry in the list, which therefore holds each character once.
    if (c < ascii_.size()) {
      ascii_[c] = index;
    } else {
      std::erase_if(others_, [&](const auto& entry) { return entry.first == c; });
      others_.emplace_back(c, index);
    }
  }
  // The binary search in glyph_or_question needs this order. Characters are unique by now, so the
  // index never decides it.
  std::ranges::sort(others_);
}

std::size_t GlyphLookup::glyph_or_question(char32_t character) const {
  if (character < ascii_.size()) return ascii_[character];
  // The search can end past the last entry or on the next larger character, hence both tests; the
  // end test must come first, as the end can't be read.
  const auto found = std::ranges::lower_bound(others_, character, {}, &std::pair<char32_t, std::uint16_t>::first);
  return found != others_.end() && found->first == character ? found->second : question_;
}

}  // namespace ui::font
