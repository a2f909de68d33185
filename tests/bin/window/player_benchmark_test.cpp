// Figures, not a check: run with --gtest_also_run_disabled_tests under xvfb-run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bin/default_game.h"
#include "common/format.h"
#include "maker/games.h"
#include "maker/page.h"
#include "maker/text/templates.h"
#include "support/command_output.h"
#include "support/step_times.h"
#include "support/median.h"

namespace {

using test_support::median;

namespace fs = std::filesystem;

std::string spread(std::vector<double> times) {
  std::ranges::sort(times);
  return common::format("median {:.0f} ms (of {:.0f} to {:.0f})", median(times), times.front(), times.back());
}

// The default game at 1280x720 on WebGL: the time from the program's start until its first frame
// was presented and shot (--after 0: the run ends there; read-back, PNG and ending included), the
// time until that frame was presented alone, the median time of each step of the start, and then
// ten seconds of its status lines (frames a second and the page's tick time).
TEST(PlayerBenchmark, DISABLED_DefaultGameStartAndFrameRate) {
  std::string pattern = (fs::temp_directory_path() / "kestrune-bench-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  ASSERT_TRUE(kestrune::make_default_game(dir / "games"));
  const std::string base = common::format(
      "SDL_AUDIO_DRIVER=dummy {}/kestrune --games {} --game {} --hash gl --store {} --size 1280x720 --shot {} ",
      KESTRUNE_BINARY_DIR, (dir / "games").string(), kestrune::kDefaultGameId, (dir / "kept").string(),
      (dir / "shot.png").string());

  // A first run of a few seconds keeps what the game learnt of the machine, as a player's second
  // start would find it; without it the game's first frames probe and draw nothing to shoot.
  ASSERT_NE(command_output(base + "--after 3 2>/dev/null").find("saved "), std::string::npos);
  // Each run also writes its steps' times (bin/step_times.h), read against this clock. The page's
  // first tick waits for the game's 30 ms timer only while the window is still being made; where
  // the window was ready first, the first frame is the game's loading screen and the shot finds
  // nothing drawn: such a run is counted and run again.
  std::vector<double> starts;
  std::map<std::string, std::vector<double>> steps;
  int unpictured = 0;
  while (starts.size() < 7) {
    const double began = monotonic_ms();
    const std::string out = command_output("KESTRUNE_STEP_TIMES=1 " + base + "--after 0 2>&1");
    const double took = monotonic_ms() - began;
    if (out.find("nothing drawn yet") != std::string::npos && ++unpictured < 7) continue;
    ASSERT_NE(out.find("saved "), std::string::npos) << out;
    starts.push_back(took);
    for (const auto& [name, at] : step_times(out)) steps[name].push_back(at - began);
  }
  ASSERT_TRUE(steps.contains("presented"));
  common::println("start to the first presented frame, shot and exit: {}", spread(starts));
  common::println("start to the first presented frame: {}", spread(steps["presented"]));
  if (unpictured > 0) common::println("runs whose first frame had no picture, run again: {}", unpictured);
  std::vector<std::pair<double, std::string>> order;
  for (auto& [name, times] : steps) order.emplace_back(median(times), name);
  std::ranges::sort(order);
  std::string line = "the steps' medians from the start:";
  for (const auto& [at, name] : order) line += common::format(" {} {:.0f}", name, at);
  common::println("{} ms", line);
  common::print("{}", command_output(base + "--after 10 2>/dev/null"));
  fs::remove_all(dir);
}

// Ten seconds of status lines (frames a second, the page's tick time, the tier) of a game made
// from the 2D template at 1280x720, and of the busy Mur2D fixture at the looks "full" and "light".
TEST(PlayerBenchmark, DISABLED_TwoDGamesFrameRate) {
  std::string pattern = (fs::temp_directory_path() / "kestrune-bench-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern, games = dir / "games";
  fs::create_directories(games);
  auto folder = maker::list_games(games);
  ASSERT_TRUE(folder) << folder.error();
  const text::NewPage page{"two-d", "Two Dee", val::JsonValue(val::JsonValue::Object{{"type", "platformer"}}),
                           val::JsonValue(val::JsonValue::Object{{"way", "side"}})};
  ASSERT_TRUE(maker::new_game(*folder, page.id, text::page_2d(page)));
  const auto play = [&](const fs::path& from, const char* game, const char* hash) {
    common::println("{}{}:", game, hash[0] ? common::format(" #{}", hash) : "");
    common::print("{}", command_output(common::format(
        "SDL_AUDIO_DRIVER=dummy {}/kestrune --games {} --game {} --hash '{}' --store {} --size 1280x720 --shot {} "
        "--after 10 2>/dev/null",
        KESTRUNE_BINARY_DIR, from.string(), game, hash, (dir / "kept").string(), (dir / "shot.png").string())));
  };
  play(games, "two-d", "");
  const fs::path fixtures = fs::path(KESTRUNE_SOURCE_DIR) / "tests/fixtures/mur2d_scenes";
  play(fixtures, "busy", "tier=full&pace=60");
  play(fixtures, "busy", "tier=light&pace=60");
  fs::remove_all(dir);
}

}  // namespace
