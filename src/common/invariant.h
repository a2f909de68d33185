// Stopping the program when its own code broke a rule it relies on (never for bad input).
#pragma once

#include <source_location>
#include <string_view>

namespace common {

// Prints "{file}:{line}: {what}" for the caller's source location on standard error and aborts.
[[noreturn]] void broken_invariant(std::string_view what,
                                   std::source_location where = std::source_location::current());

}  // namespace common
