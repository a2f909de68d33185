// Formatted texts and printed lines, as std::format and std::println make them, with the
// formatting itself compiled once (format.cpp) rather than in every file that formats: each
// std::format call site instantiates the whole of <format>'s machinery for every argument type,
// seconds of optimised code generation per file. The format string is still checked where it
// is written.
#pragma once

#include <cstdio>
#include <format>
#include <string>
#include <string_view>

namespace common {

// std::vformat(text, args): never fails for a checked format string.
std::string format_erased(std::string_view text, std::format_args args);
// std::print(stream, "{}", std::vformat(text, args)).
void print_erased(std::FILE* stream, std::string_view text, std::format_args args);
// std::println(stream, "{}", std::vformat(text, args)).
void println_erased(std::FILE* stream, std::string_view text, std::format_args args);

// The text std::format(text, args...) makes.
template <class... Args>
std::string format(std::format_string<Args...> text, Args&&... args) {
  return format_erased(text.get(), std::make_format_args(args...));
}

// The line std::println(stream, text, args...) prints.
template <class... Args>
void println(std::FILE* stream, std::format_string<Args...> text, Args&&... args) {
  println_erased(stream, text.get(), std::make_format_args(args...));
}

// The line std::println(text, args...) prints on standard output.
template <class... Args>
void println(std::format_string<Args...> text, Args&&... args) {
  println_erased(stdout, text.get(), std::make_format_args(args...));
}

// The text std::print(text, args...) prints on standard output.
template <class... Args>
void print(std::format_string<Args...> text, Args&&... args) {
  print_erased(stdout, text.get(), std::make_format_args(args...));
}

}  // namespace common
