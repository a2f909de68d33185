// The export as an app of its own.

#include "common/files.h"
#include "common/format.h"
#include "common/path_error.h"
#include "site/exports/exports.h"
#include "site/exports/libraries.h"
#include "site/exports/place.h"
#include "val/write.h"

namespace exports {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kLibraryFolder = "lib";
constexpr std::string_view kProgramCopy = "kestrune";  // in the library folder
constexpr std::string_view kGameRoot = "game";
constexpr fs::perms kRunnable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec;

// The launcher starts the program copy through the carried loader with the carried libraries
// alone, naming itself as the program, so that the program finds the game beside it. The
// loader reads ":" and ";" as separators of its library path and expands "$" words in it.
std::string launcher_script(std::string_view loader) {
  return common::format(
      "#!/bin/sh\n"
      "# Plays the game in game/ with the program and the libraries it was built with, all in {0}/.\n"
      "self=$(readlink -f -- \"$0\") || exit 1\n"
      "here=${{self%/*}}\n"
      "case $here in\n"
      "  *:* | *\\;* | *\\$*)\n"
      "    echo \"$self: an app can't run from a folder whose path holds ':', ';' or '\\$'; move it\" >&2\n"
      "    exit 1 ;;\n"
      "esac\n"
      "exec \"$here/{0}/{1}\" --library-path \"$here/{0}\" --argv0 \"$self\" \"$here/{0}/{2}\" \"$@\"\n",
      kLibraryFolder, loader, kProgramCopy);
}

// The launcher's name: the game's safe name, unless that is a name the app folder already uses.
std::string launcher_name(const std::string& safe_name) {
  if (safe_name == kGameRoot || safe_name == kLibraryFolder) return safe_name + "-app";
  return safe_name;
}

std::string app_game_json(std::string_view id, std::string_view name) {
  return common::format("{{\"id\": {}, \"name\": {}}}\n", val::quote(id), val::quote(name));
}

Result<std::uint64_t> copy_runnable(const fs::path& from, const fs::path& to) {
  std::error_code error;
  if (!fs::copy_file(from, to, fs::copy_options::none, error)) return common::fail_at(from, error);
  fs::permissions(to, kRunnable, error);
  if (error) return common::fail_at(to, error);
  const std::uintmax_t size = fs::file_size(to, error);
  if (error) return common::fail_at(to, error);
  return static_cast<std::uint64_t>(size);
}

}  // namespace

Result<fs::path> app_folder(const fs::path& destination, std::string_view name) {
  const fs::path app = destination / safe_file_name(name);
  // The launcher refuses such a folder (see launcher_script), so no app is made where it couldn't start.
  std::error_code error;
  const fs::path resolved = fs::weakly_canonical(fs::absolute(app, error), error);
  if (error) return common::fail_at(app, error);
  if (resolved.native().find_first_of(":;$") != std::string::npos) {
    return common::fail_at(app, "an app couldn't start from here: its folder's path may not hold ':', ';' or '$'");
  }
  return app;
}

Result<ExportResult> export_app(const maker::GamesFolder& games, std::string_view id, std::string_view name,
                                const fs::path& destination, const fs::path& program) {
  const std::string safe_name = safe_file_name(name);
  const fs::path app = TRY(app_folder(destination, name));
  const std::string launcher = launcher_name(safe_name);
  const std::vector<CarriedFile> libraries = TRY(program_libraries(program));

  const auto is_earlier = [&launcher](const fs::path& folder) {
    return is_plain_file(folder / launcher) && is_plain_file(folder / kGameRoot / kAppGameFile);
  };
  const auto write = [&](const fs::path& folder) -> Result<std::uint64_t> {
    const fs::path lib = folder / kLibraryFolder;
    std::error_code error;
    fs::create_directory(lib, error);
    if (error) return common::fail_at(app, error);
    std::uint64_t bytes = TRY(copy_runnable(program, lib / kProgramCopy));
    for (const CarriedFile& library : libraries) bytes += TRY(copy_runnable(library.source, lib / library.name));
    const std::string script = launcher_script(libraries.front().name);
    TRY(common::write_file_atomically(folder / launcher, script, {.only_new = true}));
    fs::permissions(folder / launcher, kRunnable, error);
    if (error) return common::fail_at(folder / launcher, error);
    const fs::path root = folder / kGameRoot;
    bytes += script.size() + TRY(copy_game_with_engines(games.path, id, root));
    // The file that names the game, the one thing an app's game root holds that a web folder doesn't.
    TRY(common::write_file_atomically(root / kAppGameFile, app_game_json(id, name),
                                      {.only_new = true, .named_in_errors = &root}));
    return bytes;
  };
  const std::uint64_t bytes = TRY(export_in_place(app, games.path / id, is_earlier, write));
  return ExportResult{.folder = app, .note = "for linux x86_64", .bytes = bytes};
}

}  // namespace exports
