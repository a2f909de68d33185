// Figures, not a check: menus, HUDs and panels over a Mur3D world drawn every frame (the menu
// fixture with scene=1), played by the player at 1280 × 720 and shown in headless Chromium (WebGL
// on SwiftShader), in turns, three times each, both pinned to the same processors: frames a second
// and the processor time a frame of each program over six seconds while it plays, after its first
// two (the player's process, its shot and its going left out, the X server apart; Chromium's every process), and their ratio. The pages: the world
// alone, a still 400-item grid over it, a 400-item auto grid with a text and a class changed a
// frame, twenty flex rows of twenty with a font size changed a frame, a pause menu and a HUD, a
// side panel an eighth of the page wide, a ticker beside a table, a grid whose every item
// changes every frame, a HUD and an inventory of 48 and 96 slots (three counts, a bar and a
// highlight changed a frame) over 900 and 1,800 boxes in one mesh and 24 and 48 lit ones, and the
// pause menu over 440 and 1,320 boxes.
// KESTRUNE_MENU_HASHES (hashes apart by blanks) runs only those; KESTRUNE_BENCH_PLAYER names another
// build's program to measure; KESTRUNE_BENCH_CORES (taskset's list, 4-7 when absent) the processors.
//   tools/in-root xvfb-run -a -s "-screen 0 1280x720x24 -noreset" build/tests/bin/window/test_bin_window
//   --gtest_also_run_disabled_tests --gtest_filter='*LiveCanvasMenuBenchmark*'
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/format.h"
#include "played_page.h"
#include "support/command_output.h"
#include "support/median.h"

namespace {

namespace fs = std::filesystem;
using test_support::median;

struct LiveFigures {
  std::vector<double> fps, cpu;
};

// The median, then the lowest and highest when they round apart from it: "60", "58 (36–61)".
std::string fps_range(const std::vector<double>& values) {
  if (values.empty()) return "-";
  const auto [low, high] = std::ranges::minmax(values);
  const std::string mid = common::format("{:.0f}", median(values));
  const std::string lo = common::format("{:.0f}", low), hi = common::format("{:.0f}", high);
  return lo == hi ? mid : common::format("{} ({}–{})", mid, lo, hi);
}

TEST(LiveCanvasMenuBenchmark, DISABLED_OverlaysOverALiveWorldInThePlayerAndInChromium) {
  const bool chromium = std::system("command -v node >/dev/null 2>&1 && command -v chromium >/dev/null 2>&1") == 0;
  const char* other_player = std::getenv("KESTRUNE_BENCH_PLAYER");
  const std::string player = other_player != nullptr ? other_player : common::format("{}/kestrune", KESTRUNE_BINARY_DIR);
  const char* asked_cores = std::getenv("KESTRUNE_BENCH_CORES");
  const std::string cores = asked_cores != nullptr ? asked_cores : "4-7";
  const fs::path games = fs::path(KESTRUNE_SOURCE_DIR) / "tests/fixtures/menus";
  const fs::path shot = fs::temp_directory_path() / "kestrune-live-menu-bench.png";
  const fs::path kept = fs::temp_directory_path() / "kestrune-live-menu-bench.kept";
  constexpr int kSeconds = 8;
  constexpr int kSettle = 2;
  std::vector<std::string> hashes = {
      "shape=none&scene=1",       "shape=grid&items=400&still=1&scene=1", "shape=auto&items=400&scene=1",
      "shape=flex&items=400&font=1&scene=1", "shape=pause&scene=1",    "shape=side&scene=1",
      "shape=ticker&scene=1",     "shape=grid&items=400&all=1&scene=1",
      "shape=hud&boxes=900&lit=24&scene=1", "shape=hud&slots=96&boxes=1800&lit=48&scene=1",
      "shape=pause&boxes=440&scene=1", "shape=pause&boxes=1320&scene=1"};
  if (const char* asked = std::getenv("KESTRUNE_MENU_HASHES")) {
    hashes.clear();
    std::istringstream words(asked);
    for (std::string hash; words >> hash;) hashes.push_back(hash);
  }
  common::println("| page | K fps / ms a frame | C fps / ms a frame | K:C | load |");
  for (const std::string& hash : hashes) {
    const std::string load_before = played_page::load_now();
    LiveFigures played, browser;
    for (int round = 0; round < 3; ++round) {
      const played_page::Played run = played_page::play(common::format(
          "taskset -c {} env SDL_AUDIO_DRIVER=dummy {} --games {} --game menu --hash '{}' --store {} --size 1280x720 "
          "--shot {} --after {} 2>/dev/null",
          cores, player, games.string(), hash, kept.string(), shot.string(), kSeconds + 1), kSettle, kSeconds);
      const played_page::Seconds seconds = played_page::seconds_shown(run.out, kSettle, kSeconds);
      ASSERT_GT(seconds.frames, 0) << run.out;
      played.fps.insert(played.fps.end(), seconds.fps.begin(), seconds.fps.end());
      played.cpu.push_back(run.cpu_ms / seconds.frames);
      if (!chromium) continue;
      const std::string shown = command_output(common::format(
          "taskset -c {} timeout 150 node '{}/tests/bin/window/menu_in_chromium.cjs' '{}' {}", cores,
          KESTRUNE_SOURCE_DIR, hash, kSeconds - kSettle));
      double drawn = 0, cpu = 0;
      if (std::sscanf(shown.c_str(), "frames %lf cpu %lf", &drawn, &cpu) == 2 && drawn > 0) {
        browser.fps.push_back(drawn / (kSeconds - kSettle));
        browser.cpu.push_back(cpu / drawn);
      }
    }
    const double ours = median(played.cpu), theirs = median(browser.cpu);
    common::println("| #{} | {} / {:.1f} | {} / {:.1f} | {:.2f} | {}–{} |", hash, fps_range(played.fps), ours,
                    fps_range(browser.fps), theirs, theirs > 0 ? ours / theirs : 0.0, load_before,
                    played_page::load_now());
  }
  fs::remove(shot);
  fs::remove(kept);
}

}  // namespace
