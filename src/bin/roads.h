// The roads that run to completion without a window, and the finder of an exported app's game.
#pragma once

#include <optional>

#include "bin/options.h"
#include "common/result.h"

namespace kestrune {

// Packs a game, has the games site check it, and sends it when asked to. Fails, for now, with
// "{road}: packing and sending games isn't built yet".
Result<void> run_site_road(const SiteOptions& options);

// Writes a game out as an app of its own or as a web folder. Fails, for now, with "--export {}:
// exporting games isn't built yet".
Result<void> run_export_road(const ExportOptions& options);

// The game carried beside the program when it is an exported app, with its defaults.
std::optional<AppDefaults> find_app_defaults();

}  // namespace kestrune
