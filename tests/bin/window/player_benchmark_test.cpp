// Figures, not a check: run with --gtest_also_run_disabled_tests under xvfb-run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <format>
#include <print>
#include <string>
#include <vector>

#include "bin/default_game.h"

namespace {

namespace fs = std::filesystem;

std::string run(const std::string& command) {
  std::string text;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    std::array<char, 4096> buffer{};
    while (const size_t got = std::fread(buffer.data(), 1, buffer.size(), pipe)) text.append(buffer.data(), got);
    ::pclose(pipe);
  }
  return text;
}

// The default game at 1280x720 on WebGL: the time from the program's start until its first frame
// was presented and shot (--after 0: the run ends there; read-back, PNG and ending included), and
// then ten seconds of its status lines (frames a second and the page's tick time).
TEST(PlayerBenchmark, DISABLED_DefaultGameStartAndFrameRate) {
  std::string pattern = (fs::temp_directory_path() / "kestrune-bench-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  ASSERT_TRUE(kestrune::make_default_game(dir / "games"));
  const std::string base = std::format(
      "SDL_AUDIO_DRIVER=dummy {}/kestrune --games {} --game {} --hash gl --store {} --size 1280x720 --shot {} ",
      KESTRUNE_BINARY_DIR, (dir / "games").string(), kestrune::kDefaultGameId, (dir / "kept").string(),
      (dir / "shot.png").string());

  // A first run of a few seconds keeps what the game learnt of the machine, as a player's second
  // start would find it; without it the game's first frames probe and draw nothing to shoot.
  ASSERT_NE(run(base + "--after 3 2>/dev/null").find("saved "), std::string::npos);
  std::vector<double> starts;
  for (int i = 0; i < 5; ++i) {
    const auto began = std::chrono::steady_clock::now();
    const std::string out = run(base + "--after 0 2>/dev/null");
    ASSERT_NE(out.find("saved "), std::string::npos) << out;
    starts.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
  }
  std::ranges::sort(starts);
  std::println("start to the first presented frame, shot and exit: median {:.0f} ms (of {:.0f} to {:.0f})",
               starts[starts.size() / 2], starts.front(), starts.back());
  std::print("{}", run(base + "--after 10 2>/dev/null"));
  fs::remove_all(dir);
}

}  // namespace
