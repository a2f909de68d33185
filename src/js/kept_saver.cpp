// The stores the process has opened, who holds each, and their writes on the disk thread.
#include "js/kept_saver.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "common/disk_thread.h"
#include "common/format.h"
#include "common/test_wait.h"

namespace js {
namespace {

// For the tests of a store whose file system is frozen: KESTRUNE_TEST_STORE_WAIT makes every
// write of a kept store sleep that long first. Read once.
std::chrono::seconds store_wait_for_tests() {
  static const std::chrono::seconds kWait = common::test_wait("KESTRUNE_TEST_STORE_WAIT");
  return kWait;
}

// A store the process has opened.
struct Store {
  std::uint64_t hold = 0;              // the hold of the page that opened it last
  std::shared_ptr<HostState> waiting;  // the page whose values wait to be written
  bool handed = false;                 // a write is handed to the disk thread and hasn't begun
  bool writing = false;                // a write has begun and hasn't ended
  bool failing = false;                // the last write failed, and that was said
};

struct Stores {
  std::mutex mutex;
  std::condition_variable settled;  // a write ended, or found nothing to write
  std::map<std::filesystem::path, Store> by_path;
  common::DiskThread disk;
};

// Whether the stores' record (and its disk thread) was made: a program that never opened a
// store has nothing to wait for at its end, and makes no thread to say so.
std::atomic<bool> stores_made{false};

// Never destroyed: a write stuck in the kernel keeps the disk thread, and the process ends
// without waiting for it.
Stores& stores() {
  static Stores* const kStores = [] {
    stores_made.store(true);
    return new Stores();
  }();
  return *kStores;
}

// A store's name in `Stores::by_path`: one for every way of naming its file.
std::filesystem::path store_key(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::path whole = std::filesystem::absolute(path, error);
  return (error ? path : whole).lexically_normal();
}

bool settled(const Store& store) { return !store.handed && !store.writing; }

// The disk thread's part: the latest values handed over for the store, written whole.
void write_waiting(const std::filesystem::path& key) {
  Stores& all = stores();
  std::shared_ptr<HostState> page;
  {
    const std::scoped_lock lock(all.mutex);
    Store& store = all.by_path[key];
    store.handed = false;
    page = std::move(store.waiting);
    if (!page || page->store_hold != store.hold) {
      all.settled.notify_all();
      return;
    }
    store.writing = true;
  }
  std::string text;
  {
    const std::scoped_lock lock(page->kept_mutex);
    text = kept_text(page->kept);
  }
  if (const std::chrono::seconds wait = store_wait_for_tests(); wait.count() > 0) std::this_thread::sleep_for(wait);
  const Result<void> saved = write_kept_file(*page->store, text);
  const std::scoped_lock lock(all.mutex);
  Store& store = all.by_path[key];
  store.writing = false;
  if (saved) {
    store.failing = false;
  } else if (!store.failing) {
    // Said once; said again only after a write that worked. The error names the store.
    store.failing = true;
    common::println(stderr, "kestrune: the kept values couldn't be saved in {}", saved.error());
  }
  all.settled.notify_all();
}

}  // namespace

KeptOpening open_kept_store(const std::filesystem::path& path) {
  Stores& all = stores();
  std::uint64_t hold = 0;
  {
    std::unique_lock lock(all.mutex);
    Store& store = all.by_path[store_key(path)];
    (void)all.settled.wait_for(lock, common::kDiskGrace, [&] { return settled(store); });
    hold = ++store.hold;
  }
  return {.file = read_kept_file(path), .hold = hold};
}

void save_kept(const std::shared_ptr<HostState>& state) {
  if (!state->store || !state->store_writable) return;
  std::filesystem::path key = store_key(*state->store);
  Stores& all = stores();
  const std::scoped_lock lock(all.mutex);
  Store& store = all.by_path[key];
  if (state->store_hold != store.hold) return;  // a later page holds the store
  store.waiting = state;
  if (store.handed) return;  // the write handed over takes the latest values as it begins
  store.handed = true;
  all.disk.post([key = std::move(key)] { write_waiting(key); });
}

std::vector<std::filesystem::path> kept_saves_under_way() {
  if (!stores_made.load()) return {};
  Stores& all = stores();
  const std::scoped_lock lock(all.mutex);
  std::vector<std::filesystem::path> paths;
  for (const auto& [path, store] : all.by_path)
    if (!settled(store)) paths.push_back(path);
  return paths;
}

void wait_for_every_kept_save() {
  if (!stores_made.load()) return;
  Stores& all = stores();
  std::unique_lock lock(all.mutex);
  all.settled.wait(lock, [&] { return std::ranges::all_of(all.by_path, [](const auto& kept) { return settled(kept.second); }); });
}

bool wait_for_kept_saves(const std::filesystem::path& path, std::chrono::milliseconds bound) {
  Stores& all = stores();
  std::unique_lock lock(all.mutex);
  const auto found = all.by_path.find(store_key(path));
  if (found == all.by_path.end()) return true;
  const Store& store = found->second;
  return all.settled.wait_for(lock, bound, [&] { return settled(store); });
}

}  // namespace js
