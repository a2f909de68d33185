// Figures, not a check: the menu fixture (fixtures/menus/menu, a highlight moved and a text
// changed every frame) played by the player at 1280 × 720 and shown in headless Chromium, in
// turns, three times each: frames a second, the page's work a frame (the player's status lines)
// and the processor time a frame of each program over six seconds while it plays, after its first
// two (the player's process, its shot and its going left out; Chromium's every process), for a list, a grid and rows of 400 items and a list of 1,600,
// for 400 items in each of the fixture's shapes with an item that changes size every frame, and for
// a grid of 400 items that changes nothing after its first frame.
// KESTRUNE_MENU_HASHES (hashes apart by blanks) runs only those.
//   tools/in-root xvfb-run -a -s -noreset build/tests/bin/window/test_bin_window
//   --gtest_also_run_disabled_tests --gtest_filter='*MenuBenchmark*'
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

using test_support::median;

namespace fs = std::filesystem;

struct Figures {
  std::vector<double> fps, work, cpu;
};

TEST(MenuBenchmark, DISABLED_MenusInThePlayerAndInChromium) {
  const bool chromium = std::system("command -v node >/dev/null 2>&1 && command -v chromium >/dev/null 2>&1") == 0;
  const fs::path games = fs::path(KESTRUNE_SOURCE_DIR) / "tests/fixtures/menus";
  // The page draws no 3D frame, so the shot at the end finds nothing to save: it only ends the run.
  const fs::path shot = fs::temp_directory_path() / "kestrune-menu-bench.png";
  const fs::path kept = fs::temp_directory_path() / "kestrune-menu-bench.kept";
  constexpr int kSeconds = 8;
  constexpr int kSettle = 2;
  std::vector<std::string> hashes = {"shape=menu&items=400", "shape=grid&items=400", "shape=rows&items=400", "shape=menu&items=1600"};
  for (const char* shape : {"menu", "grid", "rows", "wrap", "line", "auto", "words", "table"})
    hashes.push_back(common::format("shape={}&items=400&grow=1", shape));
  hashes.push_back("shape=auto&items=400&still=1");  // a menu that changes nothing after its first frame
  if (const char* asked = std::getenv("KESTRUNE_MENU_HASHES")) {
    hashes.clear();
    std::istringstream words(asked);
    for (std::string hash; words >> hash;) hashes.push_back(hash);
  }
  for (const std::string& hash : hashes) {
    Figures player, browser;
    for (int round = 0; round < 3; ++round) {
      const played_page::Played played = played_page::play(common::format(
          "env SDL_AUDIO_DRIVER=dummy {}/kestrune --games {} --game menu --hash '{}' --store {} --size 1280x720 "
          "--shot {} --after {} 2>/dev/null",
          KESTRUNE_BINARY_DIR, games.string(), hash, kept.string(), shot.string(), kSeconds + 1), kSettle, kSeconds);
      // The first seconds hold the start, so they are left out, and the processor time was read
      // from then on.
      const played_page::Seconds seconds = played_page::seconds_shown(played.out, kSettle, kSeconds);
      ASSERT_GT(seconds.frames, 0) << played.out;
      player.fps.insert(player.fps.end(), seconds.fps.begin(), seconds.fps.end());
      player.work.push_back(median(seconds.work));
      player.cpu.push_back(played.cpu_ms / seconds.frames);
      if (!chromium) continue;
      const std::string shown = command_output(common::format(
          "node '{}/tests/bin/window/menu_in_chromium.cjs' '{}' {}", KESTRUNE_SOURCE_DIR, hash, kSeconds - kSettle));
      double drawn = 0, cpu = 0;
      if (std::sscanf(shown.c_str(), "frames %lf cpu %lf", &drawn, &cpu) == 2 && drawn > 0) {
        browser.fps.push_back(drawn / (kSeconds - kSettle));
        browser.cpu.push_back(cpu / drawn);
      }
    }
    common::println("#{}: the player {:.0f} fps, the page's work {:.2f} ms, {:.2f} ms of CPU a frame", hash,
                 median(player.fps), median(player.work), median(player.cpu));
    if (!browser.cpu.empty()) {
      common::println("#{}: Chromium {:.0f} fps, {:.2f} ms of CPU a frame; the player's CPU a frame {:.2f}× Chromium's", hash,
                   median(browser.fps), median(browser.cpu), median(player.cpu) / median(browser.cpu));
    }
  }
  fs::remove(shot);
  fs::remove(kept);
}

}  // namespace
