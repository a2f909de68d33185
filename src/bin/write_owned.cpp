/*
 * Saves a buffer by filling a temporary file beside the target and renaming it over the target
 * only when writing and closing both succeeded.
 */
#include "bin/write_owned.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <format>
#include <string>
#include <system_error>

namespace kestrune {
namespace {

std::string system_text(int error) { return std::generic_category().message(error); }

// Writes every byte, going on after short writes and interruptions; false with errno set on failure.
bool write_all(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

Result<void> write_owned(const std::filesystem::path& path, std::vector<std::uint8_t>&& bytes) {
  // Taking the bytes here empties the caller's vector even when a later step fails.
  const std::vector<std::uint8_t> owned = std::move(bytes);
  static std::atomic<unsigned> counter{0};
  std::filesystem::path temporary = path;
  // In process 812 the first call, for a.bin, uses a.bin.812-0.part; the counter keeps calls in
  // one process apart.
  temporary += std::format(".{}-{}.part", ::getpid(), counter++);

  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return fail("{}", system_text(errno));
  int error = 0;
  if (!write_all(fd, owned.data(), owned.size())) error = errno;
  // The descriptor is closed even after a failed write, but the first error is the one kept.
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    return fail("{}", system_text(error));
  }
  return {};
}

}  // namespace kestrune
