// The Unicode text operations the program needs, done by ICU: case mapping, white space and
// cutting a text to a number of characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace unicode_text {

// Full Unicode case mapping without a locale's special rules ("ß" upper-cased is "SS").
std::string upper(std::string_view text);
std::string lower(std::string_view text);

// The text without Unicode White_Space characters at either end.
std::string trim_white_space(std::string_view text);

// The text's first `count` characters (Unicode scalar values); never splits one.
std::string first_characters(std::string_view text, size_t count);

}  // namespace unicode_text
