/*
 * Finds engine scripts among the embedded texts under "engines/"; kEngineNames decides which names
 * are answered and in what order.
 */
#include "engines/engines.h"

#include <string>

#include "embedded/embedded.h"

namespace engines {
namespace {

std::optional<std::string_view> carried(std::string_view name) {
  return embedded::text(std::string("engines/") + std::string(name));
}

}  // namespace

std::optional<std::string_view> builtin_engine(std::string_view file_name) {
  for (std::string_view name : kEngineNames) {
    if (name == file_name) return carried(name);
  }
  return std::nullopt;
}

std::vector<EngineFile> engine_files() {
  std::vector<EngineFile> files;
  for (std::string_view name : kEngineNames) {
    // A name with no embedded text is left out, so the list may be shorter than kEngineNames.
    if (const auto text = carried(name)) files.push_back({name, *text});
  }
  return files;
}

}  // namespace engines
