#include "common/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <optional>
#include <system_error>

#include "common/format.h"
#include "common/path_error.h"
#include "common/utf8.h"

namespace common {
namespace {

namespace fs = std::filesystem;

// An open file descriptor, closed when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const { return fd_; }
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  bool open() const { return fd_ >= 0; }
  // Closes now, so that a failing close (a late write error) can be reported: 0 or errno.
  int close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// A name for a file being written, unique within this process and stamped with it
// (".kestrune-{id}-{start}-{count}.tmp"); O_EXCL makes sure no other process holds it.
constexpr std::string_view kNotAPlainFile = "not a plain file";
constexpr std::string_view kTemporaryStart = ".kestrune-";
constexpr std::string_view kTemporaryEnd = ".tmp";
std::string temporary_name() {
  static std::atomic<unsigned> counter{0};
  const ProcessStamp self = this_process();
  return common::format("{}{}-{}-{}{}", kTemporaryStart, self.id, self.start, counter.fetch_add(1), kTemporaryEnd);
}

// The process that named a temporary file, for a name of exactly the shape temporary_name gives.
std::optional<ProcessStamp> temporary_owner(std::string_view name) {
  if (!name.starts_with(kTemporaryStart) || !name.ends_with(kTemporaryEnd)) return std::nullopt;
  name.remove_prefix(kTemporaryStart.size());
  name.remove_suffix(kTemporaryEnd.size());
  const std::optional<std::uint64_t> id = take_number(name);
  if (!id || *id == 0 || *id > 99'999'999 || !name.starts_with('-')) return std::nullopt;
  name.remove_prefix(1);
  const std::optional<std::uint64_t> start = take_number(name);
  if (!start || !name.starts_with('-')) return std::nullopt;
  name.remove_prefix(1);
  if (!take_number(name) || !name.empty()) return std::nullopt;
  return ProcessStamp{.id = static_cast<pid_t>(*id), .start = *start};
}

// When the process started, from its /proc/{id}/stat: the 22nd field, the 20th after the
// command's name in brackets (which may hold blanks and brackets itself). None when it can't be
// read: no such process, or no /proc.
std::optional<std::uint64_t> process_start(pid_t process) {
  const auto read = read_file_at_most(common::format("/proc/{}/stat", process), 4096);
  if (!read || !read->bytes) return std::nullopt;
  std::string_view fields = *read->bytes;
  const size_t name_end = fields.rfind(')');
  if (name_end == std::string_view::npos) return std::nullopt;
  fields.remove_prefix(name_end + 1);
  for (int field = 3; field <= 22; ++field) {
    const size_t at = fields.find_first_not_of(' ');
    if (at == std::string_view::npos) return std::nullopt;
    fields.remove_prefix(at);
    if (field == 22) return take_number(fields);
    fields.remove_prefix(std::min(fields.size(), fields.find(' ')));
  }
  return std::nullopt;
}

// The file a path leads to, links followed (a relative link from the link's own folder). A name
// that leads nowhere yet is returned as it is, for the write to make it.
std::expected<fs::path, int> follow_links(const fs::path& path) {
  fs::path at = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info {};
    if (::lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return at;
    std::error_code error;
    const fs::path target = fs::read_symlink(at, error);
    if (error) return std::unexpected(error.value());
    at = target.is_absolute() ? target : at.parent_path() / target;
  }
  return std::unexpected(ELOOP);
}

// Writes every byte, going on after short writes and interruptions: 0 or errno.
int write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return written < 0 ? errno : EIO;
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return 0;
}

// The new content, with the mode of the file it replaces, flushed to the disk: 0 or errno.
int fill(int fd, std::span<const std::uint8_t> bytes, std::optional<mode_t> kept_mode) {
  if (const int error = write_all(fd, bytes)) return error;
  if (kept_mode && ::fchmod(fd, *kept_mode) != 0) return errno;
  return ::fsync(fd) == 0 ? 0 : errno;
}

// Puts the named temporary in the folder under the final name: replacing what is there, or,
// for a new file only, refusing a name that is taken.
int move_into_place(int folder, const std::string& temporary, const std::string& name, bool only_new) {
  if (!only_new) return ::renameat(folder, temporary.c_str(), folder, name.c_str()) == 0 ? 0 : errno;
  // linkat refuses a name that exists, so a file that appeared meanwhile is never replaced.
  if (::linkat(folder, temporary.c_str(), folder, name.c_str(), 0) == 0) return 0;
  const int error = errno;
  if (error != EPERM && error != EOPNOTSUPP && error != ENOSYS) return error;
  // A file system without hard links: the check and the rename are then two steps.
  struct stat info {};
  if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  return ::renameat(folder, temporary.c_str(), folder, name.c_str()) == 0 ? 0 : errno;
}

// The usual road: the content goes into a file without a name, which gets one only once it is
// whole, so a process that dies midway leaves nothing. Gives false when the file system can't
// make such files or give them a name, and the named road must be taken instead.
std::expected<bool, int> write_unnamed(int folder, const std::string& name, std::span<const std::uint8_t> bytes,
                                       std::optional<mode_t> kept_mode, bool only_new) {
  Descriptor file(::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
  if (!file.open()) {
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return false;
    return std::unexpected(errno);
  }
  if (const int error = fill(file.get(), bytes, kept_mode)) return std::unexpected(error);

  // A file being replaced is linked under a temporary name first, then renamed over the old one.
  std::string linked = only_new ? name : temporary_name();
  const std::string self = common::format("/proc/self/fd/{}", file.get());
  int error = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    error = ::linkat(AT_FDCWD, self.c_str(), folder, linked.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
    // Without /proc, naming an open file directly needs a privilege the process may have.
    if (error == ENOENT) error = ::linkat(file.get(), "", folder, linked.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
    if (error != EEXIST || only_new) break;
    linked = temporary_name();
  }
  if (error == ENOENT || error == EPERM || error == EOPNOTSUPP) return false;
  if (error != 0) return std::unexpected(error);
  if (!only_new) {
    if (const int moved = move_into_place(folder, linked, name, false)) {
      ::unlinkat(folder, linked.c_str(), 0);
      return std::unexpected(moved);
    }
  }
  if (const int closed = file.close()) return std::unexpected(closed);
  return true;
}

// The road for file systems without unnamed files: a fresh temporary name beside the target,
// removed again on every failure.
int write_named(const fs::path& folder_path, int folder, const std::string& name, std::span<const std::uint8_t> bytes,
                std::optional<mode_t> kept_mode, bool only_new) {
  // Temporary names stay behind when a process dies midway: those of the dead go first.
  remove_leftover_temporaries(folder_path);
  std::string temporary = temporary_name();
  Descriptor file(-1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    file.reset(::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (file.open() || errno != EEXIST) break;
    temporary = temporary_name();
  }
  if (!file.open()) return errno;
  int error = fill(file.get(), bytes, kept_mode);
  if (const int closed = file.close(); error == 0) error = closed;
  if (error == 0) error = move_into_place(folder, temporary, name, only_new);
  // After a rename the temporary name is gone already; after a link it still has to go.
  if (error != 0 || only_new) ::unlinkat(folder, temporary.c_str(), 0);
  return error;
}

}  // namespace

Result<void> write_file_atomically(const fs::path& path, std::span<const std::uint8_t> bytes, WriteOptions options) {
  const fs::path& shown = options.named_in_errors ? *options.named_in_errors : path;
  const auto failed = [&](int error) { return fail_at(shown, system_error(error)); };
  const auto not_plain = [&] { return fail_at(shown, common::format("{}, nothing written", kNotAPlainFile)); };

  fs::path file = path;
  std::optional<mode_t> kept_mode;
  struct stat info {};
  if (options.only_new) {
    if (::lstat(path.c_str(), &info) == 0) return failed(EEXIST);
  } else if (options.within_folder) {
    if (::lstat(path.c_str(), &info) == 0 && !S_ISLNK(info.st_mode)) {
      if (!S_ISREG(info.st_mode)) return not_plain();
      kept_mode = info.st_mode & 07777;
    }
  } else {
    auto followed = follow_links(path);
    if (!followed) return failed(followed.error());
    file = std::move(*followed);
    if (::stat(file.c_str(), &info) == 0) {
      if (!S_ISREG(info.st_mode)) return not_plain();
      kept_mode = info.st_mode & 07777;
    }
  }
  if (!file.has_filename()) return failed(EISDIR);

  const fs::path folder_path = file.has_parent_path() ? file.parent_path() : fs::path(".");
  Descriptor folder(
      ::open(folder_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (options.within_folder ? O_NOFOLLOW : 0)));
  if (!folder.open()) return failed(errno);
  const std::string name = file.filename().string();

  const auto unnamed = write_unnamed(folder.get(), name, bytes, kept_mode, options.only_new);
  if (!unnamed) return failed(unnamed.error());
  if (!*unnamed) {
    if (const int error = write_named(folder_path, folder.get(), name, bytes, kept_mode, options.only_new)) {
      return failed(error);
    }
  }
  // The new name is only on the disk once the folder is; some file systems can't flush a folder.
  if (::fsync(folder.get()) != 0 && errno != EINVAL) return failed(errno);
  return {};
}

Result<void> write_file_atomically(const fs::path& path, std::string_view text, WriteOptions options) {
  return write_file_atomically(
      path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), options);
}

ProcessStamp this_process() {
  // Kept for as long as the process has the id it was read for (a forked child reads its own).
  static std::atomic<pid_t> read_for{0};
  static std::atomic<std::uint64_t> start{0};
  const pid_t self = ::getpid();
  if (read_for.load(std::memory_order_acquire) != self) {
    start.store(process_start(self).value_or(0), std::memory_order_relaxed);
    read_for.store(self, std::memory_order_release);
  }
  return {.id = self, .start = start.load(std::memory_order_relaxed)};
}

bool process_gone(ProcessStamp process) {
  // kill(id, 0) asks only whether the process is there; a process of another user answers EPERM.
  if (::kill(process.id, 0) != 0 && errno == ESRCH) return true;
  if (process.start == 0) return false;
  const std::optional<std::uint64_t> start = process_start(process.id);
  return start && *start != process.start;
}

std::optional<std::uint64_t> take_number(std::string_view& text) {
  const size_t digits = std::min(text.size(), text.find_first_not_of("0123456789"));
  if (digits == 0 || digits > 19 || (digits > 1 && text[0] == '0')) return std::nullopt;
  std::uint64_t number = 0;
  for (char c : text.substr(0, digits)) number = number * 10 + static_cast<std::uint64_t>(c - '0');
  text.remove_prefix(digits);
  return number;
}

void remove_leftover_temporaries(const fs::path& folder) {
  std::error_code error;
  for (fs::directory_iterator at(folder, error), end; !error && at != end; at.increment(error)) {
    const std::optional<ProcessStamp> process = temporary_owner(at->path().filename().string());
    if (!process) continue;
    struct stat info {};
    if (::lstat(at->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) continue;
    if (!process_gone(*process)) continue;
    std::error_code ignored;
    fs::remove(at->path(), ignored);
  }
}

int read_open_flags() { return O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY; }

std::unexpected<std::string> not_a_plain_file(const fs::path& path) { return fail_at(path, kNotAPlainFile); }

std::unexpected<std::string> read_open_failure(const fs::path& path, int error) {
  if (error == ENXIO) return not_a_plain_file(path);
  return fail_at(path, system_error(error));
}

Result<BoundedRead> read_file_at_most(const fs::path& path, std::uint64_t limit) {
  const int fd = ::open(path.c_str(), read_open_flags());
  if (fd < 0) return read_open_failure(path, errno);
  return read_opened_at_most(fd, path, limit);
}

Result<BoundedRead> read_opened_at_most(int fd, const fs::path& path, std::uint64_t limit) {
  Descriptor file(fd);
  const auto failed = [&](int error) { return fail_at(path, system_error(error)); };
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return failed(errno);
  if (!S_ISREG(info.st_mode)) return not_a_plain_file(path);
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (size > limit) return BoundedRead{.size = size, .bytes = std::nullopt};
  // Files of the system's own (/proc) tell no size: they are read to their end all the same.
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(size));
  char block[65536];
  for (;;) {
    const ssize_t got = ::read(file.get(), block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return failed(errno);
    if (got == 0) break;
    if (static_cast<std::uint64_t>(got) > limit - bytes.size()) {
      return BoundedRead{.size = bytes.size() + static_cast<std::uint64_t>(got), .bytes = std::nullopt};
    }
    bytes.append(block, static_cast<std::size_t>(got));
  }
  return BoundedRead{.size = bytes.size(), .bytes = std::move(bytes)};
}

namespace {

// The bytes of a read held to kMaxReadBytes, a file left unread being a failure.
Result<std::string> whole(Result<BoundedRead> read, const fs::path& path) {
  if (!read) return std::unexpected(std::move(read.error()));
  if (!read->bytes) return fail_at(path, common::format("larger than {} MiB, not read", kMaxReadBytes >> 20));
  return std::move(*read->bytes);
}

}  // namespace

Result<std::string> read_file(const fs::path& path) { return whole(read_file_at_most(path, kMaxReadBytes), path); }

Result<std::string> read_utf8_file(const fs::path& path) {
  const int fd = ::open(path.c_str(), read_open_flags());
  if (fd < 0) return read_open_failure(path, errno);
  return read_utf8_opened(fd, path);
}

Result<std::string> read_utf8_opened(int fd, const fs::path& path) {
  std::string text = TRY(whole(read_opened_at_most(fd, path, kMaxReadBytes), path));
  if (!is_valid_utf8(text)) return fail_at(path, "not UTF-8 text");
  return text;
}

}  // namespace common
