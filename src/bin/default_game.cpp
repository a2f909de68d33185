#include "bin/default_game.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "common/files.h"
#include "common/format.h"
#include "common/path_error.h"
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

// Makes the game `id` in the games folder `folder`.
Result<void> make_game_in(const std::filesystem::path& folder, const std::string& id) {
  maker::GamesFolder games = TRY(maker::list_games(folder));
  return maker::new_game(games, id, default_page(id));
}

}  // namespace

Result<std::string> make_default_game(const std::filesystem::path& games_folder) {
  const std::string id(kDefaultGameId);
  std::error_code error;
  std::filesystem::create_directories(games_folder, error);
  if (error) return common::fail_at(games_folder, error);
  const std::filesystem::path page_path = games_folder / id / "index.html";
  if (std::filesystem::exists(page_path, error)) {
    const std::string held = TRY(common::read_utf8_file(page_path));
    if (held.contains(kStandInBuilder)) TRY(common::write_file_atomically(page_path, default_page(id)));
    return id;
  }

  TRY(maker::write_engines(games_folder));

  // The game is made in a folder of its own and moved into place whole, so a run that fails
  // midway leaves no half-made game that the next run would stumble on.
  std::string pattern = (games_folder / common::format(".{}-XXXXXX", id)).string();
  if (::mkdtemp(pattern.data()) == nullptr) return common::fail_at(games_folder, common::system_error(errno));
  const std::filesystem::path making = pattern;
  const auto made = make_game_in(making, id);
  if (made && ::rename((making / id).c_str(), (games_folder / id).c_str()) != 0) {
    // An empty folder of the game's name (an older run's leftover) is replaced; anything else stays.
    const int reason = errno;
    std::filesystem::remove_all(making, error);
    return common::fail_at(games_folder / id, common::system_error(reason));
  }
  std::filesystem::remove_all(making, error);
  if (!made) return std::unexpected(made.error());
  return id;
}

}  // namespace kestrune
