// Widget ids: texts reduced to 64-bit FNV-1a hashes, which is what the context keys its state by.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/digest.h"

namespace ui {

using IdHash = std::uint64_t;

// FNV-1a over the id's bytes; the empty id hashes to the offset basis.
constexpr IdHash id_hash(std::string_view id) { return common::fnv1a(id); }

}  // namespace ui
