#include "site/body_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "common/format.h"
#include "common/path_error.h"
#include "site/signal_notes.h"

namespace site {
namespace {

namespace fs = std::filesystem;

// The paths of the body files that exist, for a signal handler to remove. More asks at once
// than slots go unnoted (their files are still removed when they end).
using NotedPath = std::array<char, 4096>;
constinit SignalNotes<NotedPath, 16> body_paths;

int note(const std::string& path) {
  NotedPath noted{};
  if (path.size() >= noted.size()) return -1;
  std::memcpy(noted.data(), path.c_str(), path.size() + 1);
  return body_paths.note(noted);
}

// A program that exits through exit() with an ask under way removes its body file too; one that
// ends with _Exit or a signal runs no destructor, and ends its asks itself (end_asks_under_way).
struct RemovedAtExit {
  ~RemovedAtExit() { remove_body_files(); }
} removed_at_exit;

}  // namespace

Result<BodyFile> BodyFile::make(std::string_view action) {
  std::error_code error;
  fs::path folder = fs::temp_directory_path(error);
  if (error) folder = "/tmp";
  const std::string name = common::format("kestrune-send-{}-{}-XXXXXX.json", ::getpid(), action);
  std::string path = (folder / name).string();
  const int fd = ::mkostemps(path.data(), static_cast<int>(std::string_view(".json").size()), O_CLOEXEC);
  if (fd < 0) return common::fail_at(folder / name, common::system_error(errno));
  return BodyFile(std::move(path), fd);
}

BodyFile::BodyFile(std::string path, int fd) : path_(std::move(path)), fd_(fd), slot_(note(path_)) {}

BodyFile::BodyFile(BodyFile&& other) noexcept
    : path_(std::exchange(other.path_, {})), fd_(std::exchange(other.fd_, -1)), slot_(std::exchange(other.slot_, -1)) {}

BodyFile::~BodyFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!path_.empty()) ::unlink(path_.c_str());
  body_paths.forget(slot_);
}

Result<void> BodyFile::write(const std::function<Result<void>(const BodySink& sink)>& body) {
  const auto sink = [this](std::string_view piece) -> Result<void> {
    while (!piece.empty()) {
      const ssize_t n = ::write(fd_, piece.data(), piece.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return common::fail_at(path_, common::system_error(errno));
      piece.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
  };
  if (auto written = body(sink); !written) return written;
  const int closed = ::close(std::exchange(fd_, -1));
  if (closed != 0) return common::fail_at(path_, common::system_error(errno));
  return {};
}

void remove_body_files() {
  body_paths.each([](const NotedPath& path) { ::unlink(path.data()); });
}

}  // namespace site
