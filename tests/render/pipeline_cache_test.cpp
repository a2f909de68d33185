// The GPU layer's cache folder, through the calls the layer makes: a stored value comes back
// whole, and anything else (an unknown key, an entry holding another key, a cut entry, a folder
// that can't be made) is a miss, never a wrong value.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "common/digest.h"
#include "common/format.h"
#include "render/pipeline_cache.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;

struct Cache {
  WGPUDawnCacheDeviceDescriptor descriptor = WGPU_DAWN_CACHE_DEVICE_DESCRIPTOR_INIT;
  explicit Cache(const fs::path& folder) { render::chain_pipeline_cache(descriptor, folder); }
  // Stores, and waits for the entry's write, which is done on a thread of its own.
  void store(const std::string& key, const std::string& value) const {
    const auto& info = descriptor.dawnStoreCacheDataCallbackInfo;
    info.callback(key.size(), reinterpret_cast<const uint8_t*>(key.data()), value.size(),
                  reinterpret_cast<const uint8_t*>(value.data()), info.userdata1, info.userdata2);
    EXPECT_TRUE(render::wait_for_stores(std::chrono::seconds(10)));
  }
  // As the layer asks: the size first, then the value into room of that size.
  std::optional<std::string> load(const std::string& key) const {
    const auto& info = descriptor.dawnLoadCacheDataCallbackInfo;
    const auto* bytes = reinterpret_cast<const uint8_t*>(key.data());
    const size_t size = info.callback(key.size(), bytes, 0, nullptr, info.userdata1, info.userdata2);
    if (size == 0) return std::nullopt;
    std::string value(size, '\0');
    EXPECT_EQ(info.callback(key.size(), bytes, size, reinterpret_cast<uint8_t*>(value.data()), info.userdata1,
                            info.userdata2),
              size);
    return value;
  }
};

fs::path fresh_folder() {
  std::string pattern = (fs::temp_directory_path() / "kestrune-gpu-cache-XXXXXX").string();
  EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
  return pattern;
}

TEST(PipelineCache, WhatIsStoredComesBackAndNothingElseDoes) {
  const fs::path folder = fresh_folder();
  const Cache cache(folder / "gpu-cache");
  EXPECT_FALSE(cache.load("program"));
  const std::string value("spirv\0with a nul", 16);
  cache.store("program", value);
  EXPECT_EQ(cache.load("program"), value);
  cache.store("program", "newer");
  EXPECT_EQ(cache.load("program"), "newer");
  EXPECT_FALSE(cache.load("programs"));
  EXPECT_EQ(Cache(folder / "gpu-cache").load("program"), "newer") << "a second start reads the first one's";
  fs::remove_all(folder);
}

TEST(PipelineCache, EntriesThatDoNotHoldTheirKeyWholeAreMisses) {
  const fs::path folder = fresh_folder();
  const Cache cache(folder);
  const fs::path entry = folder / common::format("{:016x}", common::fnv1a("key"));
  struct Case {
    const char* what;
    std::string bytes;
  };
  for (const Case& c : {Case{"empty", ""}, Case{"cut in its size", std::string("\3\0\0", 3)},
                        Case{"cut in its key", std::string("\3\0\0\0\0\0\0\0ke", 10)},
                        Case{"another key of the same digest", std::string("\3\0\0\0\0\0\0\0kez value", 17)},
                        Case{"a key size past the end", std::string("\xff\0\0\0\0\0\0\0key", 11)}}) {
    std::ofstream(entry, std::ios::binary) << c.bytes;
    EXPECT_FALSE(cache.load("key")) << c.what;
  }
  fs::remove_all(folder);
}

// A FIFO would hold the start up for ever and an endless device would eat the memory: both
// are misses, found without waiting or reading.
TEST(PipelineCache, EntriesThatAreNoPlainFilesAreMisses) {
  const fs::path folder = fresh_folder();
  const Cache cache(folder);
  ASSERT_EQ(::mkfifo((folder / common::format("{:016x}", common::fnv1a("fifo"))).c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", folder / common::format("{:016x}", common::fnv1a("endless")));
  EXPECT_FALSE(cache.load("fifo"));
  EXPECT_FALSE(cache.load("endless"));
  fs::remove_all(folder);
}

// A store never writes through a link: an entry that is a link to a user's file is replaced by
// the entry, the file left as it was, and a cache folder that is a link to a user's folder takes
// nothing into it.
TEST(PipelineCache, AStoreFollowsNoLink) {
  const fs::path folder = fresh_folder();
  std::ofstream(folder / "mine.txt") << "the user's";
  fs::create_directory(folder / "cache");
  fs::create_symlink(folder / "mine.txt", folder / "cache" / common::format("{:016x}", common::fnv1a("program")));
  const Cache cache(folder / "cache");
  cache.store("program", "value");
  EXPECT_EQ(read_file_text(folder / "mine.txt"), "the user's");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / "cache" / common::format("{:016x}", common::fnv1a("program")))));
  EXPECT_EQ(cache.load("program"), "value");

  fs::create_directory(folder / "mine");
  fs::create_directory_symlink(folder / "mine", folder / "linked");
  Cache(folder / "linked").store("program", "value");
  EXPECT_TRUE(fs::is_empty(folder / "mine"));
  fs::remove_all(folder);
}

// The app's folder is made for the cache, but not the folder it lies in: a late write after that
// was taken away (a test's folder, removed as the device lets go) leaves nothing.
TEST(PipelineCache, AFolderTakenAwayAboveTheAppsIsNotMadeAgain) {
  const fs::path folder = fresh_folder();
  Cache(folder / "app" / "gpu-cache").store("program", "value");
  EXPECT_TRUE(Cache(folder / "app" / "gpu-cache").load("program")) << "the app's folder made for the cache";
  fs::remove_all(folder);
  Cache(folder / "app" / "gpu-cache").store("program", "late");
  EXPECT_FALSE(fs::exists(folder));
}

TEST(PipelineCache, AFolderThatCannotBeMadeOnlyMisses) {
  const fs::path folder = fresh_folder();
  std::ofstream(folder / "file") << "in the way";
  const Cache cache(folder / "file" / "gpu-cache");
  cache.store("program", "value");
  EXPECT_FALSE(cache.load("program"));
  fs::remove_all(folder);
}

}  // namespace
