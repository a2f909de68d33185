// A 64-bit FNV-1a digest of bytes: quick, and enough to tell texts apart that are not made to
// collide (widget ids, a script against the one its bytecode was compiled from).
#pragma once

#include <cstdint>
#include <string_view>

namespace common {

constexpr std::uint64_t fnv1a(std::string_view bytes) {
  std::uint64_t hash = 0xcbf29ce484222325;
  for (char byte : bytes) {
    hash ^= static_cast<unsigned char>(byte);
    hash *= 0x100000001b3;
  }
  return hash;
}

static_assert(fnv1a("") == 0xcbf29ce484222325);

}  // namespace common
