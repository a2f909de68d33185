/*
 * Builds error texts about paths through one overload: the error code's form passes its message to
 * the string form, which repairs the path's bytes but inserts the reason as given.
 */
#include "common/path_error.h"


#include "common/format.h"
#include "common/utf8.h"

namespace common {

std::string shown_path(const std::filesystem::path& path) { return valid_utf8(path.string()); }

std::string path_error(const std::filesystem::path& path, std::string_view why) {
  return common::format("{}: {}", shown_path(path), why);
}

std::string path_error(const std::filesystem::path& path, const std::error_code& error) {
  return path_error(path, error.message());
}

std::error_code system_error(int error) { return {error, std::generic_category()}; }

}  // namespace common
