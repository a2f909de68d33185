// The access key, read from the key file anew for each ask.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"

namespace site {

// The four characters every key begins with.
inline constexpr std::string_view kKeyPrefix = "hmg_";

// The largest key file that can hold a key.
inline constexpr std::size_t kMaxKeyFileBytes = 4096;

// The key the file holds: its text trimmed of white space, the key prefix followed by ASCII
// letters, digits and underscores. Fails with "no key ({path}): {why}" when the file can't be
// opened, and with "{path} doesn't hold a key ({prefix}…)" when it isn't a plain file of at most
// 4 KiB holding one key.
Result<std::string> read_key(const std::filesystem::path& path);

}  // namespace site
