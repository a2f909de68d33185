/*
 * The arguments are formatted into a finished string first, and the printing functions pass it to
 * a fixed "{}", so braces in the result aren't read as fields.
 */
#include "common/format.h"

#include <print>

namespace common {

std::string format_erased(std::string_view text, std::format_args args) { return std::vformat(text, args); }

void print_erased(std::FILE* stream, std::string_view text, std::format_args args) {
  std::print(stream, "{}", std::vformat(text, args));
}

void println_erased(std::FILE* stream, std::string_view text, std::format_args args) {
  std::println(stream, "{}", std::vformat(text, args));
}

}  // namespace common
