#include "bin/kestrune.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>
#include <variant>
#include <vector>

#include "bin/close_signals.h"
#include "bin/command_line.h"
#include "bin/play_window.h"
#include "bin/roads.h"
#include "bin/studio_window.h"
#include "common/format.h"
#include "devices/shake_report.h"
#include "common/overload.h"
#include "common/terminal_text.h"
#include "common/utf8.h"
#include "embedded/embedded.h"
#include "js/kept_saver.h"

namespace kestrune {
namespace {

LineSetting setting_from_environment() {
  LineSetting setting;
  if (const char* home = std::getenv("HOME"); home != nullptr && common::is_valid_utf8(home)) {
    setting.home = home;
  }
  setting.app = app_defaults();
  return setting;
}

// Fails, saying how to name a games folder and where tools/run makes its first game, when the
// player's games come from the checkout and its games folder isn't there: a page of a missing
// folder would say only that its index.html is missing.
Result<void> checkout_games_there(const PlayOptions& options, const LineSetting& setting) {
  if (options.games_folder) return {};
  const std::filesystem::path games = played_games_folder(options);
  std::error_code error;
  if (std::filesystem::is_directory(games, error)) return {};
  return fail("there is no games folder {}: name one with --games <folder> (tools/run makes its first game in {})",
              games.string(), (std::filesystem::path(setting.home.value_or("~")) / "Kestrune/games").string());
}

// The values a game kept that the disk hasn't taken yet are written whole before the program ends,
// however long the disk takes: the windows are gone by now, and a close's wait for them was
// bounded. A second closing signal meanwhile ends the program, leaving each store as it was.
void write_what_games_kept() {
  std::vector<std::unique_ptr<UserFileWrite>> writing;
  for (const std::filesystem::path& store : js::kept_saves_under_way())
    writing.push_back(std::make_unique<UserFileWrite>(store));
  if (!writing.empty()) js::wait_for_every_kept_save();
}

}  // namespace

std::string_view usage() { return embedded::text("src/bin/usage.txt").value_or(""); }

Result<void> run(std::span<const std::string> args, AfterRoad after) {
  const LineSetting setting = setting_from_environment();
  const Road road = TRY(read_command_line(args, setting));
  return std::visit(
      common::Overload{
          [](const HelpRoad&) -> Result<void> {
            std::fwrite(usage().data(), 1, usage().size(), stdout);
            return {};
          },
          [](const ShakeRoad&) { return devices::shake_report(); },
          [](const SiteOptions& options) { return run_site_road(options); },
          [](const ExportOptions& options) { return run_export_road(options); },
          [after, &setting](const PlayOptions& options) -> Result<void> {
            TRY(checkout_games_there(options, setting));
            return play(options, after);
          },
          [](const StudioOptions& options) { return run_studio(options); },
      },
      road);
}

int main(std::span<const std::string> args, AfterRoad after) {
  // A process here always has its standard streams, so there is no console to attach to.
  const Result<void> outcome = run(args, after);
  write_what_games_kept();
  // An error may quote a page's own text (a script error's message).
  if (!outcome) common::println(stderr, "kestrune: {}", common::terminal_text(outcome.error()));
  // A close by signal ends with the signal's status, as a program the signal ended would.
  return status_after_close(outcome ? 0 : 1);
}

}  // namespace kestrune
