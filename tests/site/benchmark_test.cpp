// Benchmarks of the site road and the exports, run as the program (disabled: run them with
// --gtest_also_run_disabled_tests --gtest_filter='*SiteBenchmark*'). Each prints its figures.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bin/default_game.h"
#include "common/format.h"
#include "support/local_site.h"
#include "support/temp_folder.h"

// Handed to the started program, so variables set with setenv in a test reach it.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// The two sizes differ in unit: peak_mb counts 1024 kB to the MB, read_mb a million bytes.
struct Measured {
  // Stays -1 when the program couldn't be started, and is -1 too when a signal ended it.
  int code = -1;
  double peak_mb = 0;  // the largest resident size the program reached
  double seconds = 0;
  double read_mb = 0;  // what it read through read calls (mapped files aside)
};

// Runs the program with the arguments, its standard streams to /dev/null.
Measured run_program(const std::vector<std::string>& arguments) {
  std::vector<std::string> words = {KESTRUNE_BINARY_DIR "/kestrune"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  // These pointers lead into the strings of words, so words must not change until the program is
  // started. The null pointer marks the end of the list.
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  Measured measured;
  if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    // Its peak resident size, read while it runs: the size the system keeps for a child also
    // counts the memory of the process that started it, up to the moment it was replaced.
    siginfo_t ended{};
    // Each round reads the peak first and then asks whether the program has ended.
    while (true) {
      const std::string status_text = read_file_text(common::format("/proc/{}/status", pid));
      // The line reads like "VmHWM: 51200 kB": six characters on, strtod skips the blanks and
      // stops at the unit, and 51200 / 1024 gives 50. An ended program has no such line any more,
      // so the last value read is kept.
      if (const std::size_t at = status_text.find("VmHWM:"); at != std::string::npos) {
        measured.peak_mb = std::max(measured.peak_mb, std::strtod(status_text.c_str() + at + 6, nullptr) / 1024);
      }
      // waitid also returns 0 while the program is still running, and a cleared si_pid is how that
      // is told from an end.
      ended = {};
      // WNOWAIT leaves the ended program unreaped, which keeps its /proc entry for the read below
      // and its exit code for waitpid.
      if (::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOWAIT | WNOHANG) == 0 && ended.si_pid == pid) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Ended, and not yet reaped: its count of bytes read is still there.
    std::ifstream io(common::format("/proc/{}/io", pid));
    std::string name;
    std::uint64_t value = 0;
    // The file is made of lines with a name and a number, so each round takes one line.
    while (io >> name >> value) {
      if (name == "rchar:") measured.read_mb = static_cast<double>(value) / 1e6;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    measured.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  measured.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return measured;
}

// Makes a file of the given size in a folder made as needed; its bytes are one repeated letter, so
// a picture is one by name only.
void write_bytes(const fs::path& path, std::size_t size) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << std::string(size, 'p');
}

TEST(SiteBenchmark, DISABLED_CheckOfA50MBGameNeverReadsTheVideo) {
  TempFolder work;
  work.write("games/big/index.html", "<title>Big</title>");
  for (int i = 0; i < 24; ++i) write_bytes(work.path() / common::format("games/big/art/p{:02}.png", i), 1'250'000);
  write_bytes(work.path() / "games/big/film.mp4", 20'000'000);
  // The peak of a run that does next to nothing is taken off below, leaving what the check itself
  // adds.
  const Measured help = run_program({"--help"});
  const Measured check = run_program({"--check-game", "--from", (work.path() / "games").string(), "--id", "big"});
  common::println("--help peaks at {:.1f} MB; --check-game of 24 pictures of 1.25 MB and a 20 MB video at {:.1f} MB "
               "({:.1f} MB more), exit {}",
               help.peak_mb, check.peak_mb, check.peak_mb - help.peak_mb, check.code);
  EXPECT_EQ(check.code, 1);  // more than one ask holds
  // Room for the 30 MB of pictures and 16 more. Holding the 20 MB video as well would come to 50,
  // over the limit of 46.
  EXPECT_LE(check.peak_mb - help.peak_mb, 30 + 16);

  common::println("--check-game read {:.1f} MB (the pictures are 30 MB, the video 20 MB)", check.read_mb);
  // Lies between the pictures alone, 30 MB, and the pictures with the video, 50 MB.
  EXPECT_LT(check.read_mb, 40);
}

TEST(SiteBenchmark, DISABLED_AnAskOfAnAlmost8MBPackStaysSmall) {
  TempFolder work, server_folder;
  const auto site = test_support::LocalSite::start(server_folder.path());
  ASSERT_NE(site, nullptr);
  // The one answer the local site has ready for the ask.
  site->queue(R"([{"body": "{\"ok\": true}"}])");
  work.write("games/full/index.html", "<title>Full</title>");
  // Six files of 1.25 MB make 7.5 MB, just under the 8 of the test's name.
  for (int i = 0; i < 6; ++i) write_bytes(work.path() / common::format("games/full/art/p{}.png", i), 1'250'000);
  work.write("key", "hmg_bench");
  ::setenv("HARROWMERE_SITE", site->address().c_str(), 1);
  ::setenv("CURL_CA_BUNDLE", site->certificate().c_str(), 1);
  ::setenv("HARROWMERE_GAMES_KEY_FILE", (work.path() / "key").c_str(), 1);
  // Run after the variables are set, so both runs have the same environment.
  const Measured help = run_program({"--help"});
  const Measured check = run_program({"--check-game", "--from", (work.path() / "games").string(), "--id", "full"});
  common::println("--help peaks at {:.1f} MB; an ask of a 7.5 MB pack at {:.1f} MB ({:.1f} MB more), exit {}, {:.2f} s",
               help.peak_mb, check.peak_mb, check.peak_mb - help.peak_mb, check.code, check.seconds);
  EXPECT_EQ(check.code, 0);
  // The pack held once, and the same 16 MB of room as above.
  EXPECT_LE(check.peak_mb - help.peak_mb, 7.5 + 16);
}

TEST(SiteBenchmark, DISABLED_ExportsOfTheDefaultGameTakeUnderASecond) {
  TempFolder work;
  ASSERT_TRUE(kestrune::make_default_game(work.path() / "games"));
  for (const char* kind : {"app", "web"}) {
    // Every round has to keep the limit, not their average, so a slow first run fails too. All of
    // them write to the same folder, so later exports must also succeed where earlier ones have
    // been.
    for (int round = 0; round < 3; ++round) {
      const Measured made = run_program({"--export", kind, "--from", (work.path() / "games").string(), "--id",
                                         std::string(kestrune::kDefaultGameId), "--to", (work.path() / "out").string()});
      common::println("--export {} of the default game: {:.3f} s, exit {}", kind, made.seconds, made.code);
      EXPECT_EQ(made.code, 0);
      EXPECT_LT(made.seconds, 1.0);
    }
  }
}

}  // namespace
