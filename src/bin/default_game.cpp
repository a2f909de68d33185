#include "bin/default_game.h"

#include <system_error>

#include "common/files.h"
#include "editor/block.h"
#include "maker/games.h"
#include "maker/page.h"
#include "maker/setup/game_setup.h"
#include "maker/text/templates.h"

namespace kestrune {
namespace {

// What earlier builds wrote where the scene builder goes, before the program carried one: a page
// still holding it is made again.
constexpr std::string_view kStandInBuilder = "const krScene = { build: () => 0 };";

std::string default_page(const std::string& id) {
  const setup::GameSetup answers = setup::GameSetup::defaults();
  const text::NewPage page{.id = id,
                           .title = "First Game",
                           .profile = val::JsonValue(answers.profile_value()),
                           .camera = val::JsonValue(answers.camera_value())};
  return text::page_3d_with_scene(page, editor::scene_block_text({}));
}

}  // namespace

Result<std::string> make_default_game(const std::filesystem::path& games_folder) {
  const std::string id(kDefaultGameId);
  std::error_code error;
  std::filesystem::create_directories(games_folder, error);
  if (error) return fail("{}: {}", games_folder.string(), error.message());
  const std::filesystem::path page_path = games_folder / id / "index.html";
  if (std::filesystem::exists(page_path, error)) {
    const std::string held = TRY(common::read_utf8_file(page_path));
    if (held.contains(kStandInBuilder)) TRY(common::write_file_atomically(page_path, default_page(id)));
    return id;
  }

  TRY(maker::write_engines(games_folder));
  maker::GamesFolder games = TRY(maker::list_games(games_folder));
  TRY(maker::new_game(games, id, default_page(id)));
  return id;
}

}  // namespace kestrune
