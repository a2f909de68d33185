// The one error style of the program: a value, or a short lower-case text saying what failed.
#pragma once

#include <expected>
#include <format>
#include <string>

template <class T>
using Result = std::expected<T, std::string>;

// An error result carrying a formatted text: `return fail("no window: {}", why);`
template <class... Args>
std::unexpected<std::string> fail(std::format_string<Args...> text, Args&&... args) {
  return std::unexpected(std::format(text, std::forward<Args>(args)...));
}
