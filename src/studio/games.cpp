// The flows that change which games folder and which game the studio works on.
#include <sys/stat.h>

#include <algorithm>
#include <system_error>

#include "common/format.h"
#include "common/path_error.h"
#include "editor/block.h"
#include "maker/block_value.h"
#include "maker/page.h"
#include "maker/text/templates.h"
#include "unicode_text/unicode.h"
#include "studio/paths.h"
#include "studio/scene_screen/scene_screen.h"
#include "studio/bench.h"
#include "studio/bench_opening.h"
#include "studio/studio.h"

namespace studio {
namespace {

// Whether the folder holds a plain file of that name (not a folder, not a link).
bool holds_plain_file(const std::filesystem::path& folder, const char* name) {
  struct stat info {};
  // lstat doesn't follow links, so a link to a plain file gives false. A name that isn't there
  // makes lstat fail, which gives false too.
  return ::lstat((folder / name).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The game a folder opens on: "kova" when it has one, else the first by title; none without games.
const maker::GameEntry* first_game(const maker::GamesFolder& folder) {
  // The pointer given back points into folder.games, so it is good only while that list stays as
  // it is. The empty case leaves first because front() on an empty vector is undefined.
  if (folder.games.empty()) return nullptr;
  const auto kova = std::ranges::find(folder.games, "kova", &maker::GameEntry::id);
  return kova != folder.games.end() ? &*kova : &folder.games.front();
}

// The blocks read alone when a game opens whose failure the studio keeps: the scene (the scene
// document read it), and the models and poses, which the bench would otherwise run with the
// game's code, where a loop stops the bench for good.
std::vector<UnreadBlock> unreadable_blocks(std::string_view page, const editor::Scene& scene) {
  std::vector<UnreadBlock> unreadable;
  if (scene.unreadable) unreadable.push_back({"scene", maker::block_run_warning("scene", *scene.unreadable)});
  const std::vector<text::PageBlock> blocks = text::read_blocks(page);
  for (const auto& [name, constant] : {std::pair{"models", "MODELS"}, std::pair{"poses", "POSES"}}) {
    // A fresh text for each block, so one block's failure isn't counted against the next. The
    // value itself is dropped: only the reason for a failure is wanted.
    std::string why;
    (void)maker::block_value(blocks, why, name, constant);
    if (!why.empty()) unreadable.push_back({name, std::move(why)});
  }
  return unreadable;
}

// "mur3d.js" and "pad.js" give "mur3d.js, pad.js"; an empty list gives an empty text.
std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) {
    if (!text.empty()) text += ", ";
    text += name;
  }
  return text;
}

}  // namespace

// The steps that may refuse the folder, listing its games and starting its bench, come before any
// member changes, so a failure there leaves the old folder, game and bench in place. A failure of
// open_game comes later: the new folder is then already the open one. A bench started ahead is
// taken only when it was started for this same folder; otherwise one is started here.
Result<void> Studio::open_games_folder(const std::filesystem::path& given, BenchOpening* ahead) {
  const std::filesystem::path folder = absolute_folder(given);
  maker::GamesFolder listing = TRY(maker::list_games(folder));
  Result<js::PageRunner> new_bench = ahead != nullptr && ahead->folder() == folder ? ahead->take()
                                                                                 : bench_start(folder);
  if (!new_bench) return std::unexpected(bench_wont_start(new_bench.error()));

  // Changed in memory first; the disk task then gets its own copies of the list and the
  // application folder, so it shares nothing with the studio while it writes.
  remember_folder(recent, folder);
  // A list that can't be written is only in memory.
  disk.post([app_folder = app_folder, recent = recent] { (void)write_recent(app_folder, recent); });

  const maker::GameEntry* first = first_game(listing);
  // The id is copied out because `first` points into the listing, which is moved from just below.
  const std::optional<std::string> first_id = first ? std::optional(first->id) : std::nullopt;
  const bool own_engines = holds_plain_file(folder, "mur3d.js");

  games_folder = std::move(listing);
  bench = std::move(*new_bench);  // the old bench goes only now that the new one runs
  game.reset();
  record_unsaved();
  scene = scene_screen::show_page_scene("");  // a new bench starts with an empty scene
  // Null states belong to no bench: the kit screen asks the bench again when it finds kit_state
  // null, so nothing of the old folder's kit stays on show.
  poses_state = nullptr;
  kit_state = nullptr;

  // A folder without games is a success, and it ends here on the setup screen with the default
  // setup, with no game open.
  if (!first_id) {
    setup = studio_default_setup();
    screen = StudioScreen::setup;
    set_status("This folder has no games yet: answer the setup's questions, then make one.", false);
    return {};
  }
  TRY(open_game(*first_id));
  const val::JsonValue* poses_ok = poses_state.get("ok");
  // The opening screen goes by what the game has: the scene when its page builds one, else the
  // poses when their state says "ok" is true, else the setup.
  screen = scene.page_builds_scene                                        ? StudioScreen::scene
           : poses_ok != nullptr && val::JsonValue::eq(*poses_ok, true) ? StudioScreen::poses
                                                                          : StudioScreen::setup;
  // The note about engines gives way to a warning that open_game has just set, such as a block
  // that can't be read.
  if (!own_engines && !status_warning) {
    set_status("This folder has no engines of its own (mur3d.js): its games play with the ones Kestrune carries.",
               false);
  }
  return {};
}

// When may_leave says no, nothing changes and the result is still a success, so a caller sees a
// failure only when the opening itself went wrong.
Result<void> Studio::switch_games_folder(const std::filesystem::path& folder, BenchOpening* ahead) {
  if (!may_leave()) return {};
  return open_games_folder(folder, ahead);
}

// The leave guard is asked before anything is written, so staying leaves no new folder behind.
Result<void> Studio::make_games_folder(const std::filesystem::path& given) {
  if (!may_leave()) return {};
  const std::filesystem::path folder = absolute_folder(given);
  using Engines = std::vector<std::string>;
  // The order matters: the folder is made, then listed, and only a folder that can be listed gets
  // engines written into it. A folder that exists already is no error for create_directories. The
  // task holds its own copy of the path.
  Result<Engines> made = on_disk<Engines>([folder]() -> Result<Engines> {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return common::fail_at(folder, error);
    TRY(maker::list_games(folder));
    return maker::write_engines(folder);
  });
  const std::vector<std::string> written = TRY(std::move(made));
  TRY(open_games_folder(folder));
  // Set after the opening, which clears and sets the status itself and would otherwise wipe this
  // text.
  set_status(written.empty() ? "It already had the engines. Answer the setup's questions, then make a game."
                             : common::format("Put in {}. Answer the setup's questions, then make a game.", joined(written)),
             false);
  return {};
}

// Only queues a request; no dialog opens inside this call, so a screen can call it in the middle
// of drawing.
void Studio::browse_for_games_folder(FolderMode mode) {
  requests.push_back({mode == FolderMode::open ? StudioRequest::choose_games_folder
                                               : StudioRequest::choose_or_make_games_folder,
                      {}});
}

// The page is read before anything changes, so a page that can't be read leaves the open game as
// it was. An id missing from the listing still opens when its page can be read, with the id as its
// title.
Result<void> Studio::open_game(std::string_view id) {
  if (!games_folder) return fail("no games folder open");
  std::string page = TRY(maker::read_page(games_folder->path, id));
  const auto listed = std::ranges::find(games_folder->games, id, &maker::GameEntry::id);
  const std::string title = listed != games_folder->games.end() ? listed->title : std::string(id);

  game = OpenGame{.id = std::string(id), .title = title, .page = std::move(page), .changes = {}, .unreadable = {}};
  record_unsaved();
  clear_status();
  scene = scene_screen::show_page_scene(game->page);
  game->unreadable = unreadable_blocks(game->page, scene);
  // Comes after the list of unreadable blocks is set, because it adds the profile's and camera's
  // failures to that list; the other way round they would be overwritten.
  reload_setup();
  // A warning from reload_setup stands: with the camera and the poses both unreadable, the
  // camera's text is shown, though the list keeps both. Kept-aside copies, checked next, replace
  // either one.
  if (!game->unreadable.empty() && !status_warning) set_status(game->unreadable.front().why, true);
  // The user's own work comes first.
  if (std::optional<std::string> kept = kept_aside_status(unsaved_copies(app_folder, games_folder->path, id))) {
    set_status(std::move(*kept), true);
  }
  // Last, when the game, its scene and its setup are all the new ones.
  show_game_on_bench(*this);
  return {};
}

// Opening the new game replaces the open one, so unsaved changes make this fail instead of asking.
// A blank name falls back to the id, both trimmed first.
Result<void> Studio::make_game() {
  if (game && !game->changes.empty()) {
    return fail("{} has changes not saved ({}): save them first", game->id, change_names());
  }
  const std::string id = unicode_text::trim_white_space(new_game_id);
  std::string name = unicode_text::trim_white_space(new_game_name);
  if (name.empty()) name = id;

  const text::NewPage page{.id = id,
                           .title = name,
                           .profile = val::JsonValue(setup.profile_value()),
                           .camera = val::JsonValue(setup.camera_value())};
  // The 2D and two-and-a-half kinds share the 2D page; any other kind gets the 3D page with an
  // empty scene block in it.
  const int kind = setup.kind().page_kind;
  const std::string text = kind == setup::page_2d || kind == setup::page_twofive
                               ? text::page_2d(page)
                               : text::page_3d_with_scene(page, editor::scene_block_text({}));

  if (!games_folder) return fail("open a games folder first");
  // The task works on a copy of the folder's listing and hands it back, so games_folder is
  // replaced only when the page was made.
  Result<maker::GamesFolder> made =
      on_disk<maker::GamesFolder>([games = *games_folder, id, text]() mutable -> Result<maker::GamesFolder> {
        TRY(maker::new_game(games, id, text));
        return games;
      });
  games_folder = TRY(std::move(made));
  // Needs the new listing in place, since open_game looks the title up there.
  TRY(open_game(id));
  set_status(setup.ships_to_box()
                 ? common::format("Made {}/index.html. It isn't on the box's list until it's added to games.json.", id)
                 : common::format("Made {}/index.html. Play it here, or export it as its own app or a web page.", id),
             false);
  return {};
}

void Studio::reload_setup() {
  if (!game) return;
  // A game on the folder's own list starts from the plain defaults, any other from the studio's;
  // what the page's profile and camera blocks say is then laid over that.
  const bool listed = games_folder && std::ranges::contains(games_folder->listed, game->id);
  setup = listed ? setup::GameSetup::defaults() : studio_default_setup();

  const std::vector<text::PageBlock> blocks = text::read_blocks(game->page);
  std::string profile_problem, camera_problem;
  const std::optional<val::JsonValue> profile = maker::block_value(blocks, profile_problem, "profile", "PROFILE");
  const std::optional<val::JsonValue> camera = maker::block_value(blocks, camera_problem, "camera", "CAMERA");
  setup.absorb(profile, camera);
  // The old entries for these two blocks go first, so reloading doesn't pile up duplicates or keep
  // a failure that is mended. Entries for other blocks stay.
  std::erase_if(game->unreadable, [](const UnreadBlock& b) { return b.name == "profile" || b.name == "camera"; });
  if (!profile_problem.empty()) game->unreadable.push_back({"profile", profile_problem});
  if (!camera_problem.empty()) game->unreadable.push_back({"camera", camera_problem});
  // When both fail, the camera's text is the one shown.
  const std::string& problem = camera_problem.empty() ? profile_problem : camera_problem;
  if (!problem.empty()) set_status(problem, true);
}

}  // namespace studio
