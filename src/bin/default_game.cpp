#include "bin/default_game.h"

#include <system_error>

#include "embedded/embedded.h"
#include "maker/games.h"
#include "maker/page.h"
#include "maker/setup/game_setup.h"
#include "maker/text/templates.h"

namespace kestrune {
namespace {

// The scene block of a scene with no things. The builder script travels inside the block; until
// the program carries one, a builder that builds nothing stands in its place.
std::string empty_scene_block() {
  std::string block = "\nconst SCENE = { things: [\n] };\n";
  if (auto builder = embedded::text("host/scene.js")) {
    std::string_view script = *builder;
    while (!script.empty() && (script.back() == '\n' || script.back() == ' ')) script.remove_suffix(1);
    block += script;
  } else {
    block += "const krScene = { build: () => 0 };";
  }
  block += "\n";
  return block;
}

}  // namespace

Result<std::string> make_default_game(const std::filesystem::path& games_folder) {
  const std::string id(kDefaultGameId);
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
  TRY(maker::new_game(games, id, text::page_3d_with_scene(page, empty_scene_block())));
  return id;
}

}  // namespace kestrune
