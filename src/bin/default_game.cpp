#include "bin/default_game.h"

#include <system_error>

#include "editor/scene.h"
#include "maker/games.h"
#include "maker/page.h"
#include "maker/setup/game_setup.h"
#include "maker/text/templates.h"

namespace kestrune {

Result<std::string> make_default_game(const std::filesystem::path& games_folder) {
  const std::string id(default_game_id);
  std::error_code error;
  std::filesystem::create_directories(games_folder, error);
  if (error) return fail("{}: {}", games_folder.string(), error.message());
  if (std::filesystem::exists(games_folder / id / "index.html", error)) return id;

  TRY(maker::write_engines(games_folder));
  maker::GamesFolder games = TRY(maker::list_games(games_folder));
  const setup::GameSetup answers = setup::GameSetup::defaults();
  const text::NewPage page{.id = id,
                           .title = "First Game",
                           .profile = val::JsonValue(answers.profile_value()),
                           .camera = val::JsonValue(answers.camera_value())};
  TRY(maker::new_game(games, id, text::page_3d_with_scene(page, editor::stand_in_scene_block())));
  return id;
}

}  // namespace kestrune
