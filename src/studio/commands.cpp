#include "studio/commands.h"

#include <format>
#include <string>

#include "studio/scene_screen/scene_screen.h"

namespace studio {
namespace {

void play_failed(Studio& studio, const std::string& why) {
  studio.set_status(std::format("Couldn't play it: {}", why), true);
}

}  // namespace

void save_command(Studio& studio) {
  if (auto saved = studio.save(); !saved) studio.set_status(std::format("Couldn't save: {}", saved.error()), true);
}

void play_command(Studio& studio) {
  if (!studio.game) return;
  if (auto played = studio.play(); !played) play_failed(studio, played.error());
}

void finish_play_command(Studio& studio) {
  if (auto began = studio.finish_play(false); !began) play_failed(studio, began.error());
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
