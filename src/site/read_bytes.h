// Reading a whole file of bytes whose size is looked at before anything is read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "common/result.h"

namespace site {

struct SizedBytes {
  std::uint64_t size = 0;  // the file's size when it was opened
  std::optional<std::vector<std::uint8_t>> bytes;  // none: larger than the limit, left unread
};

// The file's bytes when it holds at most `limit` of them; a larger file is left unread (also
// one that grows past the limit while it is read). Fails with "{path}: {why}".
Result<SizedBytes> read_bytes_at_most(const std::filesystem::path& path, std::uint64_t limit);

}  // namespace site
