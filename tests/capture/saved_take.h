// A take kept in a file for tests that want a real page's stream without running the page:
// little-endian 32-bit numbers: the word count, the words, the block count, then each block's
// byte count and bytes, and the frame flag last.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"
#include "js/page_host.h"

namespace capture_test {

// Packs a take into one string and writes it out whole, then rebuilds it by walking a cursor over
// the file's bytes. No field is labelled, so saving and loading must keep the same order. Each
// count is checked against the bytes left before it is used, so a truncated file gives an error.
inline void put_u32(std::string& out, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>((v >> (8 * k)) & 255));
}

inline Result<void> save_take(const std::filesystem::path& path, const js::PageTake& take) {
  std::string out;
  put_u32(out, static_cast<std::uint32_t>(take.words.size()));
  for (std::uint32_t w : take.words) put_u32(out, w);
  put_u32(out, static_cast<std::uint32_t>(take.blobs.size()));
  for (const auto& block : take.blobs) {
    put_u32(out, static_cast<std::uint32_t>(block.size()));
    out.append(block.begin(), block.end());
  }
  put_u32(out, take.frame ? 1 : 0);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(out.data(), static_cast<std::streamsize>(out.size()));
  // A failed open shows up here too, since writing to an unopened stream leaves it failed.
  if (!file) return fail("{}: can't write", path.string());
  return {};
}

inline Result<js::PageTake> load_take(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return fail("{}: can't read", path.string());
  const std::string in((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::size_t at = 0;
  auto u32 = [&](std::uint32_t& v) {
    // The cursor never passes the end, so this subtraction can't wrap.
    if (in.size() - at < 4) return false;
    v = 0;
    // Without the unsigned char step, a byte such as 0xFF could sign-extend and fill the higher
    // bits.
    for (int k = 0; k < 4; ++k) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[at++])) << (8 * k);
    return true;
  };
  std::uint32_t count = 0;
  // Dividing avoids overflow in count * 4 and bounds the allocation below: 10 bytes left allow 2
  // words.
  if (!u32(count) || count > (in.size() - at) / 4) return fail("{}: cut short", path.string());
  std::vector<std::uint32_t> words(count);
  for (std::uint32_t& w : words) u32(w);
  if (!u32(count)) return fail("{}: cut short", path.string());
  std::vector<std::span<const std::uint8_t>> blocks;
  for (std::uint32_t b = 0; b < count; ++b) {
    std::uint32_t size = 0;
    if (!u32(size) || size > in.size() - at) return fail("{}: cut short", path.string());
    // The spans point into the string read above, which must outlive them.
    blocks.emplace_back(reinterpret_cast<const std::uint8_t*>(in.data() + at), size);
    at += size;
  }
  std::uint32_t frame = 0;
  if (!u32(frame)) return fail("{}: cut short", path.string());
  return js::make_take(words, blocks, frame != 0);
}

}  // namespace capture_test
