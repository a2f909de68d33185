// Bytecode of the carried host scripts and engines, compiled by the build
// (tools/precompile_script.cpp), so that a page loads them without parsing them again. Each blob
// begins with the FNV-1a digest of the text it was compiled from (8 bytes, least significant
// first), then holds the bytecode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace js {

inline constexpr size_t kDigestBytes = 8;

// One row of the table the build generates: the name the script is evaluated under, its blob.
struct PrecompiledRow {
  const char* name;
  const unsigned char* bytes;
  size_t size;
};

// The bytecode compiled from exactly `text` under `name`, or none: a script under another name,
// or one whose text is not the one the build compiled (an engine changed in a games folder, or
// a carried script newer than its bytecode), runs from its text.
std::optional<std::span<const uint8_t>> precompiled(std::string_view name, std::string_view text);

}  // namespace js
