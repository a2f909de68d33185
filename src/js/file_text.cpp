/*
 * Reads a file in blocks into memory and hands it over only once the whole text proves valid
 * UTF-8.
 */
#include "js/file_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "common/utf8.h"

namespace js {

Result<std::string> read_utf8_file(const std::filesystem::path& path) {
  std::error_code error;
  // Linux can open a directory for reading and fail only at the read, which would be reported as
  // EIO.
  if (std::filesystem::is_directory(path, error)) return fail("{}", std::strerror(EISDIR));
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) return fail("{}", std::strerror(errno));
  std::string text;
  char block[65536];
  for (;;) {
    size_t got = std::fread(block, 1, sizeof block, file.get());
    text.append(block, got);
    // A short read means the end or an error.
    if (got < sizeof block) break;
  }
  if (std::ferror(file.get())) return fail("{}", std::strerror(EIO));
  if (!common::is_valid_utf8(text)) return fail("not UTF-8 text");
  return text;
}

}  // namespace js
