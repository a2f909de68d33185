// What the user asked to be written, on a frozen disk (test_support::FrozenDisk): the player's
// recording (--hear) and shot (--shot), and the changes not saved that the studio keeps aside at a
// closing signal (into --store's folder). Each is written after the window has gone: the window
// goes within moments of the stop while the write waits in the kernel, and once the disk answers
// the file is written whole and said, and the program ends as the stop says. A second closing
// signal while the file waits ends the program without it, saying so, and leaves what was there.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bin/default_game.h"
#include "common/format.h"
#include "fir_drop.h"
#include "studio_program.h"
#include "support/frozen_disk.h"
#include "support/scoped_variable.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using studio_window_test::find_window;
using studio_window_test::StudioProgram;
using studio_window_test::wait_window_gone;
using Clock = std::chrono::steady_clock;

enum class Stop { signal, close_button, shot, second_signal };

struct TargetRow {
  const char* what;
  bool studio;
  Stop stop;
};

TEST(FrozenTargets, WhatTheUserAskedForIsWrittenWholeAfterTheWindowHasGone) {
  TempFolder caches;
  const test_support::ScopedVariable driver_cache("XDG_CACHE_HOME", caches.path().string());
  for (const TargetRow& row : {TargetRow{"the player's recording, SIGTERM", false, Stop::signal},
                               TargetRow{"the player's recording, the close button", false, Stop::close_button},
                               TargetRow{"the player's shot and recording at its end", false, Stop::shot},
                               TargetRow{"the player's recording, a second SIGTERM", false, Stop::second_signal},
                               TargetRow{"the studio's changes not saved, SIGTERM", true, Stop::signal},
                               TargetRow{"the studio's shot at its end", true, Stop::shot}}) {
    SCOPED_TRACE(row.what);
    TempFolder temp;
    std::optional<StudioProgram> program;  // goes after the thaw: until then it can't end
    test_support::FrozenDisk disk(temp.path() / "disk", temp.path() / "disk.img");
    if (!disk.ready()) GTEST_SKIP() << disk.why_not();
    const fs::path games = temp.path() / "games", home = temp.path() / "home", err = temp.path() / "err.txt";
    const fs::path heard = temp.path() / "disk/heard.wav", shot = temp.path() / "disk/shot.png";
    fs::create_directories(home);
    ASSERT_TRUE(kestrune::make_default_game(games));
    temp.write("disk/heard.wav", "old");
    const std::string game(kestrune::kDefaultGameId);
    std::vector<std::string> args =
        row.studio ? std::vector<std::string>{"--studio", games.string(), "--u", "2", "--screen", "scene", "--rects",
                                              "--store", (temp.path() / "disk/game.kept").string()}
                   : std::vector<std::string>{"--games", games.string(), "--game", game, "--size", "320x180", "--hear",
                                              heard.string()};
    // The shot comes a few seconds after the start, once the disk is frozen.
    if (row.stop == Stop::shot) args.insert(args.end(), {"--shot", shot.string(), "--after", row.studio ? "6" : "3"});
    program.emplace(args, home, temp.path(), err);
    unsigned long window = 0;
    if (row.studio && row.stop == Stop::shot) {
      window = find_window("^Kestrune");
    } else if (row.studio) {
      window = studio_window_test::drop_a_fir(*program, games, temp.path() / "mirror");
    } else {
      window = find_window(game);
      ASSERT_TRUE(program->wait_line_starting(game + " in Kestrune")) << program->all_lines() << read_file_text(err);
    }
    ASSERT_NE(window, 0u) << program->all_lines() << read_file_text(err);
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(disk.freeze()) << disk.why_not();

    // On the clock: the window goes within moments, the write waiting meanwhile; a generous bound
    // for a loaded machine.
    const Clock::time_point asked = Clock::now();
    if (row.stop == Stop::close_button) {
      studio_window_test::close_window(window);
    } else if (row.stop != Stop::shot) {
      ::kill(program->pid(), SIGTERM);
    }
    // The studio's window is hidden at its shot, and goes with its teardown.
    EXPECT_TRUE(wait_window_gone(window, 10s, row.studio && row.stop == Stop::shot))
        << program->all_lines() << read_file_text(err);
    if (row.stop != Stop::shot) {
      EXPECT_LT(Clock::now() - asked, 10s);
    }
    // The write waits on the disk, and the program for it, past the close's grace and the close
    // watch's own bound.
    EXPECT_FALSE(program->wait_exit(5s)) << program->all_lines() << read_file_text(err);
    if (row.stop == Stop::second_signal) {
      ::kill(program->pid(), SIGTERM);
      EXPECT_FALSE(program->wait_exit(1s)) << program->all_lines() << read_file_text(err);
    }
    disk.thaw();
    const bool by_signal = row.stop == Stop::signal || row.stop == Stop::second_signal;
    EXPECT_EQ(program->wait_exit(20s), by_signal ? 128 + SIGTERM : 0) << program->all_lines() << read_file_text(err);
    const std::string said = read_file_text(err);
    if (row.studio && row.stop == Stop::shot) {
      // Nothing was kept aside: a shot is no signal.
      EXPECT_FALSE(fs::exists(temp.path() / "disk/unsaved"));
    } else if (row.studio) {
      EXPECT_TRUE(said.contains(common::format("kestrune: the changes not saved to {} (scene) are kept in {}/disk/unsaved/",
                                               game, temp.path().string())))
          << said;
      std::error_code error;
      std::vector<fs::path> copies;
      for (const auto& entry : fs::directory_iterator(temp.path() / "disk/unsaved", error)) copies.push_back(entry.path());
      ASSERT_EQ(copies.size(), 1u);
      EXPECT_EQ(copies[0].extension(), ".html");
      EXPECT_EQ(read_file_text(copies[0]).size(), fs::file_size(copies[0]));
      EXPECT_FALSE(read_file_text(copies[0]).empty());
    } else if (row.stop == Stop::second_signal) {
      EXPECT_TRUE(said.contains(common::format("kestrune: {}: not written: the program was ended by a second signal",
                                               heard.string())))
          << said;
      EXPECT_EQ(read_file_text(heard), "old");
    } else {
      EXPECT_TRUE(program->all_lines().contains(common::format("heard {} (", heard.string()))) << program->all_lines();
      EXPECT_TRUE(read_file_text(heard).starts_with("RIFF"));
    }
    if (row.stop == Stop::shot) {
      EXPECT_TRUE(program->all_lines().contains(common::format("saved {} (", shot.string()))) << program->all_lines();
      EXPECT_TRUE(read_file_text(shot).starts_with("\x89PNG"));
    }
    // Nothing was left beside them.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(temp.path() / "disk", error)) {
      const std::string name = entry.path().filename().string();
      EXPECT_FALSE(name.starts_with(".kestrune-")) << name;
    }
  }
}

}  // namespace
