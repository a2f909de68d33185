#include "render/pipeline_cache.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "common/digest.h"
#include "common/disk_thread.h"
#include "common/files.h"
#include "common/format.h"

namespace render {
namespace {

// An entry: the key's size (8 bytes, least significant first), the key, then the value.
constexpr size_t kSizeBytes = 8;

std::string_view as_text(const uint8_t* bytes, size_t size) {
  return {reinterpret_cast<const char*>(bytes), size};
}

std::filesystem::path entry_path(const std::filesystem::path& folder, std::string_view key) {
  return folder / common::format("{:016x}", common::fnv1a(key));
}

// The value stored under the key, or none: an entry that can't be read (missing, not a plain
// file, too large) is a miss.
std::optional<std::string> read_entry(const std::filesystem::path& folder, std::string_view key) {
  Result<std::string> read = common::read_file(entry_path(folder, key));
  if (!read) return std::nullopt;
  const std::string& bytes = *read;
  if (bytes.size() < kSizeBytes) return std::nullopt;
  uint64_t key_size = 0;
  for (size_t k = 0; k < kSizeBytes; ++k) key_size |= uint64_t{static_cast<unsigned char>(bytes[k])} << (8 * k);
  if (key_size != key.size() || bytes.size() - kSizeBytes < key_size) return std::nullopt;
  if (std::string_view(bytes).substr(kSizeBytes, key_size) != key) return std::nullopt;
  return bytes.substr(kSizeBytes + key_size);
}

size_t load(size_t key_size, const uint8_t* key, size_t value_size, uint8_t* value, void* folder, void*) {
  const std::optional<std::string> stored =
      read_entry(*static_cast<const std::filesystem::path*>(folder), as_text(key, key_size));
  if (!stored) return 0;
  // Asked first for the size alone, then with room for the value.
  if (value != nullptr && value_size >= stored->size()) std::memcpy(value, stored->data(), stored->size());
  return stored->size();
}

// Entries are written on a disk thread of their own, as the layer stores them on whichever
// thread makes a pipeline (a window's, which a disk that doesn't answer must not hold). What
// waits to be written is bounded: past it, a store is skipped.
constexpr size_t kMostWaitingBytes = size_t{64} << 20;

struct EntryWrites {
  common::DiskThread thread;
  std::atomic<size_t> waiting_bytes{0};
};

// Made at the first store and never freed: the device may store as long as it lives, which can
// be to the program's end, and entries still waiting then are skipped.
EntryWrites& entry_writes() {
  static EntryWrites* writes = new EntryWrites;
  return *writes;
}

// Makes the cache's folder, and the app's folder it lies in, but never a folder above them: a
// folder taken away while the program runs (a test's own, say) isn't made again by a late write.
bool made_folder(const std::filesystem::path& folder) {
  std::error_code error;
  if (!std::filesystem::is_directory(folder.parent_path().parent_path(), error)) return false;
  std::filesystem::create_directories(folder, error);
  return !error;
}

void store(size_t key_size, const uint8_t* key, size_t value_size, const uint8_t* value, void* folder, void*) {
  const auto& where = *static_cast<const std::filesystem::path*>(folder);
  if (value_size > kMostWaitingBytes || key_size > kMostWaitingBytes - value_size) return;
  const size_t size = kSizeBytes + key_size + value_size;
  EntryWrites& writes = entry_writes();
  if (writes.waiting_bytes.fetch_add(size) + size > kMostWaitingBytes) {
    writes.waiting_bytes.fetch_sub(size);
    return;
  }
  std::string entry;
  entry.reserve(size);
  for (size_t k = 0; k < kSizeBytes; ++k) entry.push_back(static_cast<char>((uint64_t{key_size} >> (8 * k)) & 0xff));
  entry.append(as_text(key, key_size));
  entry.append(as_text(value, value_size));
  writes.thread.post([path = entry_path(where, as_text(key, key_size)), entry = std::move(entry), &writes] {
    // Below the cache's folder alone: an entry that is a link (to a user's file, say) is
    // replaced, never what it leads to, and a folder that is a link takes nothing.
    if (made_folder(path.parent_path())) static_cast<void>(common::write_file_atomically(path, entry, {.within_folder = true}));
    writes.waiting_bytes.fetch_sub(entry.size());
  });
}

}  // namespace

bool wait_for_stores(std::chrono::milliseconds bound) {
  const auto give_up = std::chrono::steady_clock::now() + bound;
  return entry_writes().thread.run([] {}, [&] { return std::chrono::steady_clock::now() < give_up; });
}

void chain_pipeline_cache(WGPUDawnCacheDeviceDescriptor& descriptor, const std::filesystem::path& folder) {
  // The device may call it as long as it lives, which can be to the program's end.
  auto* kept = new std::filesystem::path(folder);
  descriptor.isolationKey = {"kestrune", WGPU_STRLEN};
  descriptor.dawnLoadCacheDataCallbackInfo.callback = load;
  descriptor.dawnLoadCacheDataCallbackInfo.userdata1 = kept;
  descriptor.dawnStoreCacheDataCallbackInfo.callback = store;
  descriptor.dawnStoreCacheDataCallbackInfo.userdata1 = kept;
}

}  // namespace render
