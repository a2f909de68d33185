// A game the scene editor filled with 2,000 firs of one seed (its own benchmark's size), saved as
// the studio saves a scene, played by the real program: the page builds them all as it opens,
// well within the script limit, and its first frames draw them.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bin/default_game.h"
#include "common/format.h"
#include "editor/block.h"
#include "editor/thing.h"
#include "maker/page.h"
#include "support/command_output.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

struct Played {
  int code = -1;
  std::string err;
};

// Plays the game in WebGL (the page's hash), a shot of its view after 3 s.
Played play(const fs::path& games, const std::string& id, const fs::path& shot) {
  const fs::path err = shot.parent_path() / "err.txt";
  const std::string command = common::format(
      "SDL_AUDIO_DRIVER=dummy {}/kestrune --games {} --game {} --store {} --hash gl --size 640x360 --shot {} "
      "--after 3 >/dev/null 2>{}",
      KESTRUNE_BINARY_DIR, games.string(), id, (shot.parent_path() / "kept").string(), shot.string(), err.string());
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file_text(err)};
}

// Firs in rows before the camera (it looks from 10 m south of the middle towards it).
std::vector<editor::Thing> firs(int count) {
  std::vector<editor::Thing> things;
  for (int i = 0; i < count; ++i) {
    editor::Thing fir;
    fir.id = static_cast<editor::ThingId>(i + 1);
    fir.name = "fir";
    fir.kit = "fir";
    fir.at = {(i % 50 - 24.5) * 3, 0, -4.0 - (i / 50) * 3};
    fir.turn = {0, static_cast<double>(i * 37 % 360), 0};
    things.push_back(fir);
  }
  return things;
}

TEST(SceneGame, TwoThousandFirsOfOneSeedOpenInThePlayerAndAreDrawn) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under tests/support/with-display.sh";
  TempFolder dir;
  const fs::path games = dir.path() / "games";
  const Result<std::string> id = kestrune::make_default_game(games);
  ASSERT_TRUE(id) << id.error();
  fs::create_directories(dir.path() / "empty");
  fs::create_directories(dir.path() / "firs");
  const fs::path empty_shot = dir.path() / "empty/shot.png", firs_shot = dir.path() / "firs/shot.png";

  const Played empty = play(games, *id, empty_shot);
  ASSERT_EQ(empty.code, 0) << empty.err;

  // Saved as the scene screen saves its scene: the editor's block as the page's "scene" change.
  const Result<std::string> opened = maker::read_page(games, *id);
  ASSERT_TRUE(opened) << opened.error();
  const std::vector<text::PageChange> changes = {{"scene", editor::scene_block_text(firs(2000))}};
  const Result<std::string> saved = maker::save_page(games, *id, *opened, changes);
  ASSERT_TRUE(saved) << saved.error();
  ASSERT_NE(saved->find("name: \"fir\", kit: \"fir\""), std::string::npos);

  const Played played = play(games, *id, firs_shot);
  EXPECT_EQ(played.code, 0) << played.err;
  EXPECT_EQ(played.err.find("ran for more than"), std::string::npos) << played.err;
  EXPECT_EQ(played.err.find("[page error]"), std::string::npos) << played.err;
  // The firs cover much of the view the empty scene left to the ground and the sky.
  const std::string differing = command_output(common::format(
      "python3 -c 'import sys; from PIL import Image, ImageChops; a = Image.open(sys.argv[1]).convert(\"RGB\"); "
      "b = Image.open(sys.argv[2]).convert(\"RGB\"); d = ImageChops.difference(a, b).convert(\"L\"); "
      "print(sum(1 for p in d.getdata() if p > 24) * 100 // (640 * 360))' {} {}",
      empty_shot.string(), firs_shot.string()));
  EXPECT_GE(std::stoi(differing.empty() ? "0" : differing), 10) << "per cent of the view changed by the firs";
}

}  // namespace
