// What the maker asks of the file system beyond whole-file reads and writes (common/files.h).
#pragma once

#include <filesystem>

namespace maker {

// Whether anything (a file, a folder, a link, even a dangling one) has this name.
bool something_at(const std::filesystem::path& path);

}  // namespace maker
