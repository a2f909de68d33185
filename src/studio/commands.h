// The studio's actions that more than one control asks for: the header's buttons, the window's
// keyboard shortcuts, the folders screen's rows and path field, and the play bar. Each does its
// action and, when it fails, says why in the status as a warning, so every action and its text
// stand here once.
#pragma once

#include <filesystem>
#include <string_view>

#include "studio/studio.h"

namespace studio {

// Writes the open game's changes into its page; on failure "Couldn't save: {}".
void save_command(Studio& studio);
// Plays the open game inside the studio (nothing without one); on failure "Couldn't play it: {}".
void play_command(Studio& studio);
// Shows the game play_command began once its page is ready (Studio::finish_play, not waiting);
// each studio frame calls it first. A page that couldn't open: "Couldn't play it: {}".
void finish_play_command(Studio& studio);
// Ends the game played inside the studio and goes back to the screen play began on.
void stop_command(Studio& studio);
// Asks the window for the folder dialog that opens a games folder.
void choose_games_folder_command(Studio& studio);
// Opens the games folder behind the leave guard; on failure "Couldn't open {}: {}".
void open_games_folder_command(Studio& studio, const std::filesystem::path& folder);
// The same for a path typed by hand: white space trimmed off both ends, a leading "~" for the
// home folder; a blank one does nothing. On failure "Couldn't open that folder: {}".
void open_typed_folder_command(Studio& studio, std::string_view typed);
// The status for a folder that couldn't be opened, whose reason names it: "Couldn't open that folder: {}".
std::string folder_not_opened(std::string_view why);
// The scene's undo, redo and duplicate of the selection.
void undo_command(Studio& studio);
void redo_command(Studio& studio);
void duplicate_command(Studio& studio);

}  // namespace studio
