// A game's page, index.html in its game folder: read, saved block by block behind a check that
// nobody changed the file meanwhile, and made for a new game.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "common/result.h"
#include "maker/games.h"
#include "maker/text/blocks.h"

namespace maker {

// The id rule of a new game: 2 to 32 bytes, small ASCII letters, digits and dashes, not
// beginning with a dash.
bool is_game_id(std::string_view id);

// The page text of the game in the folder. Fails with "not a game folder's name: {}" for an id
// that could lead out of the folder, or "{path}: {reason}" when the page can't be read or isn't
// UTF-8.
Result<std::string> read_page(const std::filesystem::path& games_folder, std::string_view id);

// Writes the changes into the page as it was opened (`opened`) and saves it, when the file on
// disk is still byte for byte that text. Change texts follow a CRLF page's line ends. Gives the
// new page text, which the caller keeps as its opened text from then on. Fails as read_page and
// text::write_blocks do, with "the page changed on this computer since it was opened. Nothing
// was saved: open it again", or "{path}: {reason}" when the write fails (the page on disk is
// then as it was).
Result<std::string> save_page(const std::filesystem::path& games_folder, std::string_view id,
                              std::string_view opened, std::span<const text::PageChange> changes);

// Makes the game's folder with its first page, then lists the games folder again into `games`.
// Fails with "an id is 2 to 32 small letters, digits and dashes", "there's a folder called {}
// already", or "{folder}: {reason}" when the folder or its page can't be made (a folder made
// before the page failed stays, empty).
Result<void> new_game(GamesFolder& games, std::string_view id, std::string_view page);

}  // namespace maker
