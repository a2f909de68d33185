#include "maker/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <format>
#include <optional>

#include "common/utf8.h"

namespace maker {
namespace {

std::unexpected<std::string> os_error(const std::filesystem::path& path, int error) {
  return fail("{}: {}", path.string(), std::strerror(error));
}

// A unique name beside the target, for the file being written.
std::filesystem::path temporary_beside(const std::filesystem::path& path) {
  static std::atomic<unsigned> counter{0};
  return path.parent_path() /
         std::format(".{}.kestrune-{}-{}.tmp", path.filename().string(), getpid(), counter.fetch_add(1));
}

// Writes the text into a freshly made temporary file and flushes it to the disk.
// A new file gets the usual permissions less the umask; a replaced one keeps its own.
Result<std::filesystem::path> write_temporary(const std::filesystem::path& shown, const std::filesystem::path& path,
                                              std::string_view text, std::optional<mode_t> kept_mode) {
  const std::filesystem::path temporary = temporary_beside(path);
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return os_error(shown, errno);
  size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : EIO;
      ::close(fd);
      ::unlink(temporary.c_str());
      return os_error(shown, error);
    }
    written += static_cast<size_t>(n);
  }
  if ((kept_mode && ::fchmod(fd, *kept_mode) != 0) || ::fsync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    ::unlink(temporary.c_str());
    return os_error(shown, error);
  }
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return os_error(shown, error);
  }
  return temporary;
}

}  // namespace

Result<std::string> read_text(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return os_error(path, errno);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
    ::close(fd);
    return os_error(path, error);
  }
  std::string text;
  char buffer[65536];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      return os_error(path, error);
    }
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  if (!common::is_valid_utf8(text)) return fail("{}: not UTF-8 text", path.string());
  return text;
}

Result<void> write_new_file(const std::filesystem::path& path, std::string_view text,
                            const std::filesystem::path* shown) {
  const auto temporary = write_temporary(shown ? *shown : path, path, text, std::nullopt);
  if (!temporary) return std::unexpected(temporary.error());
  // link() refuses an existing name, so a file that appeared meanwhile is never replaced.
  int linked = ::link(temporary->c_str(), path.c_str());
  int error = errno;
  if (linked != 0 && (error == EPERM || error == EOPNOTSUPP || error == ENOSYS)) {
    // A file system without hard links: the check and the rename are then two steps.
    linked = something_at(path) ? -1 : ::rename(temporary->c_str(), path.c_str());
    error = linked != 0 && something_at(path) ? EEXIST : errno;
  }
  ::unlink(temporary->c_str());
  if (linked != 0) return os_error(shown ? *shown : path, error);
  return {};
}

Result<void> replace_file(const std::filesystem::path& path, std::string_view text) {
  struct stat info {};
  std::optional<mode_t> mode;
  if (::stat(path.c_str(), &info) == 0) mode = info.st_mode & 07777;
  const auto temporary = write_temporary(path, path, text, mode);
  if (!temporary) return std::unexpected(temporary.error());
  if (::rename(temporary->c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary->c_str());
    return os_error(path, error);
  }
  return {};
}

bool something_at(const std::filesystem::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace maker
