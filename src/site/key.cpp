#include "site/key.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "common/utf8.h"
#include "maker/text/unicode.h"
#include "site/client.h"

namespace site {
namespace {

bool is_key(std::string_view text) {
  const auto fits = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  };
  return text.size() >= kKeyPrefix.size() && text.starts_with(kKeyPrefix) && std::ranges::all_of(text, fits);
}

// The file's bytes when it is a plain file of at most the largest key file's size.
std::optional<std::string> small_file_text(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > static_cast<off_t>(kMaxKeyFileBytes)) {
    return std::nullopt;
  }
  std::string text;
  std::array<char, kMaxKeyFileBytes + 1> buffer{};
  while (text.size() <= kMaxKeyFileBytes) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    text.append(buffer.data(), static_cast<std::size_t>(n));
  }
  if (text.size() > kMaxKeyFileBytes) return std::nullopt;
  return text;
}

}  // namespace

Result<std::string> read_key(const std::filesystem::path& path) {
  const std::string shown = common::valid_utf8(path.string());
  // O_NONBLOCK: a pipe in the key file's place is refused, not waited on.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return fail("no key ({}): {}", shown, std::strerror(errno));
  const std::optional<std::string> text = small_file_text(fd);
  ::close(fd);
  if (text && common::is_valid_utf8(*text)) {
    std::string key = text::trim_white_space(*text);
    if (is_key(key)) return key;
  }
  return fail("{} doesn't hold a key ({}…)", shown, kKeyPrefix);
}

}  // namespace site
