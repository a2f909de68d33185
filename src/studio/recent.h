// The recent games folders, newest first, and recent.json in the application folder that keeps
// them between runs: one line, a JSON array of the folders' paths.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace studio {

// One entry of the recent list: a games folder's path.
struct RecentFolder {
  std::filesystem::path path;
};

// How many folders the list keeps when a folder is opened.
inline constexpr size_t kRecentLimit = 8;

// The list in recent.json in the folder: each string of its array that names an existing
// folder, in order, a folder named again (component by component) kept only where it comes
// first, and at most kRecentLimit of them. A missing file, text that isn't JSON, or a value that isn't
// an array gives an empty list; so does a file that can't be read (not a plain file, larger than
// 256 KiB), with a warning on standard error.
std::vector<RecentFolder> read_recent(const std::filesystem::path& app_folder);

// The list with the folder at the front: entries naming the same folder (component by
// component) are dropped, and so is everything after the eighth.
void remember_folder(std::vector<RecentFolder>& recent, const std::filesystem::path& folder);

// The file's text: "[", the paths as JSON strings joined by ", ", "]", no line break.
std::string recent_json(const std::vector<RecentFolder>& recent);

// Makes the application folder and writes recent.json in it whole (or leaves the old file as it
// was). Gives whether that worked; callers ignore a failure.
bool write_recent(const std::filesystem::path& app_folder, const std::vector<RecentFolder>& recent);

}  // namespace studio
