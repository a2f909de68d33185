// A game packed the way the maker's site takes it: its page (with the engines' "../" taken off),
// its profile, the three engines and the files of its folder that the site serves, each under
// the name it has on the site, with a line for everything left out and why.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.h"
#include "maker/profile.h"

namespace site {

// The most one file of a pack, and one ask in all, may hold.
inline constexpr std::uint64_t kMaxPackBytes = 8'388'608;

struct PackFile {
  std::string name;  // below the game's folder on the site, "/" between folders
  std::vector<std::uint8_t> bytes;
};

struct SitePack {
  std::vector<PackFile> files;  // index.html, game.json, the engines, then the walk's files
  std::vector<std::string> left_out;  // lines telling the user what stayed behind and why
};

// A file found by the walk: its name below the walked folder, and where it is.
using ListedFile = std::pair<std::string, std::filesystem::path>;

// Packs the game `id` of the games folder, with its page text and profile. Fails, with no pack,
// only when a folder can't be listed or a file that was to go in can't be read ("{path}: {why}");
// whatever the site would refuse is left out with its line.
Result<SitePack> pack_game(const std::filesystem::path& games_folder, std::string_view id, std::string_view page,
                           const maker::GameProfile& profile);

// Appends the plain files below `folder` to `list`, depth first, each folder's entries in byte
// order of their names; names are "{prefix}/{name}" (the name alone under an empty prefix).
// Links are passed over. Fails with "{folder}: {why}" when a folder can't be listed.
Result<void> list_game_files(const std::filesystem::path& folder, std::string_view prefix,
                             std::vector<ListedFile>& list);

// The part of a name after its last ".", lower-cased; empty when it has no ".".
std::string kind_of(std::string_view name);

}  // namespace site
