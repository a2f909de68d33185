// The kit's stop for a broken internal invariant.
#pragma once

#include <source_location>
#include <string_view>

namespace ui {

// Writes "{file}:{line}: {what}" to standard error and aborts.
[[noreturn]] void broken_invariant(std::string_view what,
                                   std::source_location where = std::source_location::current());

}  // namespace ui
