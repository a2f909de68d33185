// The studio and the player with their home on a frozen disk (test_support::FrozenDisk): what they
// write there (the GPU layer's cache, the studio's recent list) waits in the kernel until the
// thaw, and no close may wait on it. The window goes within moments of the close button or
// SIGTERM; the process itself ends once the disk answers, leaving each file it was writing whole
// or as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bin/default_game.h"
#include "common/format.h"
#include "studio_program.h"
#include "support/frozen_disk.h"
#include "support/scoped_variable.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using studio_window_test::close_and_time;
using studio_window_test::ClosingRow;
using studio_window_test::find_window;
using studio_window_test::StudioProgram;
using studio_window_test::waits_in_kernel;

TEST(FrozenHome, AWindowClosesWhileItsWritesWaitOnTheDisk) {
  // The driver's own shader cache goes elsewhere: it is the system's, not the program's.
  TempFolder caches;
  const test_support::ScopedVariable driver_cache("XDG_CACHE_HOME", caches.path().string());
  for (const ClosingRow& row : {ClosingRow{"the studio's close button", true, false},
                                ClosingRow{"SIGTERM to the studio", true, true},
                                ClosingRow{"the player's close button", false, false}}) {
    SCOPED_TRACE(row.what);
    TempFolder temp;
    // The program goes after the thaw: until then it can't end.
    std::optional<StudioProgram> program;
    test_support::FrozenDisk disk(temp.path() / "home", temp.path() / "disk.img");
    if (!disk.ready()) GTEST_SKIP() << disk.why_not();
    ASSERT_TRUE(kestrune::make_default_game(temp.path() / "games"));
    const fs::path err = temp.path() / "err.txt";
    ASSERT_TRUE(disk.freeze()) << disk.why_not();
    const std::string games = (temp.path() / "games").string();
    const std::string game(kestrune::kDefaultGameId);
    program.emplace(row.studio ? std::vector<std::string>{"--studio", games, "--u", "1"}
                               : std::vector<std::string>{"--games", games, "--game", game, "--size", "320x180", "--mute"},
                    temp.path() / "home", temp.path(), err);
    const unsigned long window = find_window(row.studio ? "^Kestrune" : game);
    ASSERT_NE(window, 0u) << program->all_lines() << read_file_text(err);
    ASSERT_TRUE(waits_in_kernel(program->pid(), 30s)) << program->all_lines() << read_file_text(err);

    // On the clock: the studio's writes are waited for two seconds at most; a generous bound for
    // a loaded machine.
    const auto gone = close_and_time(row, program->pid(), window);
    EXPECT_LT(gone.value_or(1h), 10s) << program->all_lines() << read_file_text(err);
    disk.thaw();
    EXPECT_EQ(program->wait_exit(20s), row.signal ? 128 + SIGTERM : 0) << program->all_lines() << read_file_text(err);
    // Written whole after the thaw, or not at all.
    const fs::path recent = temp.path() / "home/Kestrune/recent.json";
    if (fs::exists(recent)) {
      EXPECT_EQ(read_file_text(recent), common::format("[\"{}\"]", games));
    }
  }
}

}  // namespace
