/*
 * Passes each action on to Studio or the scene screen and turns an error into a warning in the
 * status line. Both ways of opening a folder go through open_folder, which leaves the wording to
 * its caller. Starting play and finishing it are separate steps that can each fail, and
 * play_failed words both the same.
 */
#include "studio/commands.h"

#include <string>

#include "common/format.h"
#include "common/path_error.h"
#include "studio/paths.h"
#include "studio/scene_screen/scene_screen.h"
#include "unicode_text/unicode.h"

namespace studio {
namespace {

void play_failed(Studio& studio, const std::string& why) {
  studio.set_status(common::format("Couldn't play it: {}", why), true);
}

// Opens the games folder behind the leave guard; `failed` words the status of a failure from its error.
template <class Failed>
void open_folder(Studio& studio, const std::filesystem::path& folder, const Failed& failed) {
  if (auto opened = studio.switch_games_folder(folder); !opened) studio.set_status(failed(opened.error()), true);
}

}  // namespace

void save_command(Studio& studio) {
  if (auto saved = studio.save(); !saved) studio.set_status(common::format("Couldn't save: {}", saved.error()), true);
}

void play_command(Studio& studio) {
  // Asking for play without a game is no failure, so the status stays as it is.
  if (!studio.game) return;
  if (auto played = studio.play(); !played) play_failed(studio, played.error());
}

void finish_play_command(Studio& studio) {
  if (auto began = studio.finish_play(false); !began) play_failed(studio, began.error());
}

void stop_command(Studio& studio) { studio.stop_play(); }

void choose_games_folder_command(Studio& studio) { studio.browse_for_games_folder(FolderMode::open); }

void open_games_folder_command(Studio& studio, const std::filesystem::path& folder) {
  // Borrows folder by reference, which holds because open_folder calls this before it returns.
  open_folder(studio, folder, [&](const std::string& why) {
    return common::format("Couldn't open {}: {}", common::shown_path(folder), why);
  });
}

void open_typed_folder_command(Studio& studio, std::string_view typed) {
  const std::string trimmed = unicode_text::trim_white_space(typed);
  if (trimmed.empty()) return;
  // Trimmed first, so a "~" typed after spaces still leads the path that home_relative gets.
  open_folder(studio, home_relative(trimmed), folder_not_opened);
}

std::string folder_not_opened(std::string_view why) { return common::format("Couldn't open that folder: {}", why); }

void undo_command(Studio& studio) { scene_screen::undo(studio); }

void redo_command(Studio& studio) { scene_screen::redo(studio); }

void duplicate_command(Studio& studio) { scene_screen::duplicate_selection(studio); }

}  // namespace studio
