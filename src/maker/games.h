// A games folder: one folder per game, each with its index.html, the three engine files
// beside them and, in a Tumble Box checkout, games.json (read, never written).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace maker {

struct GameEntry {
  std::string id;     // the game folder's name
  std::string title;  // the name shown for it
};

struct GamesFolder {
  std::filesystem::path path;     // as the caller gave it
  std::vector<GameEntry> games;   // sorted by lower-cased title
  std::vector<std::string> listed;  // the ids games.json lists, in its order
};

// The games of the folder: every sub-folder (not a link) holding a plain index.html, titled by
// games.json, else by its page's title element, else by its id. Fails only when the folder
// can't be listed.
Result<GamesFolder> list_games(const std::filesystem::path& folder);

// Writes each carried engine the folder lacks (anything of that name counts as there);
// gives the names written, in the engine table's order. Fails with "{path}: {reason}" for the
// first engine that can't be written; those before it stay.
Result<std::vector<std::string>> write_engines(const std::filesystem::path& folder);

// The title a page's title element gives: entities undone, white space trimmed; empty when
// the page has none.
std::string page_title(std::string_view page);

}  // namespace maker
