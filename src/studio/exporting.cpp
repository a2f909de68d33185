// Exports of the open game from the studio: a destination asked for through the window, then
// the app or web folder written and reported in the status line.
#include <filesystem>
#include <system_error>

#include "common/format.h"
#include "common/path_error.h"
#include "site/exports/exports.h"
#include "studio/studio.h"

namespace studio {

void Studio::browse_for_export(std::string_view kind) {
  requests.push_back({.kind = StudioRequest::export_game, .text = std::string(kind)});
}

Result<exports::ExportResult> Studio::export_game(std::string_view kind, const std::filesystem::path& destination) {
  TRY(game_is_open());
  // What goes out is what the page holds: unsaved changes would be silently left behind.
  if (!game->changes.empty()) {
    return fail("{} has changes not saved ({}): save them first, so what goes out is what's in its page", game->id,
                change_names());
  }
  const bool app = kind == "app";
  const exports::ExportResult result = TRY(on_disk<exports::ExportResult>(
      [app, destination, games = *games_folder, id = game->id, title = game->title]() -> Result<exports::ExportResult> {
        std::error_code error;
        std::filesystem::create_directories(destination, error);
        if (error) return common::fail_at(destination, error);
        if (!app) return exports::export_web(games, id, title, destination);
        return exports::program_file().and_then([&](const std::filesystem::path& program) {
          return exports::export_app(games, id, title, destination, program);
        });
      }));
  set_status(common::format("{} went out as {}: {} ({:.1f} MB; {}).", game->title, app ? "its own app" : "a web folder",
                            common::shown_path(result.folder), static_cast<double>(result.bytes) / 1e6, result.note),
             false);
  return result;
}

}  // namespace studio
