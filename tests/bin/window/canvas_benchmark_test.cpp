// Figures, not a check: 2D-canvas pages played by the player at 1280 × 720 and shown in headless
// Chromium's software canvas (--disable-gpu), in turns, three times each: frames a second, the
// page's work a frame (the player's status lines) and the processor time a frame of each program
// over six seconds while it plays, after its first two (the player's process, its shot and its
// going left out as the browser's are; Chromium's every process). The pages: the canvas_frame
// fixture's whole 1280 × 720 canvas in several mixes (among them a tile-map game with a vignette,
// and scaled smoothed pictures with radial gradients), the same at half the size shown
// at twice it (half=1), the game under a HUD of the page's (hud=1) at both sizes, the busy Mur2D
// game, whose 480 × 270 canvas is shown scaled, the pictures at half size and under the HUD, and
// the sprites under the HUD; last paths, strokes and curves in clip regions at three sizes,
// polylines of 300 points at two sizes and of 1,000 and 3,000, and pulsing smoothed pictures with
// radial gradients at three sizes; last a 4:3 canvas in the middle of the page, at its size and
// (the tile-map game) at half it.
// KESTRUNE_CANVAS_PAGES ("folder/game#hash", apart by blanks) runs only those; KESTRUNE_BENCH_PLAYER
// names another build's program to measure instead of this one's (another commit's figures).
//   tools/in-root xvfb-run -a -s "-screen 0 1280x720x24 -noreset" build/tests/bin/window/test_bin_window
//   --gtest_also_run_disabled_tests --gtest_filter='*CanvasBenchmark*'
#include <gtest/gtest.h>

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

struct CanvasFigures {
  std::vector<double> fps, work, cpu;
};

TEST(CanvasBenchmark, DISABLED_CanvasPagesInThePlayerAndInChromium) {
  const bool chromium = std::system("command -v node >/dev/null 2>&1 && command -v chromium >/dev/null 2>&1") == 0;
  const char* other_player = std::getenv("KESTRUNE_BENCH_PLAYER");
  const std::string player = other_player != nullptr ? other_player : common::format("{}/kestrune", KESTRUNE_BINARY_DIR);
  const fs::path fixtures = fs::path(KESTRUNE_SOURCE_DIR) / "tests/fixtures";
  const fs::path shot = fs::temp_directory_path() / "kestrune-canvas-bench.png";
  const fs::path kept = fs::temp_directory_path() / "kestrune-canvas-bench.kept";
  constexpr int kSeconds = 8;
  constexpr int kSettle = 2;
  std::vector<std::string> pages = {"canvas_frame/full#",           "canvas_frame/full#mix=sprites",
                                    "canvas_frame/full#mix=other",  "canvas_frame/full#mix=game",
                                    "canvas_frame/full#mix=pictures", "canvas_frame/full#half=1",
                                    "canvas_frame/full#mix=sprites&half=1", "canvas_frame/full#mix=game&hud=1",
                                    "canvas_frame/full#mix=game&half=1&hud=1", "mur2d_scenes/busy#tier=full",
                                    "canvas_frame/full#mix=pictures&half=1", "canvas_frame/full#mix=pictures&hud=1",
                                    "canvas_frame/full#mix=sprites&hud=1", "canvas_frame/full#mix=strokes",
                                    "canvas_frame/full#mix=strokes&size=0.5", "canvas_frame/full#mix=strokes&size=2",
                                    "canvas_frame/full#mix=polylines", "canvas_frame/full#mix=polylines&size=2",
                                    "canvas_frame/full#mix=polylines&points=1000",
                                    "canvas_frame/full#mix=polylines&points=3000", "canvas_frame/full#mix=glows",
                                    "canvas_frame/full#mix=glows&size=0.5", "canvas_frame/full#mix=glows&size=2",
                                    "canvas_frame/full#box=4:3", "canvas_frame/full#mix=game&box=4:3&half=1"};
  if (const char* asked = std::getenv("KESTRUNE_CANVAS_PAGES")) {
    pages.clear();
    std::istringstream words(asked);
    for (std::string page; words >> page;) pages.push_back(page);
  }
  for (const std::string& page : pages) {
    const std::size_t slash = page.find('/'), mark = page.find('#');
    ASSERT_TRUE(slash != std::string::npos && mark != std::string::npos && slash < mark) << page;
    const std::string folder = page.substr(0, slash), game = page.substr(slash + 1, mark - slash - 1);
    const std::string hash = page.substr(mark + 1);
    const std::string load = played_page::load_now();
    CanvasFigures played, browser;
    for (int round = 0; round < 3; ++round) {
      const played_page::Played run = played_page::play(common::format(
          "env SDL_AUDIO_DRIVER=dummy {} --games {} --game {} --hash '{}' --store {} --size 1280x720 "
          "--shot {} --after {} 2>/dev/null",
          player, (fixtures / folder).string(), game, hash, kept.string(), shot.string(), kSeconds + 1),
          kSettle, kSeconds);
      const played_page::Seconds seconds = played_page::seconds_shown(run.out, kSettle, kSeconds);
      ASSERT_GT(seconds.frames, 0) << run.out;
      played.fps.insert(played.fps.end(), seconds.fps.begin(), seconds.fps.end());
      played.work.push_back(test_support::median(seconds.work));
      played.cpu.push_back(run.cpu_ms / seconds.frames);
      if (!chromium) continue;
      const std::string shown = command_output(common::format(
          "node '{}/tests/bin/window/page_in_chromium.cjs' '{}' '{}' '{}' {} --disable-gpu", KESTRUNE_SOURCE_DIR,
          folder, game, hash, kSeconds - kSettle));
      double drawn = 0, cpu = 0;
      if (std::sscanf(shown.c_str(), "frames %lf cpu %lf", &drawn, &cpu) == 2 && drawn > 0) {
        browser.fps.push_back(drawn / (kSeconds - kSettle));
        browser.cpu.push_back(cpu / drawn);
      }
    }
    const double player_cpu = test_support::median(played.cpu);
    common::println("{}: the player {:.0f} fps, the page's work {:.2f} ms, {:.2f} ms of CPU a frame (load {})", page,
                    test_support::median(played.fps), test_support::median(played.work), player_cpu, load);
    if (!browser.cpu.empty()) {
      common::println("{}: Chromium {:.0f} fps, {:.2f} ms of CPU a frame; the player's CPU a frame {:.2f}× Chromium's",
                      page, test_support::median(browser.fps), test_support::median(browser.cpu),
                      player_cpu / test_support::median(browser.cpu));
    }
  }
  fs::remove(shot);
  fs::remove(kept);
}

}  // namespace
