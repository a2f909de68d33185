// The one shape of an error about a file or folder, "{path}: {why}", and the path as texts show
// it. A path is bytes; a text is UTF-8: a name that isn't valid UTF-8 is shown with U+FFFD for
// its stray bytes (common/utf8.h).
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace common {

// The path as valid UTF-8 text.
std::string shown_path(const std::filesystem::path& path);

// "{path}: {why}".
std::string path_error(const std::filesystem::path& path, std::string_view why);
// "{path}: {the error's text}" ("No such file or directory", "Permission denied").
std::string path_error(const std::filesystem::path& path, const std::error_code& error);

// The same as a failure, for `return common::fail_at(path, why);` in a function giving a Result.
template <class Why>
std::unexpected<std::string> fail_at(const std::filesystem::path& path, const Why& why) {
  return std::unexpected(path_error(path, why));
}

// The system's error number (errno) as an error code of the generic kind.
std::error_code system_error(int error);

}  // namespace common
