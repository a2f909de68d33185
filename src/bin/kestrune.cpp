#include "bin/kestrune.h"

#include <cstdio>
#include <cstdlib>
#include <variant>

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


}  // namespace

std::string_view usage() { return embedded::text("src/bin/usage.txt").value_or(""); }

Result<void> run(std::span<const std::string> args, AfterRoad after) {
  const Road road = TRY(read_command_line(args, setting_from_environment()));
  return std::visit(
      common::Overload{
          [](const HelpRoad&) -> Result<void> {
            std::fwrite(usage().data(), 1, usage().size(), stdout);
            return {};
          },
          [](const ShakeRoad&) { return devices::shake_report(); },
          [](const SiteOptions& options) { return run_site_road(options); },
          [](const ExportOptions& options) { return run_export_road(options); },
          [after](const PlayOptions& options) { return play(options, after); },
          [](const StudioOptions& options) { return run_studio(options); },
      },
      road);
}

int main(std::span<const std::string> args, AfterRoad after) {
  // A process here always has its standard streams, so there is no console to attach to.
  const Result<void> outcome = run(args, after);
  // An error may quote a page's own text (a script error's message).
  if (!outcome) common::println(stderr, "kestrune: {}", common::terminal_text(outcome.error()));
  // A close by signal ends with the signal's status, as a program the signal ended would.
  return status_after_close(outcome ? 0 : 1);
}

}  // namespace kestrune
