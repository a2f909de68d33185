#include "studio/kept_path.h"

#include <cstdlib>
#include <format>
#include <optional>
#include <string>

#include "common/utf8.h"

namespace studio {
namespace {

// The variable's value when it is set and valid UTF-8; an empty value counts as set.
std::optional<std::string> usable_variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || !common::is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

std::filesystem::path base_folder() {
  for (const char* name : {"APPDATA", "HOME", "USERPROFILE"}) {
    if (std::optional<std::string> value = usable_variable(name)) return *value;
  }
  return ".";
}

}  // namespace

std::filesystem::path kept_path(std::string_view name) { return app_folder() / std::format("{}.kept", name); }

std::filesystem::path app_folder() { return base_folder() / "Kestrune"; }

}  // namespace studio
