#include "site/body_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <format>
#include <utility>

#include "site/pack.h"

namespace site {
namespace {

namespace fs = std::filesystem;

std::error_code system_error(int error) { return {error, std::generic_category()}; }

// The paths of the body files that exist, for a signal handler to remove: a handler may only
// read what is written before it and may take no lock, so each path sits in a fixed slot whose
// state says when it is whole. More asks at once than slots go unnoted (their files are still
// removed when they end).
enum SlotState : int { kFree, kFilling, kNoted };
struct Slot {
  std::atomic<int> state{kFree};
  std::array<char, 4096> path{};
};
static_assert(std::atomic<int>::is_always_lock_free);
std::array<Slot, 16> slots;

int note(const std::string& path) {
  if (path.size() >= Slot{}.path.size()) return -1;
  for (int at = 0; at < static_cast<int>(slots.size()); ++at) {
    int free = kFree;
    if (!slots[at].state.compare_exchange_strong(free, kFilling)) continue;
    std::memcpy(slots[at].path.data(), path.c_str(), path.size() + 1);
    slots[at].state.store(kNoted);
    return at;
  }
  return -1;
}

void forget(int slot) {
  if (slot >= 0) slots[slot].state.store(kFree);
}

// A program that exits with an ask under way (a closed studio whose worker still waits for the
// site) removes its body file too.
struct RemovedAtExit {
  ~RemovedAtExit() { remove_body_files(); }
} removed_at_exit;

}  // namespace

Result<BodyFile> BodyFile::make(std::string_view action) {
  std::error_code error;
  fs::path folder = fs::temp_directory_path(error);
  if (error) folder = "/tmp";
  const std::string name = std::format("kestrune-send-{}-{}-XXXXXX.json", ::getpid(), action);
  std::string path = (folder / name).string();
  const int fd = ::mkostemps(path.data(), static_cast<int>(std::string_view(".json").size()), O_CLOEXEC);
  if (fd < 0) return std::unexpected(path_error(folder / name, system_error(errno)));
  return BodyFile(std::move(path), fd);
}

BodyFile::BodyFile(std::string path, int fd) : path_(std::move(path)), fd_(fd), slot_(note(path_)) {}

BodyFile::BodyFile(BodyFile&& other) noexcept
    : path_(std::exchange(other.path_, {})), fd_(std::exchange(other.fd_, -1)), slot_(std::exchange(other.slot_, -1)) {}

BodyFile::~BodyFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!path_.empty()) ::unlink(path_.c_str());
  forget(slot_);
}

Result<void> BodyFile::write(const std::function<Result<void>(const BodySink& sink)>& body) {
  const auto sink = [this](std::string_view piece) -> Result<void> {
    while (!piece.empty()) {
      const ssize_t n = ::write(fd_, piece.data(), piece.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return std::unexpected(path_error(path_, system_error(errno)));
      piece.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
  };
  if (auto written = body(sink); !written) return written;
  const int closed = ::close(std::exchange(fd_, -1));
  if (closed != 0) return std::unexpected(path_error(path_, system_error(errno)));
  return {};
}

void remove_body_files() {
  for (Slot& slot : slots) {
    if (slot.state.load() == kNoted) ::unlink(slot.path.data());
  }
}

}  // namespace site
