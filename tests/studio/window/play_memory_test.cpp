// The studio's resident size over many plays of one game: the default game played (Ctrl+P) and
// stopped (Ctrl+.) again and again in one studio, the size read after each stop. A play keeps
// nothing once it ends, so after the first few plays the size stays where it is.
//   The benchmark (each size, 24 plays):
//   tools/in-root xvfb-run -a -s "-screen 0 1423x900x24" build/tests/studio/window/test_studio_window
//   --gtest_also_run_disabled_tests --gtest_filter='*ResidentSizeAfterEachOf24Plays*'
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bin/default_game.h"
#include "common/format.h"
#include "studio_program.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using studio_window_test::StudioProgram;

// The process's resident size in KiB, 0 when it can't be read.
long resident_kib(pid_t pid) {
  std::ifstream status(common::format("/proc/{}/status", pid));
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmRSS:")) return std::atol(line.c_str() + 6);
  }
  return 0;
}

struct Plays {
  std::vector<long> sizes;  // KiB, after each stop
  std::string trouble;      // why the plays stopped early, with the studio's output
};

// Opens the studio on the default game's folder and plays the game `plays` times, each for a
// moment of frames, reading the studio's size once it is back on the scene screen.
Plays play_and_stop(int plays) {
  Plays result;
  TempFolder temp;
  const fs::path games = temp.path() / "games", err = temp.path() / "err.txt";
  if (!kestrune::make_default_game(games)) return {.sizes = {}, .trouble = "no default game"};
  StudioProgram studio({"--studio", games.string(), "--store", (temp.path() / "app/k.kept").string()}, temp.path(),
                       temp.path(), err);
  const auto trouble = [&](std::string_view what) {
    return common::format("{} (play {})\n{}{}", what, result.sizes.size() + 1, studio.all_lines(), read_file_text(err));
  };
  if (!studio.wait_line("Kestrune · First Game · scene")) return {.sizes = {}, .trouble = trouble("no scene screen")};
  const unsigned long window = studio_window_test::find_window("^Kestrune");
  if (window == 0) return {.sizes = {}, .trouble = trouble("no window")};
  // The keyboard follows the pointer on the test's bare X server.
  studio_window_test::output_of(common::format("timeout 30 xdotool mousemove --window {} 200 200", window));
  for (int play = 0; play < plays; ++play) {
    studio_window_test::press_keys("ctrl+p");
    if (!studio.wait_line("First Game · Kestrune")) {
      result.trouble = trouble("the game didn't play");
      break;
    }
    std::this_thread::sleep_for(300ms);
    studio_window_test::press_keys("ctrl+period");
    if (!studio.wait_line("Kestrune · First Game · scene")) {
      result.trouble = trouble("the game didn't stop");
      break;
    }
    std::this_thread::sleep_for(300ms);  // a few frames of the scene screen after the play
    result.sizes.push_back(resident_kib(studio.pid()));
  }
  studio_window_test::close_window(window);
  studio.wait_exit();
  return result;
}

std::string sizes_text(const std::vector<long>& sizes) {
  std::string text;
  for (const long size : sizes) text += common::format(" {:.1f}", static_cast<double>(size) / 1024);
  return text;
}

// What a play kept showed as a steady climb of 5 to 6 MiB a play (190 MB to 326 MB over 24
// plays); a play that keeps nothing leaves the last ten plays within a few MiB of each other.
TEST(PlayMemory, TwentyPlaysInOneStudioLeaveItsSizeFlatAfterTheFirstFew) {
  constexpr int kPlays = 20;
  constexpr long kLastTenBoundKib = 16 * 1024;
  const Plays played = play_and_stop(kPlays);
  ASSERT_EQ(played.sizes.size(), static_cast<std::size_t>(kPlays)) << played.trouble;
  const long growth = played.sizes.back() - played.sizes[kPlays - 11];
  EXPECT_LT(growth, kLastTenBoundKib) << "MiB after each play:" << sizes_text(played.sizes);
}

TEST(PlayMemory, DISABLED_ResidentSizeAfterEachOf24Plays) {
  const Plays played = play_and_stop(24);
  ASSERT_FALSE(played.sizes.empty()) << played.trouble;
  common::println("MiB resident after each play:{}", sizes_text(played.sizes));
  common::println("the last ten plays added {:.1f} MiB; the first play to the last {:.1f} MiB",
               static_cast<double>(played.sizes.back() - played.sizes[played.sizes.size() - 11]) / 1024,
               static_cast<double>(played.sizes.back() - played.sizes.front()) / 1024);
  if (!played.trouble.empty()) common::println("{}", played.trouble);
}

}  // namespace
