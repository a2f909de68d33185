// The game `tools/run` plays when given nothing: a new game from the 3D starting page with an
// empty scene, made once in a games folder of its own (and made again over a page of an earlier
// build that still holds a stand-in for the scene builder).
#pragma once

#include <filesystem>
#include <string>

#include "common/result.h"

namespace kestrune {

// The default game's id in its games folder.
inline constexpr std::string_view kDefaultGameId = "first-game";

// Makes the folder (and its engines) and the game in it unless the game is there already.
// Gives the game's id. Fails with "{path}: {reason}" when the folder, an engine or the page
// can't be written.
Result<std::string> make_default_game(const std::filesystem::path& games_folder);

}  // namespace kestrune
