// Reading a whole file in tests: as text (empty when it can't be read), or as a result that says
// which file couldn't be read.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/result.h"

// The whole file, or an empty text when it can't be read.
inline std::string read_file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The whole file; fails with "{path}: can't be read".
inline Result<std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("{}: can't be read", path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}
