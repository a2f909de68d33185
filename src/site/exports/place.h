// Putting an export in its place: it is written into a hidden folder beside the target and
// renamed into place, and only an empty folder or an earlier export is ever replaced.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace exports {

// Whether the folder at the target holds an earlier export of the kind being made.
using EarlierExport = std::function<bool(const std::filesystem::path& target)>;

// Writes an export into the folder it is given; gives the bytes written.
using ExportWriter = std::function<Result<std::uint64_t>(const std::filesystem::path& folder)>;

// Refuses a target that overlaps the game's folder or holds something other than an earlier
// export; otherwise writes the export beside it with `write` and puts it in the target's place.
// A failure removes what was written and leaves the target as it was.
Result<std::uint64_t> export_in_place(const std::filesystem::path& target, const std::filesystem::path& game_folder,
                                      const EarlierExport& is_earlier, const ExportWriter& write);

// Makes a new hidden folder beside the target, for the export being written (`what` "export")
// or the earlier one being taken away ("earlier"), private to this user and marked as this
// process's: an export beside it removes it, and all it holds, once this process is gone. It is
// made under a name of its own kind and takes its name once marked, so that none is ever left
// unknown. Fails with "{target}: {why}".
Result<std::filesystem::path> hidden_folder_beside(const std::filesystem::path& target, std::string_view what);

// Whether the path is a plain file (not a link).
bool is_plain_file(const std::filesystem::path& path);

}  // namespace exports
