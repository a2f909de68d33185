// Finding the game an exported app carries, from where the running program is.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <sstream>

#include "common/files.h"
#include "site/exports/exports.h"
#include "site/exports/place.h"
#include "val/read.h"

namespace exports {
namespace {

namespace fs = std::filesystem;

// The file mapped at the address in this process, from /proc/self/maps.
std::optional<fs::path> file_mapped_at(const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  std::istringstream maps(common::read_file("/proc/self/maps").value_or(""));
  std::string line;
  while (std::getline(maps, line)) {
    unsigned long long start = 0, end = 0;
    if (std::sscanf(line.c_str(), "%llx-%llx", &start, &end) != 2 || at < start || at >= end) continue;
    const std::size_t slash = line.find('/');
    if (slash == std::string::npos) return std::nullopt;
    return fs::path(line.substr(slash));
  }
  return std::nullopt;
}

// The game in one candidate root: none with `stop` set when the search must end there.
std::optional<AppGame> game_in(const fs::path& root, bool& stop) {
  const Result<std::string> text = common::read_utf8_file(root / kAppGameFile);
  if (!text) return std::nullopt;
  const Result<val::JsonValue> value = val::parse(*text);
  const val::JsonValue* id = value ? value->get("id") : nullptr;
  if (id == nullptr || id->as_string() == nullptr) {
    stop = true;
    return std::nullopt;
  }
  const val::JsonValue* name = value->get("name");
  AppGame game{.games_folder = root,
               .id = *id->as_string(),
               .name = name != nullptr && name->as_string() != nullptr ? *name->as_string() : *id->as_string()};
  if (!is_plain_file(root / game.id / "index.html")) return std::nullopt;
  std::error_code error;
  if (fs::path canonical = fs::canonical(root, error); !error) game.games_folder = canonical;
  return game;
}

}  // namespace

Result<fs::path> program_file() {
  std::error_code error;
  const fs::path exe = fs::read_symlink("/proc/self/exe", error);
  if (error) return fail("where this program is: {}", error.message());
  // Started through a dynamic loader named on its command line (as an app's launcher does),
  // /proc/self/exe is that loader; the program is the file that holds this code.
  const std::optional<fs::path> mapped = file_mapped_at(reinterpret_cast<const void*>(&program_file));
  if (mapped && *mapped != exe) return *mapped;
  return exe;
}

std::optional<AppGame> find_app_game_beside(const fs::path& started) {
  const fs::path folder = started.parent_path();
  if (folder.empty()) return std::nullopt;
  for (const fs::path& root : {folder / ".." / "Resources" / "game", folder / "game"}) {
    bool stop = false;
    std::optional<AppGame> game = game_in(root, stop);
    if (game || stop) return game;
  }
  return std::nullopt;
}

std::optional<AppGame> find_app_game() {
  std::error_code error;
  const fs::path exe = fs::read_symlink("/proc/self/exe", error);
  const Result<fs::path> file = program_file();
  if (error || !file) return std::nullopt;
  // Started by an app's launcher, the program was given the launcher's path as its name: the
  // game lies beside the launcher.
  if (*file != exe) return find_app_game_beside(fs::absolute(program_invocation_name, error));
  return find_app_game_beside(exe);
}

}  // namespace exports
