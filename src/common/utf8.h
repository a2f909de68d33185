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

}  // namespace common
