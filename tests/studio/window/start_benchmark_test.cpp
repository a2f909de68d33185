// Benchmark (not run by the tests): the studio's start and a play in it, each beside the player's
// start on the same game, in turns. Run on a screen where the studio's window is 1280 × 720:
//   tools/in-root xvfb-run -a -s "-screen 0 1423x900x24 -noreset" build/tests/studio/window/test_studio_window
//   --gtest_also_run_disabled_tests --gtest_filter='*StartBenchmark*'
// Each program writes the steps of its start (bin/step_times.h) on its error output, read against
// this clock: the player's start to its first presented frame; the studio's start to its first
// presented frame (the default game open on the scene screen); and in that studio, Ctrl+P to the
// first presented frame of the game, with the longest time between two presented studio frames
// from the last one before the key to the game's first.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bin/default_game.h"
#include "common/format.h"
#include "studio_program.h"
#include "support/command_output.h"
#include "support/step_times.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

double first_step(const std::vector<std::pair<std::string, double>>& steps, std::string_view name) {
  const auto found = std::ranges::find(steps, name, &std::pair<std::string, double>::first);
  return found == steps.end() ? -1 : found->second;
}

std::string spread(std::vector<double> times) {
  std::ranges::sort(times);
  return common::format("median {:.0f} ms ({:.0f} to {:.0f})", times[times.size() / 2], times.front(), times.back());
}

std::string read_text(const fs::path& file) {
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(StartBenchmark, DISABLED_TheStudiosStartAndAPlayInItBesideThePlayersStart) {
  TempFolder temp;
  const fs::path games = temp.path() / "games";
  ASSERT_TRUE(kestrune::make_default_game(games));
  ::setenv("SDL_AUDIO_DRIVER", "dummy", 0);
  const std::string player = common::format("{}/kestrune --games {} --game {} --store {} --size 1280x720 --shot {} ",
                                         KESTRUNE_BINARY_DIR, games.string(), kestrune::kDefaultGameId,
                                         (temp.path() / "player.kept").string(), (temp.path() / "p.png").string());
  // What the game learns of the machine is kept by each program's first run, as a second start
  // would find it.
  ASSERT_NE(command_output(player + "--after 3 2>/dev/null").find("saved "), std::string::npos);

  std::vector<double> player_starts, studio_starts, plays, longest_frames;
  for (int round = 0; round < 7; ++round) {
    double began = monotonic_ms();
    const auto played = step_times(command_output("KESTRUNE_STEP_TIMES=1 " + player + "--after 0 2>&1"));
    ASSERT_GT(first_step(played, "presented"), 0);
    player_starts.push_back(first_step(played, "presented") - began);

    const fs::path err = temp.path() / "studio-err.txt";
    ::setenv("KESTRUNE_STEP_TIMES", "1", 1);
    began = monotonic_ms();
    studio_window_test::StudioProgram studio(
        {"--studio", games.string(), "--store", (temp.path() / "app/studio.kept").string()}, temp.path(), temp.path(),
        err);
    ::unsetenv("KESTRUNE_STEP_TIMES");
    ASSERT_TRUE(studio.wait_line("Kestrune · First Game · scene")) << studio.all_lines() << read_text(err);
    std::this_thread::sleep_for(1500ms);  // the scene screen settled
    const unsigned long window = studio_window_test::find_window("^Kestrune");
    studio_window_test::output_of(common::format("timeout 30 xdotool mousemove --window {} 200 200 key ctrl+p", window));
    ASSERT_TRUE(studio.wait_line("First Game · Kestrune")) << studio.all_lines() << read_text(err);
    std::this_thread::sleep_for(500ms);
    studio_window_test::close_window(window);
    ASSERT_EQ(studio.wait_exit(), 0) << read_text(err);
    if (round == 0) continue;  // the studio's first run learnt the machine

    const auto steps = step_times(read_text(err));
    studio_starts.push_back(first_step(steps, "presented") - began);
    const double asked = first_step(steps, "play"), shown = first_step(steps, "play-presented");
    ASSERT_GT(asked, 0) << read_text(err);
    ASSERT_GT(shown, asked) << read_text(err);
    plays.push_back(shown - asked);
    double last = 0, longest = 0;
    for (const auto& [name, at] : steps) {
      if (name != "frame" || at > shown) continue;
      if (at > asked && last > 0) longest = std::max(longest, at - last);
      last = at;
    }
    longest_frames.push_back(longest);
  }
  common::println("the player's start to its first presented frame: {}", spread(player_starts));
  common::println("the studio's start to its first presented frame: {}", spread(studio_starts));
  common::println("Ctrl+P to the game's first presented frame in the studio: {}", spread(plays));
  common::println("the longest time between two studio frames meanwhile: {}", spread(longest_frames));
}

}  // namespace
