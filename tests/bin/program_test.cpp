/*
 * Runs the built program through a shell and compares its exit code and printed text with the
 * expected ones, and calls `usage` and `main` directly where no process is needed. Each test hands
 * its arguments to `run_program`, which returns both results in a `Ran`. The tests share no state,
 * so they can run in any order. Those that would open a window run with the display variables
 * unset, so they end at the event loop's error.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "bin/kestrune.h"

namespace {

constexpr std::string_view kUsage =
    "kestrune                     the studio (--studio <games folder> to open one at once; --u 3: bigger letters)\n"
    "kestrune [--tumble <checkout>] [--game kova] [--hash <after #>] [--rung mur3d|upper] [--size 1280x720] "
    "[--backend metal|vulkan|dx12|any]\n"
    "                             a game played in a window\n"
    "kestrune --shake             the controllers found, each that can be shaken, motor by motor\n";

struct Ran {
  // Stays -1 when the pipe can't be opened or a signal ends the program, so it matches neither the
  // 0 nor the 1 the tests expect.
  int code = -1;
  std::string out;
};

// Runs the built program with the arguments (no shell words in them), standard error joined to
// standard output; `environment` stands before the program (an env command).
Ran run_program(const std::string& arguments, const std::string& environment = "") {
  Ran ran;
  // `environment` is joined on as it stands, so it must end with a blank. `popen` reads standard
  // output only, hence the `2>&1`.
  const std::string command = environment + KESTRUNE_BINARY_DIR "/kestrune " + arguments + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return ran;
  std::array<char, 4096> buffer{};
  while (const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), pipe)) ran.out.append(buffer.data(), got);
  // Comes after the read loop has met the end of the output: `pclose` waits for the program, which
  // could otherwise block on a full pipe.
  const int status = ::pclose(pipe);
  ran.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return ran;
}

TEST(Program, HelpPrintsTheUsageExactlyAndSucceeds) {
  EXPECT_EQ(kestrune::usage(), kUsage);
  // In the last two lines help wins over a word that is refused on its own, wherever that word's
  // fault lies.
  for (const char* help : {"-h", "--help", "--help --frob", "-h --size bad"}) {
    const Ran ran = run_program(help);
    EXPECT_EQ(ran.code, 0) << help;
    EXPECT_EQ(ran.out, kUsage) << help;
  }
}

TEST(Program, ErrorsArePrintedOnceAfterTheProgramsNameWithExitCode1) {
  const std::pair<const char*, const char*> cases[] = {
      {"--game", "kestrune: --game wants a value\n"},
      {"--size 800X600", "kestrune: --size wants WxH\n"},
      {"--studio g --mute", "kestrune: what is --studio? (--help)\n"},
      {"--at", "kestrune: --at wants seconds\n"},
  };
  // The whole output is compared, so a message printed twice or followed by the usage fails too.
  for (const auto& [arguments, want] : cases) {
    const Ran ran = run_program(arguments);
    EXPECT_EQ(ran.code, 1) << arguments;
    EXPECT_EQ(ran.out, want) << arguments;
  }
}

// Where the checkout's games folder isn't there, the line says how to name one, and where
// tools/run makes its first game, before any window opens.
TEST(Program, APlayerWithoutTheCheckoutsGamesSaysHowToNameAGamesFolder) {
  // A HOME that doesn't exist makes the default folder's path the same on every machine.
  const Ran ran = run_program("--game first-game --mute", "env HOME=/kestrune-no-home ");
  EXPECT_EQ(ran.code, 1);
  EXPECT_EQ(ran.out,
            "kestrune: there is no games folder /kestrune-no-home/Remote-Projects/tumble-n1/deploy/tumble-box/games: "
            "name one with --games <folder> (tools/run makes its first game in /kestrune-no-home/Kestrune/games)\n");
}

TEST(Program, ShakeReportsNoControllersAndSucceeds) {
  const Ran ran = run_program("--shake");
  EXPECT_EQ(ran.code, 0) << ran.out;
  EXPECT_NE(ran.out.find("no controller found\n"), std::string::npos) << ran.out;
}

TEST(Program, MainGivesTheExitCode) {
  EXPECT_EQ(kestrune::main(std::vector<std::string>{"--help"}), 0);
  EXPECT_EQ(kestrune::main(std::vector<std::string>{"--frob"}), 1);
}

TEST(Program, ThePlayerAndTheStudioWithoutADisplayEndWithTheEventLoopsError) {
  // The empty line and `--u 3` are the studio's, the first line is the player's.
  for (const char* arguments : {"--games . --game kova --mute", "", "--u 3", "--shot s.png --after 0 --rects"}) {
    const Ran ran = run_program(arguments, "env -u DISPLAY -u WAYLAND_DISPLAY ");
    EXPECT_EQ(ran.code, 1) << ran.out;
    EXPECT_NE(ran.out.find("kestrune: no event loop: "), std::string::npos) << ran.out;
    EXPECT_EQ(ran.out.find("in Kestrune:"), std::string::npos) << ran.out;
    EXPECT_EQ(ran.out.find("the studio:"), std::string::npos) << ran.out;
  }
}

}  // namespace
