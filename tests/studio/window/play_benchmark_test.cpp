// Benchmark (not run by the tests): the box fixture played for 10 s at 1280 × 720 by the player
// and on the studio's play screen; each program's CPU a frame and its frames a second.
//   tools/in-root xvfb-run -a -s "-screen 0 1423x900x24" build/tests/studio/window/test_studio_window
//   --gtest_also_run_disabled_tests --gtest_filter='*PlayBenchmark*'
// (On a 1423 × 900 screen the studio's window is 1280 × 720.)
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

#include "common/format.h"
#include "maker/games.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

struct Played {
  std::string out;
  double cpu_ms = 0;
};

// Runs the program to its end; what it printed and the CPU it used.
Played run(const std::string& command) {
  Played played;
  rusage before{}, after{};
  ::getrusage(RUSAGE_CHILDREN, &before);
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return played;
  char buffer[4096];
  while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) played.out.append(buffer, got);
  ::pclose(pipe);
  ::getrusage(RUSAGE_CHILDREN, &after);
  const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
  played.cpu_ms = ms(after.ru_utime) + ms(after.ru_stime) - ms(before.ru_utime) - ms(before.ru_stime);
  return played;
}

TEST(PlayBenchmark, DISABLED_TheBoxByThePlayerAndOnTheStudiosPlayScreen) {
  TempFolder temp;
  const fs::path games = temp.path() / "games";
  fs::create_directories(games / "box");
  fs::copy_file(fs::path(KESTRUNE_FIXTURES) / "studio/play/box/index.html", games / "box/index.html");
  ASSERT_TRUE(maker::write_engines(games));
  const std::string program = common::format("SDL_AUDIO_DRIVER=dummy HOME={} {}/kestrune", temp.path().string(),
                                          KESTRUNE_BINARY_DIR);

  // The player: its status lines give the frames of each second.
  const Played player = run(common::format("{} --games {} --game box --size 1280x720 --shot {} --after 10 2>/dev/null",
                                        program, games.string(), (temp.path() / "p.png").string()));
  double frames = 0;
  int seconds = 0;
  std::string each;
  const std::regex status(R"( · Kestrune · (\d+) fps)");
  for (auto it = std::sregex_iterator(player.out.begin(), player.out.end(), status); it != std::sregex_iterator(); ++it) {
    frames += std::stod((*it)[1]);
    ++seconds;
    each += common::format(" {}", (*it)[1].str());
  }
  ASSERT_GT(seconds, 1) << player.out;
  // The first second holds the start, so the rate is of the seconds after it.
  const double first = std::stod(each.substr(1, each.find(' ', 1)));
  common::println("player: {:.1f} fps after its first second (each second:{}), {:.3f} ms of CPU a frame (start included)",
               (frames - first) / (seconds - 1), each, player.cpu_ms / frames);

  // The studio: the shot's line gives the frames of the last second.
  const Played studio = run(common::format("{} --studio {} --store {} --screen play --shot {} --after 10 2>/dev/null",
                                        program, games.string(), (temp.path() / "k.kept").string(),
                                        (temp.path() / "s.png").string()));
  std::smatch found;
  ASSERT_TRUE(std::regex_search(studio.out, found, std::regex(R"(the game at (\d+) frames a second)"))) << studio.out;
  const double fps = std::stod(found[1]);
  common::println("studio: {} fps, about {:.3f} ms of CPU a frame (start included, 10 s at that rate)", fps,
               studio.cpu_ms / (fps * 10));
  common::print("{}", studio.out);
}

}  // namespace
