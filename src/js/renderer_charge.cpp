#include "js/renderer_charge.h"

#include <algorithm>
#include <optional>

#include "stream/draw_record.h"
#include "stream/op.h"

namespace js {
namespace {

// The bytes of block `index`, as the decoder takes them (none for a block the take hasn't).
std::size_t block_size(std::span<const std::span<const std::uint8_t>> blocks, std::uint32_t index) {
  return index < blocks.size() ? blocks[index].size() : 0;
}

bool is_host_picture(std::uint32_t number) {
  return number >= stream::kHostPictures && number - stream::kHostPictures < stream::kHostPictureCount;
}

}  // namespace

bool RendererCharge::count(std::span<const std::uint32_t> words, std::span<const std::span<const std::uint8_t>> blocks,
                           PageMemory& memory) {
  for (std::size_t at = 0; at < words.size();) {
    const std::uint32_t header = words[at];
    const std::size_t length = header >> 8;
    // A command cut short fails the take's decoding (what came before it is counted all the same).
    if (length >= words.size() - at) break;
    const auto field = [&](std::size_t k) { return words[at + k]; };
    const std::optional<stream::Op> op = stream::op_of(header & 0xff);
    if (op && length >= stream::field_words(*op)) {
      switch (*op) {
        case stream::Op::mesh: {
          // As many vertices as the count says and the block holds.
          const std::uint64_t wanted = std::uint64_t{field(3)} * stream::kVertexBytes;
          const std::size_t bytes =
              static_cast<std::size_t>(std::min<std::uint64_t>(wanted, block_size(blocks, field(2))));
          const std::size_t indices = bytes / stream::kVertexBytes * kMeshIndexBytes;
          if (!keep(meshes_, field(1), bytes + indices, memory)) return false;
          break;
        }
        case stream::Op::free: let_go(meshes_, field(1), memory); break;
        case stream::Op::picture: {
          if (is_host_picture(field(1))) break;
          // A picture short of its pixels fails the take's decoding (two 32-bit sides fit in 64 bits).
          const std::uint64_t pixels = std::uint64_t{field(3)} * field(4);
          if (pixels > block_size(blocks, field(2)) / 4) break;
          if (!keep(pictures_, field(1), static_cast<std::size_t>(pixels * 4), memory)) return false;
          break;
        }
        case stream::Op::unpicture: let_go(pictures_, field(1), memory); break;
        default: break;
      }
    }
    at += 1 + length;
  }
  return true;
}

bool RendererCharge::keep(std::unordered_map<std::uint32_t, std::size_t>& held, std::uint32_t number,
                          std::size_t bytes, PageMemory& memory) {
  let_go(held, number, memory);
  const std::size_t charge = bytes * kRendererCopies + kRendererItemBytes;
  if (!memory.charge(charge)) return false;
  held.emplace(number, charge);
  charged_ += charge;
  return true;
}

void RendererCharge::let_go(std::unordered_map<std::uint32_t, std::size_t>& held, std::uint32_t number,
                            PageMemory& memory) {
  const auto found = held.find(number);
  if (found == held.end()) return;
  memory.gave_back(found->second);
  charged_ -= found->second;
  held.erase(found);
}

}  // namespace js
