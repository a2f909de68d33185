#include "site/read_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <system_error>

#include "site/pack.h"

namespace site {
namespace {

// Closes the descriptor however the read ends.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

std::unexpected<std::string> failed(const std::filesystem::path& path, int error) {
  return std::unexpected(path_error(path, std::error_code(error, std::generic_category())));
}

}  // namespace

Result<SizedBytes> read_bytes_at_most(const std::filesystem::path& path, std::uint64_t limit) {
  // O_NONBLOCK: a pipe put where a file was never holds the read up.
  const Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
  if (file.fd < 0) return failed(path, errno);
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) return failed(path, errno);
  if (S_ISDIR(info.st_mode)) return failed(path, EISDIR);
  if (!S_ISREG(info.st_mode)) return failed(path, EINVAL);
  SizedBytes sized{.size = static_cast<std::uint64_t>(info.st_size), .bytes = std::nullopt};
  if (sized.size > limit) return sized;

  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(sized.size));
  std::size_t got = 0;
  while (true) {
    // One byte more than the limit tells a file that grew past it.
    if (got == bytes.size()) {
      if (bytes.size() > limit) return SizedBytes{.size = bytes.size(), .bytes = std::nullopt};
      const std::uint64_t most = limit < UINT64_MAX ? limit + 1 : limit;
      bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(most, bytes.size() + 65536)));
    }
    const ssize_t n = ::read(file.fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed(path, errno);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  sized.size = got;
  sized.bytes = std::move(bytes);
  return sized;
}

}  // namespace site
