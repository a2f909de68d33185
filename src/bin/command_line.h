// Reading the command line: which road it chooses and with what options. Pure functions of the
// arguments and of what the environment gave, so that every line can be checked as a table.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "bin/options.h"
#include "common/result.h"

namespace kestrune {

struct HelpRoad {};   // -h, --help: the usage text, and nothing else
struct ShakeRoad {};  // --shake: the controller report

using Road = std::variant<HelpRoad, ShakeRoad, PlayOptions, StudioOptions, SiteOptions, ExportOptions>;

// What the line is read against besides its arguments.
struct LineSetting {
  std::optional<std::string> home;  // HOME, when set to valid UTF-8
  std::optional<AppDefaults> app;   // the game of an exported app, when the program is one
};

// The road the arguments (those after the program's name) choose, with its options. Fails with
// the text that ends the line ("what is {}? (--help)", "{} wants a value", "--size wants
// WxH", a road's usage line). In order: --send-game, --check-game or --export as the first
// argument; an exported app's game; a player option anywhere; else the studio.
Result<Road> read_command_line(std::span<const std::string> args, const LineSetting& setting);

// Whether any argument, wherever it stands, is one that chooses the player road.
bool chooses_player(std::span<const std::string> args);

// The player's options before any argument is read.
PlayOptions default_play_options(const LineSetting& setting);

// The games folder the player plays from: --games, else the checkout's own.
std::filesystem::path played_games_folder(const PlayOptions& options);

// The player's options read over the whole line: a PlayOptions, or the help or shake road
// when "-h", "--help" or "--shake" comes before any error. Fails with the first option's error.
Result<Road> read_player_options(std::span<const std::string> args, PlayOptions options);

// The studio's options; fails with "what is {}? (--help)", "--at wants seconds" or "--after
// wants seconds".
Result<StudioOptions> read_studio_options(std::span<const std::string> args);

// The site road's options; the first argument is "--check-game" or "--send-game". Fails with
// "what is {}?", "{} wants a value", or the road's usage line when --from or --id is missing.
Result<SiteOptions> read_site_options(std::span<const std::string> args);

// The export road's options, read in pairs from "--export" itself on. Fails with "what is {}?
// ({usage})", "{} wants a value", or the usage line when one of the four is missing.
Result<ExportOptions> read_export_options(std::span<const std::string> args);

// An exported app's kept-values file: in a folder named after the game (safe_name, a name fit
// for a file) inside the application folder's "Kestrune" folder, named after the game's id.
std::filesystem::path app_store_path(std::string_view id, std::string_view safe_name);

// A decimal floating-point number written alone (sign, digits with an optional point, an
// optional exponent; "inf" and "nan" too), or none.
std::optional<double> read_decimal(std::string_view text);

}  // namespace kestrune
