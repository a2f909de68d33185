#include "embedded/embedded.h"

namespace embedded {

// Defined in the file the build generates from the list of carried texts.
extern const Text table[];
extern const size_t table_size;

std::span<const Text> all() { return {table, table_size}; }

std::optional<std::string_view> text(std::string_view name) {
  for (const Text& entry : all()) {
    if (entry.name == name) return entry.text;
  }
  return std::nullopt;
}

}  // namespace embedded
