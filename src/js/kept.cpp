// A page's kept values: their escaped lines, reading a store file and writing it whole.
#include "js/kept.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "common/files.h"
#include "common/format.h"
#include "common/path_error.h"

namespace js {
namespace {

// For the tests of a close that comes while a page waits in the kernel, as on a store whose file
// system is frozen: KESTRUNE_TEST_STORE_WAIT (whole seconds, at most an hour) makes every write
// of a kept store sleep that long first. Read once.
std::chrono::seconds store_wait_for_tests() {
  static const std::chrono::seconds kWait = [] {
    const char* given = std::getenv("KESTRUNE_TEST_STORE_WAIT");
    if (given == nullptr) return std::chrono::seconds(0);
    const long seconds = std::strtol(given, nullptr, 10);
    return std::chrono::seconds(seconds > 0 && seconds <= 3600 ? seconds : 0);
  }();
  return kWait;
}

}  // namespace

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

Result<void> write_kept_file(const std::filesystem::path& path, const KeptValues& kept) {
  std::error_code error;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), error);
  // The folder that couldn't be made is the cause (a read-only home, say), not the file.
  if (error) return common::fail_at(path.parent_path(), error);
  return common::write_file_atomically(path, kept_text(kept));
}

void save_kept(HostState& state) {
  if (!state.store || !state.store_writable) return;
  if (const std::chrono::seconds wait = store_wait_for_tests(); wait.count() > 0) std::this_thread::sleep_for(wait);
  Result<void> saved = write_kept_file(*state.store, state.kept);
  if (saved) {
    state.store_failing = false;
  } else if (!state.store_failing) {
    // Said once; said again only after a write that worked. The error names the store.
    state.store_failing = true;
    common::println(stderr, "kestrune: the kept values couldn't be saved in {}", saved.error());
  }
}

}  // namespace js
