/*
 * Opens the key file, reads at most kMaxKeyFileBytes of it and gives the key back only after the
 * text has passed as UTF-8, been trimmed and matched the key's form.
 */
#include "site/key.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/files.h"
#include "common/path_error.h"
#include "common/utf8.h"
#include "unicode_text/unicode.h"

namespace site {
namespace {

bool is_key(std::string_view text) {
  const auto fits = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  };
  return text.size() >= kKeyPrefix.size() && text.starts_with(kKeyPrefix) && std::ranges::all_of(text, fits);
}

}  // namespace

Result<std::string> read_key(const std::filesystem::path& path) {
  // Made before the open, so that building it can't disturb errno.
  const std::string shown = common::shown_path(path);
  // A pipe in the key file's place is refused, not waited on.
  const int fd = ::open(path.c_str(), common::read_open_flags());
  if (fd < 0) return fail("no key ({}): {}", shown, std::strerror(errno));
  const Result<common::BoundedRead> read = common::read_opened_at_most(fd, path, kMaxKeyFileBytes);
  if (read && read->bytes && common::is_valid_utf8(*read->bytes)) {
    std::string key = unicode_text::trim_white_space(*read->bytes);
    if (is_key(key)) return key;
  }
  // A failed read, missing bytes, invalid UTF-8 and a misshapen text share this message, which
  // never repeats the file's contents.
  return fail("{} doesn't hold a key ({}…)", shown, kKeyPrefix);
}

}  // namespace site
