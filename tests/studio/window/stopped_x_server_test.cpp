// A close the window thread can't carry out: the player and the studio on an X server that stops
// answering (kill -STOP of its Xvfb, a server of the test's own), where the window thread waits for
// ever for a reply. A close signal still ends the program within moments of the close's grace,
// with the signal's status; what the user asked for is written first: the player's recording, and
// the fir dropped into the studio's scene, not saved, kept aside.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bin/default_game.h"
#include "common/format.h"
#include "fir_drop.h"
#include "studio_program.h"
#include "support/private_x_server.h"
#include "support/scoped_variable.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using studio_window_test::StudioProgram;

TEST(StoppedXServer, AClosingSignalEndsTheProgramAllTheSame) {
  for (const bool studio : {false, true}) {
    SCOPED_TRACE(studio ? "the studio" : "the player");
    TempFolder temp;
    const test_support::PrivateXServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb didn't start";
    const test_support::ScopedVariable display("DISPLAY", server.display());
    const fs::path games = temp.path() / "games", home = temp.path() / "home", err = temp.path() / "err.txt";
    const fs::path heard = temp.path() / "heard.wav";
    fs::create_directories(home);
    ASSERT_TRUE(kestrune::make_default_game(games));
    const std::string game(kestrune::kDefaultGameId);
    StudioProgram program(studio ? std::vector<std::string>{"--studio", games.string(), "--u", "2", "--screen", "scene",
                                                            "--rects"}
                                 : std::vector<std::string>{"--games", games.string(), "--game", game, "--size",
                                                            "320x180", "--hear", heard.string()},
                          home, temp.path(), err);
    if (studio) {
      ASSERT_NE(studio_window_test::drop_a_fir(program, games, temp.path() / "mirror"), 0u) << read_file_text(err);
    } else {
      ASSERT_TRUE(program.wait_line_starting(game + " in Kestrune")) << program.all_lines() << read_file_text(err);
    }
    std::this_thread::sleep_for(500ms);

    server.stop();
    std::this_thread::sleep_for(500ms);  // the window thread waits on the server by now
    const Clock::time_point asked = Clock::now();
    ::kill(program.pid(), SIGTERM);
    // The close's grace is two seconds; the program ends moments after.
    const std::optional<int> code = program.wait_exit(10s);
    const Clock::duration took = Clock::now() - asked;
    server.go_on();
    EXPECT_EQ(code, 128 + SIGTERM) << program.all_lines() << read_file_text(err);
    // What is kept first is written whole, which takes what the disk takes on a loaded machine.
    EXPECT_LT(took, 3s) << program.all_lines() << read_file_text(err);
    if (studio) {
      EXPECT_TRUE(read_file_text(err).contains(
          common::format("kestrune: the changes not saved to {} (scene) are kept in {}/Kestrune/unsaved/", game,
                         home.string())))
          << read_file_text(err);
    } else {
      EXPECT_TRUE(program.all_lines().contains(common::format("heard {} (", heard.string()))) << program.all_lines();
      EXPECT_TRUE(read_file_text(heard).starts_with("RIFF"));
    }
  }
}

}  // namespace
