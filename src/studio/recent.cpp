#include "studio/recent.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <system_error>

#include "common/files.h"
#include "common/format.h"
#include "common/path_error.h"
#include "common/result.h"
#include "studio/paths.h"
#include "val/read.h"
#include "val/write.h"

namespace studio {
namespace {

constexpr const char* kRecentFile = "recent.json";

// The list holds a few folders' paths: a file far past that is no list of ours, and reading and
// parsing hundreds of megabytes would hold the studio's start.
constexpr std::uint64_t kMaxRecentBytes = std::uint64_t{256} << 10;

// The file's bytes, or why they aren't read.
Result<std::string> read_recent_bytes(const std::filesystem::path& file) {
  common::BoundedRead read = TRY(common::read_file_at_most(file, kMaxRecentBytes));
  if (!read.bytes) return common::fail_at(file, common::format("larger than {} KiB, not read", kMaxRecentBytes >> 10));
  return std::move(*read.bytes);
}

}  // namespace

std::vector<RecentFolder> read_recent(const std::filesystem::path& app_folder) {
  const std::filesystem::path file = app_folder / kRecentFile;
  std::error_code missing;
  if (!std::filesystem::exists(std::filesystem::symlink_status(file, missing))) return {};
  // Read as bytes: the JSON reader turns a path that isn't UTF-8 into one that names nothing,
  // instead of the whole list being lost.
  const Result<std::string> text = read_recent_bytes(file);
  if (!text) {
    common::println(stderr, "kestrune: the recent folders can't be read ({}); the list starts empty", text.error());
    return {};
  }
  const Result<val::JsonValue> value = val::parse(*text);
  if (!value) return {};
  const val::JsonValue::Array* paths = value->as_array();
  if (paths == nullptr) return {};
  // The list the studio keeps, whatever the file holds: a list grown by hand (or by another
  // program) to thousands of entries would otherwise be drawn whole on the folders screen.
  std::vector<RecentFolder> recent;
  for (const val::JsonValue& entry : *paths) {
    if (recent.size() == kRecentLimit) break;
    const std::string* path = entry.as_string();
    if (path == nullptr) continue;
    const auto named = [&](const RecentFolder& kept) { return same_folder(kept.path, *path); };
    if (std::ranges::any_of(recent, named)) continue;
    std::error_code error;
    if (std::filesystem::is_directory(*path, error)) recent.push_back({*path});
  }
  return recent;
}

void remember_folder(std::vector<RecentFolder>& recent, const std::filesystem::path& folder) {
  std::erase_if(recent, [&](const RecentFolder& entry) { return same_folder(entry.path, folder); });
  recent.insert(recent.begin(), RecentFolder{folder});
  if (recent.size() > kRecentLimit) recent.resize(kRecentLimit);
}

std::string recent_json(const std::vector<RecentFolder>& recent) {
  val::JsonValue::Array paths;
  for (const RecentFolder& entry : recent) paths.emplace_back(entry.path.string());
  return val::to_script(val::JsonValue(std::move(paths)));
}

bool write_recent(const std::filesystem::path& app_folder, const std::vector<RecentFolder>& recent) {
  std::error_code error;
  std::filesystem::create_directories(app_folder, error);
  if (error) return false;
  return common::write_file_atomically(app_folder / kRecentFile, recent_json(recent)).has_value();
}

}  // namespace studio
