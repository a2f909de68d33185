#include "studio/commands.h"

#include <format>

#include "studio/scene_screen/scene_screen.h"

namespace studio {

void save_command(Studio& studio) {
  if (auto saved = studio.save(); !saved) studio.set_status(std::format("Couldn't save: {}", saved.error()), true);
}

void play_command(Studio& studio) {
  if (!studio.game) return;
  if (auto played = studio.play(); !played) studio.set_status(std::format("Couldn't play it: {}", played.error()), true);
}

void stop_command(Studio& studio) { studio.stop_play(); }

void choose_games_folder_command(Studio& studio) { studio.browse_for_games_folder(FolderMode::open); }

void open_games_folder_command(Studio& studio, const std::filesystem::path& folder) {
  if (auto opened = studio.switch_games_folder(folder); !opened) {
    studio.set_status(std::format("Couldn't open {}: {}", folder.string(), opened.error()), true);
  }
}

void undo_command(Studio& studio) { scene_screen::undo(studio); }

void redo_command(Studio& studio) { scene_screen::redo(studio); }

void duplicate_command(Studio& studio) { scene_screen::duplicate_selection(studio); }

}  // namespace studio
