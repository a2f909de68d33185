#include "js/precompiled.h"

#include "common/digest.h"

namespace js {

// Defined in the file the build generates from the list of precompiled scripts.
extern const PrecompiledRow precompiled_table[];
extern const size_t precompiled_table_size;

std::optional<std::span<const uint8_t>> precompiled(std::string_view name, std::string_view text) {
  for (size_t i = 0; i < precompiled_table_size; ++i) {
    const PrecompiledRow& row = precompiled_table[i];
    if (name != row.name || row.size <= kDigestBytes) continue;
    uint64_t digest = 0;
    for (size_t k = 0; k < kDigestBytes; ++k) digest |= uint64_t{row.bytes[k]} << (8 * k);
    if (digest != common::fnv1a(text)) return std::nullopt;
    return std::span<const uint8_t>(row.bytes + kDigestBytes, row.size - kDigestBytes);
  }
  return std::nullopt;
}

}  // namespace js
