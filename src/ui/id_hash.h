// Widget ids: texts reduced to 64-bit FNV-1a hashes, which is what the context keys its state by.
#pragma once

#include <cstdint>
#include <string_view>

namespace ui {

using IdHash = std::uint64_t;

// FNV-1a over the id's bytes; the empty id hashes to the offset basis.
constexpr IdHash id_hash(std::string_view id) {
  IdHash hash = 0xcbf29ce484222325;
  for (char byte : id) {
    hash ^= static_cast<unsigned char>(byte);
    hash *= 0x100000001b3;
  }
  return hash;
}

static_assert(id_hash("") == 0xcbf29ce484222325);

}  // namespace ui
