// UTF-8 repair for texts that come from outside or from the script engine.
#pragma once

#include <string>
#include <string_view>

namespace common {

// The text with every ill-formed sequence replaced by U+FFFD. A surrogate encoded in three
// bytes (as the script engine hands out a lone surrogate) becomes one U+FFFD; any other bad
// byte run becomes one U+FFFD per maximal ill-formed subpart, as browsers decode.
std::string valid_utf8(std::string_view text);

// Whether the text is already well-formed UTF-8 (no surrogates, no overlongs).
bool is_valid_utf8(std::string_view text);

// Appends the code point in UTF-8; surrogates and values above U+10FFFF append U+FFFD.
void append_utf8(std::string& out, char32_t code_point);

// The character that starts at byte `at` (which must be inside the text), moving `at` past it.
// An ill-formed sequence gives one U+FFFD and moves past its maximal ill-formed subpart, so
// reading a whole text this way sees the characters of `valid_utf8` of it.
char32_t next_code_point(std::string_view text, size_t& at);

// The text's characters (Unicode scalar values), read as `next_code_point` reads them.
std::u32string code_points(std::string_view text);
// How many characters `code_points` would give.
size_t code_point_count(std::string_view text);
// The characters in UTF-8, each as `append_utf8` writes it.
std::string utf8_of(std::u32string_view characters);

}  // namespace common
