// The roads that run to completion without a window: the site road (--check-game,
// --send-game) and the export road (--export app|web).
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "bin/options.h"
#include "common/result.h"
#include "maker/games.h"

namespace kestrune {

// Packs a game, prints what goes, optionally writes the pack into --to, has the site check it
// and, when asked to with --yes and the check passed, sends it. Fails with the first error text
// (lines already printed and files already written stay).
Result<void> run_site_road(const SiteOptions& options);

// Writes a game out as an app of its own or as a web folder and prints where it went. Fails with
// "--export {}? (app or web)", the games folder's or the game's error, "{path}: {reason}" when
// the destination can't be made, or the export's own error text.
Result<void> run_export_road(const ExportOptions& options);

// The defaults an exported app's game sets, when the program is one.
std::optional<AppDefaults> app_defaults();

// The first game whose id is exactly `id`, or none.
const maker::GameEntry* find_game(std::span<const maker::GameEntry> games, std::string_view id);

// The text without its trailing Unicode white space.
std::string trim_end(std::string_view text);

}  // namespace kestrune
