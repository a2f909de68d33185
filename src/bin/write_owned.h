// Writing a whole file that the caller hands over.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "common/result.h"

namespace kestrune {

// Writes the bytes as the whole file at path (made, or replaced), and lets go of the bytes either
// way. The bytes go to a new file beside it that is then renamed over the path, so a failed write
// never leaves a half-written file. The error is the system's own text, without the path.
Result<void> write_owned(const std::filesystem::path& path, std::vector<std::uint8_t>&& bytes);

}  // namespace kestrune
