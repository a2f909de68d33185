// The studio program ended while the games site checks a game, by a closing signal or by the
// window's close: the check's curl (a stand-in on PATH that waits for ever) ends with it, and the
// request's body, a copy of the whole pack, doesn't stay in the temporary folder.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <list>
#include <string>
#include <thread>

#include "bin/default_game.h"
#include "common/format.h"
#include "studio/driver.h"
#include "studio/games_folder.h"
#include "studio_program.h"
#include "support/scoped_variable.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using studio_window_test::click_at;
using studio_window_test::close_window;
using studio_window_test::find_window;
using studio_window_test::StudioProgram;

// Whether the process runs (an ended one that no one has reaped yet doesn't).
bool running(pid_t pid) {
  const std::string stat = read_file_text(common::format("/proc/{}/stat", pid));
  const std::size_t name_end = stat.rfind(')');
  return name_end != std::string::npos && stat.size() > name_end + 2 && stat[name_end + 2] != 'Z';
}

TEST(StudioEndingDuringACheck, LeavesNoPackAndNoCurl) {
  TempFolder temp;
  ASSERT_TRUE(kestrune::make_default_game(temp.path() / "games"));
  temp.write("bin/curl", "#!/bin/sh\necho $$ > \"$HOME/curl.pid\"\nexec sleep 120\n");
  fs::permissions(temp.path() / "bin/curl", fs::perms::owner_all);
  temp.write("key", "hmg_studio_key\n");
  fs::create_directories(temp.path() / "tmp");
  std::list<test_support::ScopedVariable> variables;
  variables.emplace_back("PATH", (temp.path() / "bin").string() + ":" + std::getenv("PATH"));
  variables.emplace_back("TMPDIR", (temp.path() / "tmp").string());
  variables.emplace_back("HARROWMERE_SITE", "https://127.0.0.1:9");
  variables.emplace_back("HARROWMERE_GAMES_KEY_FILE", (temp.path() / "key").string());

  for (const std::string way : {"signal", "close"}) {
    SCOPED_TRACE(way);
    const fs::path home = temp.path() / way, err = home / "err.txt";
    fs::create_directories(home);
    StudioProgram program({"--studio", (temp.path() / "games").string(), "--screen", "setup", "--u", "1", "--rects"}, home, home,
                          err);
    const std::optional<std::string> placed = program.wait_line_starting("  window at ");
    ASSERT_TRUE(placed) << program.all_lines() << read_file_text(err);
    float wx = 0, wy = 0;
    unsigned width = 0, height = 0;
    ASSERT_EQ(std::sscanf(placed->c_str(), "  window at %f,%f (%u×%u", &wx, &wy, &width, &height), 4) << *placed;

    // The same studio in-process, arranged at the window's size, says where the check button is.
    studio::Studio mirror = studio_test::make_studio(home / "mirror");
    ASSERT_TRUE(mirror.open_games_folder(temp.path() / "games"));
    mirror.screen = studio::StudioScreen::setup;
    studio_test::Driver driver(mirror, 1, static_cast<float>(width), static_cast<float>(height));
    driver.frame();
    driver.frame();
    const std::optional<ui::Rect> check = driver.rect("setup.hm-check");
    ASSERT_TRUE(check);

    const unsigned long window = find_window("^Kestrune");
    ASSERT_NE(window, 0u);
    click_at(window, check->x + check->width / 2, check->y + check->height / 2);
    pid_t curl = 0;
    for (int tries = 0; tries < 300 && curl == 0; ++tries) {
      std::this_thread::sleep_for(100ms);
      curl = static_cast<pid_t>(std::atoi(read_file_text(home / "curl.pid").c_str()));
    }
    ASSERT_GT(curl, 0) << common::format("clicked {},{}\n", check->x + check->width / 2, check->y + check->height / 2)
                       << program.all_lines() << read_file_text(err);
    EXPECT_FALSE(fs::is_empty(temp.path() / "tmp"));  // the body, for curl to read

    if (way == "signal") {
      ::kill(program.pid(), SIGTERM);
    } else {
      close_window(window);
    }
    EXPECT_EQ(program.wait_exit(), way == "signal" ? 128 + SIGTERM : 0) << read_file_text(err);
    EXPECT_TRUE(fs::is_empty(temp.path() / "tmp"));
    bool ended = false;
    for (int tries = 0; tries < 100 && !ended; ++tries) {
      ended = !running(curl);
      if (!ended) std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(ended);
    if (!ended) ::kill(curl, SIGKILL);
    for (const auto& left : fs::directory_iterator(temp.path() / "tmp")) fs::remove(left.path());
  }
}

}  // namespace
