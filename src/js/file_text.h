// Reading a whole file as UTF-8 text for the page host.
#pragma once

#include <filesystem>

#include "common/result.h"

namespace js {

// The file's bytes, which must be valid UTF-8; otherwise the reason ("No such file or
// directory", "not UTF-8 text"), without the path.
Result<std::string> read_utf8_file(const std::filesystem::path& path);

}  // namespace js
