// A page's kept values: their escaped lines and units, reading a store file and writing it whole.
#include "js/kept.h"

#include <cstdio>

#include "common/files.h"
#include "common/format.h"
#include "common/path_error.h"

namespace js {

std::string kept_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      // Written raw, a carriage return at a value's end would be read as part of a CRLF line end.
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out;
}

std::string kept_unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '\\' || i + 1 == text.size()) {
      out += c;
      continue;
    }
    char next = text[++i];
    out += next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next;
  }
  return out;
}

std::size_t kept_units(std::string_view text) {
  std::size_t units = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // A character's first byte counts one, a four-byte character's one more.
    units += static_cast<std::size_t>((byte & 0xC0) != 0x80) + static_cast<std::size_t>(byte >= 0xF0);
  }
  return units;
}

std::string kept_line(const KeptValues& kept, const std::string& key) {
  return kept_escape(key) + '\t' + kept_escape(kept.at(key)) + '\n';
}

KeptValues parse_kept(std::string_view text) {
  KeptValues kept;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    size_t tab = line.find('\t');
    if (tab == std::string_view::npos) continue;
    kept[kept_unescape(line.substr(0, tab))] = kept_unescape(line.substr(tab + 1));
  }
  return kept;
}

std::string kept_text(const KeptValues& kept) {
  // std::map orders std::string keys byte by byte (as unsigned bytes), shorter first.
  std::string text;
  for (const auto& entry : kept) text += kept_line(kept, entry.first);
  return text;
}

KeptFile read_kept_file(const std::filesystem::path& path) {
  std::error_code error;
  // A player killed while it wrote the store may have left its temporary file beside it.
  common::remove_leftover_temporaries(path.has_parent_path() ? path.parent_path() : std::filesystem::path("."));
  bool there = std::filesystem::exists(std::filesystem::symlink_status(path, error));
  if (!there) return {};
  Result<std::string> text = common::read_utf8_file(path);
  if (!text) {
    common::println(stderr, "kestrune: the kept values can't be read ({}); they will not be written over", text.error());
    return {.values = {}, .writable = false};
  }
  return {.values = parse_kept(*text), .writable = true};
}

Result<void> write_kept_file(const std::filesystem::path& path, std::string_view text) {
  std::error_code error;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), error);
  // The folder that couldn't be made is the cause (a read-only home, say), not the file.
  if (error) return common::fail_at(path.parent_path(), error);
  return common::write_file_atomically(path, text);
}

}  // namespace js
