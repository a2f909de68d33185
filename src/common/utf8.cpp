/*
 * Decodes, checks, repairs and encodes UTF-8. The decoding rules sit in sequence_length: the
 * check, the repair and next_code_point all ask it, then stop or advance by the length or the
 * count of bad bytes it gives, so they agree on where characters start. The step is at least 1
 * either way, which is what ends the loops. In the other direction, utf8_of encodes through
 * append_utf8.
 */
#include "common/utf8.h"

namespace common {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Length of the well-formed sequence at `at`, or 0 with `bad` set to how many bytes form the
// maximal ill-formed subpart there (at least 1).
size_t sequence_length(std::string_view text, size_t at, size_t& bad) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const size_t left = text.size() - at;
  const unsigned char lead = byte(0);
  bad = 1;
  if (lead < 0x80) return 1;
  size_t need;
  // Narrowing this range refuses overlongs (E0 80, F0 80), surrogates (ED A0) and values above
  // U+10FFFF (F4 90) at the second byte; later bytes need only be continuations.
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  for (size_t i = 1; i < need; ++i) {
    // The text ends inside the sequence. The bytes that fitted are already counted in bad: E2 82
    // at the end gives 2, so the pair becomes one replacement.
    if (i >= left) return 0;
    const unsigned char next = byte(i);
    const bool fits = i == 1 ? (next >= low && next <= high) : is_continuation(next);
    if (!fits) {
      // An encoded surrogate (ED A0..BF xx) counts as one character gone bad.
      if (i == 1 && lead == 0xED && next >= 0xA0 && next <= 0xBF && left >= 3 &&
          is_continuation(byte(2))) {
        bad = 3;
      }
      return 0;
    }
    bad = i + 1;
  }
  return need;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    size_t bad = 0;
    const size_t length = sequence_length(text, at, bad);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

std::string valid_utf8(std::string_view text) {
  if (is_valid_utf8(text)) return std::string(text);
  std::string out;
  // A lone bad byte grows from one byte to three, so the slack covers four of them before the
  // string may have to grow.
  out.reserve(text.size() + 8);
  for (size_t at = 0; at < text.size();) {
    size_t bad = 0;
    const size_t length = sequence_length(text, at, bad);
    if (length == 0) {
      out += kReplacement;
      at += bad;
    } else {
      out.append(text.substr(at, length));
      at += length;
    }
  }
  return out;
}

char32_t next_code_point(std::string_view text, size_t& at) {
  size_t bad = 0;
  const size_t length = sequence_length(text, at, bad);
  if (length == 0) {
    at += bad;
    return U'\uFFFD';
  }
  const auto byte = [&](size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(text[at + i])); };
  char32_t value = 0;
  // The length is already checked, so the bytes can be read and masked directly: E2 82 AC gives 2
  // << 12 | 2 << 6 | 2C, which is U+20AC.
  switch (length) {
    case 1: value = byte(0); break;
    case 2: value = (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F); break;
    case 3: value = (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F); break;
    default:
      value = (byte(0) & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 | (byte(3) & 0x3F);
  }
  at += length;
  return value;
}

std::u32string code_points(std::string_view text) {
  std::u32string out;
  // The byte count is an upper bound, as each character uses up at least one byte.
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) out.push_back(next_code_point(text, at));
  return out;
}

size_t code_point_count(std::string_view text) {
  size_t count = 0;
  for (size_t at = 0; at < text.size(); ++count) {
    // Plain ASCII needs no decoding: most of the interface's texts are.
    if (static_cast<unsigned char>(text[at]) < 0x80)
      ++at;
    else
      next_code_point(text, at);
  }
  return count;
}

void append_utf8(std::string& out, char32_t c) {
  // Surrogates must be refused before the range tests, or the three-byte branch would encode them
  // into text that is_valid_utf8 rejects.
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
    out += kReplacement;
  } else if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string utf8_of(std::u32string_view characters) {
  std::string out;
  // Exact for ASCII only; longer characters make the string grow.
  out.reserve(characters.size());
  for (char32_t c : characters) append_utf8(out, c);
  return out;
}

}  // namespace common
