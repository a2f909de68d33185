// The file operations of the maker. Every failure reads "{path}: {the system's reason}".
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"

namespace maker {

// The whole file as text; fails when it can't be read or is not UTF-8.
Result<std::string> read_text(const std::filesystem::path& path);

// Writes a new file that must not exist yet: the text goes to a temporary file beside it,
// which is then linked in under the name, so nothing half-written ever carries the name.
// Its error names `shown` when given (a caller may name the folder rather than the file).
Result<void> write_new_file(const std::filesystem::path& path, std::string_view text,
                            const std::filesystem::path* shown = nullptr);

// Replaces a file's content the same safe way (temporary file, flushed, renamed over it),
// keeping the file's permissions.
Result<void> replace_file(const std::filesystem::path& path, std::string_view text);

// Whether anything (a file, a folder, a link, even a dangling one) has this name.
bool something_at(const std::filesystem::path& path);

}  // namespace maker
