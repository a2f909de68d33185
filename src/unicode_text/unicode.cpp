/*
 * Maps case by converting UTF-8 to ICU's own string type and back, while trimming and cutting walk
 * the bytes with next_character and return a piece of the input unchanged. Those walks use int32_t
 * indexes, so they deal with longer texts before they start.
 */
#include "unicode_text/unicode.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace unicode_text {
namespace {

icu::UnicodeString from_utf8(std::string_view text) {
  // ICU takes an int32_t length; a text given here is never that long, but a longer one is cut
  // rather than mis-sized.
  const auto length = static_cast<int32_t>(
      std::min<size_t>(text.size(), static_cast<size_t>(std::numeric_limits<int32_t>::max())));
  // Ill-formed bytes become U+FFFD here, so case mapping doesn't preserve them.
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), length));
}

std::string to_utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

// Decodes the character at `at`, moving `at` past it; ill-formed bytes give a negative value.
UChar32 next_character(std::string_view text, size_t& at) {
  int32_t index = static_cast<int32_t>(at);
  UChar32 c = 0;
  // Needs `at` to be inside the text. The index moves by at least one byte even on ill-formed
  // input, which is what ends the callers' loops.
  U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), index, static_cast<int32_t>(text.size()), c);
  at = static_cast<size_t>(index);
  return c;
}

}  // namespace

std::string upper(std::string_view text) { return to_utf8(from_utf8(text).toUpper(icu::Locale::getRoot())); }

std::string lower(std::string_view text) { return to_utf8(from_utf8(text).toLower(icu::Locale::getRoot())); }

std::string trim_white_space(std::string_view text) {
  // A text too long for the index comes back untrimmed.
  if (text.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return std::string(text);
  size_t begin = 0;
  while (begin < text.size()) {
    size_t after = begin;
    const UChar32 c = next_character(text, after);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    begin = after;
  }
  // Marks the end of the last character to keep, so inner spaces survive: " a b " has begin 1 and
  // end 4. Ill-formed bytes count as content, and a text of white space alone gives an empty one.
  size_t end = begin;
  for (size_t at = begin; at < text.size();) {
    const UChar32 c = next_character(text, at);
    if (c < 0 || !u_isUWhiteSpace(c)) end = at;
  }
  return std::string(text.substr(begin, end - begin));
}

std::string first_characters(std::string_view text, size_t count) {
  if (text.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) text = text.substr(0, 0x7fffffff);
  size_t at = 0;
  // An ill-formed sequence counts as one character. Two characters of "aéb" take 3 bytes.
  for (size_t taken = 0; taken < count && at < text.size(); ++taken) next_character(text, at);
  return std::string(text.substr(0, at));
}

}  // namespace unicode_text
