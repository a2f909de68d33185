// A window that hangs as it is let go of after the user's close (a driver or a display that
// doesn't answer, which KESTRUNE_TEST_LET_GO_WAIT stands in for: the window thread sleeps twenty
// seconds where it lets go of its window). The close button still ends the program within moments
// of the close's grace, with status 1 and saying why; the player's recording is written first.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bin/default_game.h"
#include "common/format.h"
#include "studio_program.h"
#include "support/scoped_variable.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using studio_window_test::close_window;
using studio_window_test::find_window;
using studio_window_test::StudioProgram;

TEST(StuckLetGo, TheCloseButtonEndsTheProgramAllTheSame) {
  const test_support::ScopedVariable stuck("KESTRUNE_TEST_LET_GO_WAIT", "20");
  for (const bool studio : {false, true}) {
    SCOPED_TRACE(studio ? "the studio" : "the player");
    TempFolder temp;
    const fs::path games = temp.path() / "games", err = temp.path() / "err.txt", heard = temp.path() / "heard.wav";
    ASSERT_TRUE(kestrune::make_default_game(games));
    const std::string game(kestrune::kDefaultGameId);
    StudioProgram program(studio ? std::vector<std::string>{"--studio", games.string(), "--u", "1"}
                                 : std::vector<std::string>{"--games", games.string(), "--game", game, "--size",
                                                            "320x180", "--hear", heard.string()},
                          temp.path(), temp.path(), err);
    const unsigned long window = find_window(studio ? "^Kestrune" : game);
    ASSERT_NE(window, 0u) << program.all_lines() << read_file_text(err);
    ASSERT_TRUE(program.wait_line_starting(studio ? "Kestrune · " : game + " in Kestrune"))
        << program.all_lines() << read_file_text(err);

    const Clock::time_point asked = Clock::now();
    close_window(window);
    // The close's grace is two seconds; the program ends a moment and a half after.
    const std::optional<int> code = program.wait_exit(10s);
    const Clock::duration took = Clock::now() - asked;
    EXPECT_EQ(code, 1) << program.all_lines() << read_file_text(err);
    EXPECT_LT(took, 6s) << program.all_lines() << read_file_text(err);
    EXPECT_TRUE(read_file_text(err).contains("kestrune: the window didn't answer the close; the program ends without it"))
        << read_file_text(err);
    if (!studio) {
      EXPECT_TRUE(program.all_lines().contains(common::format("heard {} (", heard.string()))) << program.all_lines();
      EXPECT_TRUE(read_file_text(heard).starts_with("RIFF"));
    }
  }
}

}  // namespace
