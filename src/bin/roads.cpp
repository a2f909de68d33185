/*
 * Runs two command-line jobs from start to finish, each of which first lists a games folder and
 * picks one game by id. The site job turns the game's page into a pack held in memory, prints what
 * is in it, may write it to disk, then hands that same pack to the check and, if allowed, to the
 * send. The export job settles the kind and the destination before it builds anything. Errors
 * travel up through TRY, so the first failure ends the job and leaves the finished steps as they
 * are.
 */
#include "bin/roads.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdio>
#include <limits>
#include <numeric>

#include "bin/close_signals.h"
#include "bin/command_line.h"
#include "common/files.h"
#include "common/format.h"
#include "common/path_error.h"
#include "common/terminal_text.h"
#include "common/utf8.h"
#include "maker/block_value.h"
#include "maker/page.h"
#include "site/client.h"
#include "site/exports/exports.h"
#include "site/pack.h"
#include "val/write.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;

// The whole listing goes into the caller's `games`, because both roads need its path and the
// exports take all of it. The entry is returned as a copy, so it doesn't point into that list.
Result<maker::GameEntry> listed_game(const fs::path& from, std::string_view id, maker::GamesFolder& games) {
  games = TRY(maker::list_games(from));
  const maker::GameEntry* game = find_game(games.games, id);
  if (game == nullptr) return fail("no game {} in {}", id, common::shown_path(from));
  return *game;
}

std::unexpected<std::string> written_outside(const fs::path& path, const fs::path& to) {
  return common::fail_at(path, common::format("would be written outside {}", common::shown_path(to)));
}

// Writes one pack file below the folder. Every folder on the way is made or must be a folder,
// and neither they nor the file may be links: nothing is ever written outside the folder.
Result<void> write_pack_file(const fs::path& to, const site::PackFile& file) {
  fs::path path = to;
  // Takes the name apart one part at a time. For "a/b.png" the first pass checks `a` and makes it
  // if it's missing; the second finds no slash, checks `b.png` and leaves the loop to write it.
  std::string_view rest = file.name;
  while (true) {
    const std::size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    // An empty part means an empty name or a leading, doubled or trailing slash. With `..` refused
    // as well, each step goes exactly one level down from `to`.
    if (part.empty() || part == "." || part == "..") return written_outside(to / file.name, to);
    path /= part;
    std::error_code error;
    // symlink_status reports the link itself, where status would follow it and report its target.
    // The error code isn't read here: a failed look on the way down gives a type that isn't a
    // directory and ends in the not_a_directory error.
    const fs::file_type type = fs::symlink_status(path, error).type();
    if (type == fs::file_type::symlink) return written_outside(to / file.name, to);
    // The last part is the file, which needn't exist yet and mustn't be made as a folder, so the
    // loop ends before the folder steps.
    if (slash == std::string_view::npos) break;
    if (type == fs::file_type::not_found) {
      fs::create_directory(path, error);
      if (error) return common::fail_at(path, error);
    } else if (type != fs::file_type::directory) {
      return common::fail_at(path, std::make_error_code(std::errc::not_a_directory));
    }
    rest.remove_prefix(slash + 1);
  }
  return common::write_file_atomically(path, file.bytes);
}

Result<void> write_pack(const fs::path& to, const site::SitePack& pack) {
  std::error_code error;
  fs::create_directories(to, error);
  if (error) return common::fail_at(to, error);
  for (const site::PackFile& file : pack.files) TRY(write_pack_file(to, file));
  return {};
}

}  // namespace

// The result points into the caller's span, so it lasts only as long as those entries do.
const maker::GameEntry* find_game(std::span<const maker::GameEntry> games, std::string_view id) {
  for (const maker::GameEntry& game : games) {
    if (game.id == id) return &game;
  }
  return nullptr;
}

std::string trim_end(std::string_view text) {
  // The ICU macro below works with int32_t offsets, so text too long for them comes back
  // untrimmed.
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) return std::string(text);
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  int32_t end = static_cast<int32_t>(text.size());
  while (end > 0) {
    int32_t before = end;
    UChar32 c = 0;
    // U8_PREV moves `before` back over a whole code point, and `end` follows only if that was
    // white space. For "ok", U+3000 (three bytes) and a newline, `end` goes 6, 5, 2 and stops at
    // the `k`.
    U8_PREV(bytes, 0, before, c);
    // Ill-formed bytes give a negative `c`, which ends the trimming and keeps them.
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    end = before;
  }
  return std::string(text.substr(0, static_cast<std::size_t>(end)));
}

std::optional<AppDefaults> app_defaults() {
  std::optional<exports::AppGame> game = exports::find_app_game();
  if (!game) return std::nullopt;
  // Worked out before the next line moves the id and the name away.
  fs::path store = app_store_path(game->id, exports::safe_file_name(game->name));
  return AppDefaults{std::move(game->games_folder), std::move(game->id), std::move(game->name), std::move(store)};
}

Result<void> run_site_road(const SiteOptions& options) {
  // Ctrl-C during an ask must leave neither the pack's copy in the temporary folder nor curl running.
  clean_up_on_close_signals(site::end_asks_under_way);
  maker::GamesFolder games;
  const maker::GameEntry game = TRY(listed_game(options.from, options.id, games));
  const std::string page = TRY(maker::read_page(games.path, game.id));
  maker::GameProfile profile = maker::read_profile(game.id, game.title, page);
  // The options replace what the page says before pack_game runs, so the pack and the printed
  // profile are made from the same values.
  if (options.version) profile.version = *options.version;
  if (options.maker) profile.maker = *options.maker;
  const site::SitePack pack = TRY(site::pack_game(games.path, game.id, page, profile));

  // The type of the starting value is the type of the sum; a plain 0 would add up in int.
  const std::uint64_t bytes = std::accumulate(pack.files.begin(), pack.files.end(), std::uint64_t{0},
                                              [](std::uint64_t sum, const site::PackFile& file) { return sum + file.bytes.size(); });
  // The title, the profile and the files' names are the game's own text.
  common::println("{}: {} files, {:.2f} MB; game.json:", common::terminal_text(game.title), pack.files.size(),
               static_cast<double>(bytes) / 1e6);
  common::println("{}", common::terminal_text(trim_end(maker::profile_json(profile))));
  for (const std::string& line : pack.left_out) common::println("  left out: {}", common::terminal_text(line));
  std::fflush(stdout);
  // Written before the check, so the files are there to look at even when the site turns the game
  // down.
  if (options.to) {
    TRY(write_pack(*options.to, pack));
    common::println("  written to {}", *options.to);
    std::fflush(stdout);
  }

  const val::JsonValue check = TRY(site::check_game(pack));
  for (const std::string& line : site::check_report_lines(check)) common::println("{}", line);
  std::fflush(stdout);
  // Without a send, a check that didn't pass still ends in success, as the report was the whole
  // job. With one, it becomes an error, and so does a missing --yes.
  if (!options.send) return {};
  if (!site::check_passed(check)) return fail("not sent: the site's check isn't ok");
  if (!options.yes) return fail("not sent: sending puts the game in Harrowmere's review queue; add --yes to send it");
  const val::JsonValue sent = TRY(site::send_game(pack));
  common::println("sent: {}", common::terminal_text(val::to_script(sent)));
  std::fflush(stdout);
  return {};
}

Result<void> run_export_road(const ExportOptions& options) {
  maker::GamesFolder games;
  const maker::GameEntry game = TRY(listed_game(options.from, options.id, games));
  // A refused kind makes nothing.
  const std::optional<exports::ExportKind> kind = exports::export_kind_named(options.kind);
  if (!kind) return fail("--export {}? (app or web)", options.kind);
  // Called for its error alone, which then ends the road before the destination is created.
  if (*kind == exports::ExportKind::app) TRY(exports::app_folder(options.to, game.title));
  std::error_code error;
  fs::create_directories(options.to, error);
  if (error) return common::fail_at(options.to, error);
  // Holds a value exactly when the kind is app, so it also picks the exporter below.
  std::optional<fs::path> program;
  if (*kind == exports::ExportKind::app) program = TRY(exports::program_file());
  const exports::ExportResult made = TRY(program ? exports::export_app(games, game.id, game.title, options.to, *program)
                                                 : exports::export_web(games, game.id, game.title, options.to));
  common::println("{}: {} ({:.1f} MB; {})", common::terminal_text(game.title), common::shown_path(made.folder),
               static_cast<double>(made.bytes) / 1e6,
               made.note);
  std::fflush(stdout);
  return {};
}

}  // namespace kestrune
