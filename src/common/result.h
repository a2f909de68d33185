// The one error style of the program: a value, or a short lower-case text saying what failed.
#pragma once

#include <expected>
#include <string>
#include <utility>

#include "common/format.h"

template <class T>
using Result = std::expected<T, std::string>;

// An error result carrying a formatted text: `return fail("no window: {}", why);`
template <class... Args>
std::unexpected<std::string> fail(std::format_string<Args...> text, Args&&... args) {
  return std::unexpected(common::format(text, std::forward<Args>(args)...));
}

// Passes a failed Result up unchanged, or gives its value (nothing for Result<void>):
//   Page page = TRY(read_page(folder, id));
//   TRY(write_file_atomically(path, text));
// Only inside a function that returns a Result (or anything a std::unexpected<std::string>
// converts to). A caller that adds its own words writes the test out and uses fail().
#define TRY(expression)                                                            \
  ({                                                                               \
    auto&& try_result_ = (expression);                                             \
    if (!try_result_) [[unlikely]]                                                 \
      return std::unexpected(std::move(try_result_).error());                      \
    *std::move(try_result_);                                                        \
  })
