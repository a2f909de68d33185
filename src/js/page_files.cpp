/*
 * Turns a URL that a page asks for into a path under the games folder and reads the text behind
 * it. resolve_page_url judges the URL by its text alone, without touching the disk;
 * read_games_file then opens the path in a way that holds it beneath the folder, links included.
 * Both are needed, since a path that looks inside can still pass through a link that leads out.
 * read_page_file joins the two and drops the reasons for a failure.
 */
#include "js/page_files.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "common/files.h"
#include "common/format.h"
#include "common/path_error.h"
#include "common/utf8.h"

namespace js {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes once from left to right, so "%2541" gives "%41" and not "A". An escape cut short or with
// a bad digit, such as "%4" or "%zz", stays as written.
std::string percent_decode(std::string_view piece) {
  std::string bytes;
  for (size_t i = 0; i < piece.size(); ++i) {
    if (piece[i] == '%' && i + 2 < piece.size()) {
      int high = hex_digit(piece[i + 1]);
      int low = hex_digit(piece[i + 2]);
      if (high >= 0 && low >= 0) {
        bytes += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    bytes += piece[i];
  }
  return common::valid_utf8(bytes);
}

// Skips the empty last part that a trailing slash leaves, so "games/" and "games" give equal
// lists.
std::vector<std::filesystem::path> components(const std::filesystem::path& path) {
  std::vector<std::filesystem::path> parts;
  for (const auto& part : path.lexically_normal()) {
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

// Whether an open file lies inside the folder, by where the system says it is.
bool opened_inside(int fd, const std::filesystem::path& folder) {
  std::error_code error;
  const std::filesystem::path base = std::filesystem::canonical(folder, error);
  if (error) return false;
  const std::filesystem::path real = std::filesystem::read_symlink(common::format("/proc/self/fd/{}", fd), error);
  if (error) return false;
  // Compares whole parts, not characters: with a base of /srv/games, /srv/games2/a differs at the
  // last part of the base. The folder itself is refused too, as nothing of `real` is left over.
  const auto [base_end, real_at] = std::ranges::mismatch(base, real);
  return base_end == base.end() && real_at != real.end();
}

}  // namespace

std::optional<std::filesystem::path> resolve_page_url(const std::filesystem::path& games,
                                                      const std::filesystem::path& page_folder,
                                                      std::string_view url) {
  // Cut before the checks below, so a colon in a query, as in "a.json?t=1:2", doesn't refuse the
  // URL.
  url = url.substr(0, url.find_first_of("?#"));
  if (url.size() >= 2 && url.starts_with("./")) url.remove_prefix(2);
  if (url.empty()) return std::nullopt;
  if (url.find(':') != std::string_view::npos || url.starts_with('/') ||
      url.find('\\') != std::string_view::npos) {
    return std::nullopt;
  }
  std::vector<std::filesystem::path> floor_parts = components(games);
  std::vector<std::filesystem::path> walk = components(page_folder);
  size_t floor = floor_parts.size();
  size_t start = 0;
  while (start <= url.size()) {
    size_t end = url.find('/', start);
    if (end == std::string_view::npos) end = url.size();
    std::string_view piece = url.substr(start, end - start);
    start = end + 1;
    if (piece.empty() || piece == ".") continue;
    if (piece == "..") {
      // With games at "games" and the page at "games/a", "../b/x.js" gives games/b/x.js, while
      // "../../games/x.js" is refused at its second "..", though later pieces would lead back in.
      if (walk.size() <= floor) return std::nullopt;
      walk.pop_back();
      continue;
    }
    std::string decoded = percent_decode(piece);
    // The checks on the raw URL can't see what an escape hides: "a%2Fb" would become two parts and
    // "%2e%2e" an uncounted step up. The length 4 is given so that the NUL belongs to the set.
    if (decoded.empty() || decoded == "." || decoded == ".." ||
        decoded.find_first_of(std::string_view("/\\:\0", 4)) != std::string::npos) {
      return std::nullopt;
    }
    walk.emplace_back(decoded);
  }
  if (walk.size() < floor) return std::nullopt;
  // Steps up stop at the floor, so these parts are still the page folder's own; a page folder
  // outside the games folder is refused here.
  for (size_t i = 0; i < floor; ++i) {
    if (walk[i] != floor_parts[i]) return std::nullopt;
  }
  std::filesystem::path path;
  for (const auto& part : walk) path /= part;
  return path;
}

std::unexpected<std::string> not_a_games_file(const std::filesystem::path& path) {
  return common::fail_at(path, "not a file of the games folder");
}

Result<std::string> read_games_file(const std::filesystem::path& games, const std::filesystem::path& path) {
  const auto outside = [&] { return not_a_games_file(path); };
  const std::filesystem::path relative = path.lexically_relative(games);
  if (relative.empty() || relative == "." || *relative.begin() == "..") return outside();
  const int folder = ::open(games.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return common::read_open_failure(path, errno);
  open_how how{};
  how.flags = static_cast<uint64_t>(common::read_open_flags());
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  long fd = -1;
  // The kernel asks again (EAGAIN) when a rename raced the walk.
  for (int attempt = 0; attempt < 8; ++attempt) {
    fd = ::syscall(SYS_openat2, folder, relative.c_str(), &how, sizeof how);
    if (fd >= 0 || errno != EAGAIN) break;
  }
  // Saved at once, because the close calls below may change errno.
  int reason = errno;
  if (fd < 0 && (reason == ENOSYS || reason == EPERM)) {
    // Without openat2 (an old kernel, a filter that forbids it) the file is opened as usual and
    // where it really is checked afterwards.
    fd = ::openat(folder, relative.c_str(), common::read_open_flags());
    reason = errno;
    if (fd >= 0 && !opened_inside(static_cast<int>(fd), games)) {
      ::close(static_cast<int>(fd));
      ::close(folder);
      return outside();
    }
  }
  ::close(folder);
  if (fd < 0) {
    // EXDEV is how RESOLVE_BENEATH reports a path that leaves the folder.
    if (reason == EXDEV) return outside();
    return common::read_open_failure(path, reason);
  }
  return common::read_utf8_opened(static_cast<int>(fd), path);
}

std::optional<std::string> read_page_file(const std::filesystem::path& games,
                                          const std::filesystem::path& page_folder,
                                          std::string_view url) {
  std::optional<std::filesystem::path> path = resolve_page_url(games, page_folder, url);
  if (!path) return std::nullopt;
  Result<std::string> text = read_games_file(games, *path);
  if (!text) return std::nullopt;
  return std::move(*text);
}

}  // namespace js
