// One line a page said on its console, as the window loop prints it.
#pragma once

#include <string>

namespace js {

// kind is "log", "info", "debug", "warn" or "error".
struct ConsoleLine {
  std::string kind;
  std::string text;
};

}  // namespace js
