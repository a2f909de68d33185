// A game leaves the studio as its own app or as a web folder.
//
// An app folder, D/{safe name}:
//   {safe name}            the launcher: runs the program with the libraries carried in lib/
//   lib/kestrune           a copy of the program; lib/ also holds its dynamic loader and every
//                          shared library it links (the C library too), so the app runs where
//                          the libraries it was built with aren't installed
//   game/                  the game root: the game's folder, the three engines and
//                          kestrune-game.json, which names the game
// When the program starts from such a folder it finds kestrune-game.json (find_app_game) and
// plays that game. A web folder, D/"{safe name} (web)", holds the game's folder, the engines and
// an index.html that leads the browser to the game's page.
//
// Exports work on whole files and folders on the calling thread and never end the program:
// every failure is one error text. They are written into a hidden folder beside the target and
// renamed into place, so a failed export leaves an earlier one as it was; only an earlier export
// is ever replaced.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "maker/games.h"

namespace exports {

enum class ExportKind { app, web };

// "app" or "web" as the kind it names; none for any other text.
std::optional<ExportKind> export_kind_named(std::string_view name);

struct ExportResult {
  std::filesystem::path folder;  // the folder made
  std::string note;  // a line for the user
  std::uint64_t bytes = 0;  // the bytes written, kestrune-game.json aside
};

// The game an exported app carries.
struct AppGame {
  std::filesystem::path games_folder;  // the app's game root
  std::string id;
  std::string name;
};

// The file that names an exported app's game, in its game root.
inline constexpr std::string_view kAppGameFile = "kestrune-game.json";

// The folder D/"{safe name}" an app of the game named `name` gets, checked before anything is
// made: fails with "{that folder}: an app couldn't start from here: its folder's path may not hold
// ':', ';' or '$'" where its resolved path does (the carried loader reads them as separators and
// words), or "{that folder}: {the system's text}".
Result<std::filesystem::path> app_folder(const std::filesystem::path& destination, std::string_view name);

// Writes the game `id` of the games folder, titled `name`, as an app in the folder D/{safe name}
// beside the program file's copy and the libraries it links. `program` is the running program's
// own file (program_file()). Fails with "{} has no index.html in {}", "{path}: {reason}" for a
// file that can't be read, copied or written, a library the program links that can't be found
// ("{} links {}, which isn't found beside this program's libraries"), or a destination that
// overlaps the game's folder or holds something that isn't an earlier export, or as app_folder
// does; a failed export leaves the destination as it was.
Result<ExportResult> export_app(const maker::GamesFolder& games, std::string_view id, std::string_view name,
                                const std::filesystem::path& destination, const std::filesystem::path& program);

// Writes the game as the web folder D/"{safe name} (web)". Fails as export_app does, without
// the libraries.
Result<ExportResult> export_web(const maker::GamesFolder& games, std::string_view id, std::string_view name,
                                const std::filesystem::path& destination);

// The game carried beside the running program when it is an exported app; none otherwise (and
// on any failure).
std::optional<AppGame> find_app_game();

// The same, for a program started from the file `started`.
std::optional<AppGame> find_app_game_beside(const std::filesystem::path& started);

// The running program's own file: /proc/self/exe, or, when an app's launcher started it through
// the carried dynamic loader, the program file that loader runs. Fails with "where this program
// is: {why}", the system's text.
Result<std::filesystem::path> program_file();

// The name made fit for a file: quotation marks, * / : < > ? \ | and control characters dropped,
// white space and then full stops trimmed from both ends; "Game" when nothing is left.
std::string safe_file_name(std::string_view name);

// Copies the game's folder (its hidden entries and links left out) to R/{id} and the engines to
// R (the games folder's own plain files, else the carried texts). Gives the bytes copied and
// written. Fails with "{} has no index.html in {}" or "{path}: {why}".
Result<std::uint64_t> copy_game_with_engines(const std::filesystem::path& games_folder, std::string_view id,
                                             const std::filesystem::path& root);

// Copies the folder's plain files and folders below it, hidden entries and links left out;
// gives the bytes copied. Fails with "{path}: {why}".
Result<std::uint64_t> copy_folder(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes whatever is at the path (nothing there is fine). Fails with
// "{} was there and couldn't be taken away: {}".
Result<void> clear_destination(const std::filesystem::path& path);

// "&" "<" ">" and the quotation mark as HTML entities; everything else as it is.
std::string html_escape(std::string_view text);

}  // namespace exports
