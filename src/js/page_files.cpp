#include "js/page_files.h"

#include <vector>

#include "common/files.h"
#include "common/utf8.h"

namespace js {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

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

std::vector<std::filesystem::path> components(const std::filesystem::path& path) {
  std::vector<std::filesystem::path> parts;
  for (const auto& part : path.lexically_normal()) {
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

}  // namespace

std::optional<std::filesystem::path> resolve_page_url(const std::filesystem::path& games,
                                                      const std::filesystem::path& page_folder,
                                                      std::string_view url) {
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
      if (walk.size() <= floor) return std::nullopt;
      walk.pop_back();
      continue;
    }
    std::string decoded = percent_decode(piece);
    if (decoded.empty() || decoded == "." || decoded == ".." ||
        decoded.find_first_of(std::string_view("/\\:\0", 4)) != std::string::npos) {
      return std::nullopt;
    }
    walk.emplace_back(decoded);
  }
  if (walk.size() < floor) return std::nullopt;
  for (size_t i = 0; i < floor; ++i) {
    if (walk[i] != floor_parts[i]) return std::nullopt;
  }
  std::filesystem::path path;
  for (const auto& part : walk) path /= part;
  return path;
}

std::optional<std::string> read_page_file(const std::filesystem::path& games,
                                          const std::filesystem::path& page_folder,
                                          std::string_view url) {
  std::optional<std::filesystem::path> path = resolve_page_url(games, page_folder, url);
  if (!path) return std::nullopt;
  Result<std::string> text = common::read_utf8_file(*path);
  if (!text) return std::nullopt;
  return std::move(*text);
}

}  // namespace js
