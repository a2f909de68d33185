// A page whose kept store waits in the kernel (a slow or frozen file system, which
// KESTRUNE_TEST_STORE_WAIT stands in for: every write of the store sleeps, using no processor
// time, and the page's farewell waits for its values to be written, so no script limit ever runs
// out) holds neither window: the player's close button, the studio's Ctrl+. and its close button
// end the game within moments on the clock, while the game plays and while it opens. The values
// are written whole all the same, and the program ends once they are.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "common/format.h"
#include "maker/games.h"
#include "studio_program.h"
#include "support/held_fifo.h"
#include "support/scoped_variable.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using studio_window_test::close_window;
using studio_window_test::find_window;
using studio_window_test::output_of;
using studio_window_test::StudioProgram;
using studio_window_test::close_and_time;
using studio_window_test::ClosingRow;
using studio_window_test::wait_window_gone;
using studio_window_test::waits_in_kernel;

// The box game, keeping a value as it opens (written by its first tick, where the opening waits)
// or at its third frame (where a playing game waits).
void write_waiting_game(const TempFolder& temp, bool while_opening) {
  const std::string box = read_file_text(fs::path(KESTRUNE_SOURCE_DIR) / "tests/bin/games/box/index.html");
  ASSERT_FALSE(box.empty());
  const std::string keeps = while_opening
                                ? "localStorage.setItem('kept', 'yes');"
                                : "var n = 0; requestAnimationFrame(function f() {"
                                  " if (++n === 3) localStorage.setItem('kept', 'yes'); requestAnimationFrame(f); });";
  temp.write("games/waits/index.html", box + "<script>" + keeps + "</script>");
  ASSERT_TRUE(maker::write_engines(temp.path() / "games"));
}

struct Case {
  const char* what;
  bool studio;
  bool while_opening;
};

TEST(WaitingPage, AUsersStopEndsAGameWaitingInTheKernel) {
  // Longer than any bound of the close, short enough to wait for.
  const test_support::ScopedVariable frozen("KESTRUNE_TEST_STORE_WAIT", "20");
  const Case cases[] = {
      {"the player closed while its game plays", false, false},
      {"the player closed while its game opens", false, true},
      {"the studio's Ctrl+. while its game plays, then its close", true, false},
      {"the studio closed while its game opens", true, true},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.what);
    TempFolder temp;
    write_waiting_game(temp, one.while_opening);
    const fs::path err = temp.path() / "err.txt", games = temp.path() / "games";
    const std::vector<std::string> args =
        one.studio ? std::vector<std::string>{"--studio", games.string(), "--u", "1"}
                   : std::vector<std::string>{"--games", games.string(), "--game", "waits", "--size", "320x180", "--mute"};
    StudioProgram program(args, temp.path(), temp.path(), err);
    const unsigned long window = find_window(one.studio ? "^Kestrune" : "waits");
    ASSERT_NE(window, 0u) << program.all_lines() << read_file_text(err);
    if (one.studio) {
      // Play, as Ctrl+P does.
      ASSERT_TRUE(program.wait_line_starting("Kestrune · Box")) << program.all_lines() << read_file_text(err);
      output_of(common::format("timeout 30 xdotool mousemove --window {} 200 200 sleep 0.3 key ctrl+p", window));
      if (!one.while_opening) {
        ASSERT_TRUE(program.wait_line("Box · Kestrune")) << program.all_lines() << read_file_text(err);
      }
    } else if (!one.while_opening) {
      // The player's start line comes once the page has opened; its third frame is moments later.
      ASSERT_TRUE(program.wait_line_starting("waits in Kestrune")) << program.all_lines() << read_file_text(err);
    }
    std::this_thread::sleep_for(1500ms);  // the page is waiting by now

    const Clock::time_point asked = Clock::now();
    if (one.studio && !one.while_opening) {
      output_of(common::format("timeout 30 xdotool mousemove --window {} 200 200 sleep 0.1 key ctrl+period", window));
      // Back to the maker while the page still waits; the studio goes on.
      EXPECT_TRUE(program.wait_line_starting("Kestrune · Box · ", 10s)) << program.all_lines() << read_file_text(err);
    }
    close_window(window);
    // On the clock: the close is heard at once and a call that doesn't let go is left two seconds
    // later; a generous bound for a loaded machine (without the close heard, the window waits for
    // the write's twenty seconds).
    EXPECT_TRUE(wait_window_gone(window, 15s)) << program.all_lines() << read_file_text(err);
    EXPECT_LT(Clock::now() - asked, 15s);
    // The program ends once the value is written.
    EXPECT_EQ(program.wait_exit(60s), 0) << program.all_lines() << read_file_text(err);
    EXPECT_GE(Clock::now() - asked, 10s) << "ended before the store's write could have";
    std::string kept;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(temp.path(), error))
      if (entry.path().extension() == ".kept") kept += read_file_text(entry.path());
    EXPECT_TRUE(kept.contains("yes")) << "the stores hold: " << kept;
    EXPECT_FALSE(read_file_text(err).contains("The game stopped")) << read_file_text(err);
  }
}

// A page's thread that sits in the kernel, where not even the process's exit ends it (its third
// frame opens a FIFO whose pipe the kernel holds locked, test_support::HeldFifo), holds no window
// on the screen past the close: the program's display connection lasts as long as that thread,
// so the window goes before the process ends. The process itself ends once the thread comes out.
TEST(WaitingPage, AClosedWindowGoesWhileItsPageSitsInTheKernel) {
  for (const ClosingRow& row : {ClosingRow{"the player's close button", false, false},
                                ClosingRow{"SIGTERM to the player", false, true},
                                ClosingRow{"the studio's close button while its game plays", true, false}}) {
    SCOPED_TRACE(row.what);
    TempFolder temp;
    const std::string box = read_file_text(fs::path(KESTRUNE_SOURCE_DIR) / "tests/bin/games/box/index.html");
    temp.write("games/held/index.html",
               box + "<script>var n = 0; requestAnimationFrame(function f() {"
                     " if (++n === 3) fetch('still.txt'); requestAnimationFrame(f); });</script>");
    ASSERT_TRUE(maker::write_engines(temp.path() / "games"));
    const fs::path err = temp.path() / "err.txt", games = temp.path() / "games";
    // The program goes after the pipe is let go: until then it can't end.
    std::optional<StudioProgram> program;
    test_support::HeldFifo held(games / "held/still.txt");
    ASSERT_TRUE(held.held()) << held.why_not();
    program.emplace(row.studio ? std::vector<std::string>{"--studio", games.string(), "--u", "1"}
                               : std::vector<std::string>{"--games", games.string(), "--game", "held", "--size",
                                                          "320x180", "--mute"},
                    temp.path(), temp.path(), err);
    const unsigned long window = find_window(row.studio ? "^Kestrune" : "held");
    ASSERT_NE(window, 0u) << program->all_lines() << read_file_text(err);
    if (row.studio) {
      ASSERT_TRUE(program->wait_line_starting("Kestrune · Box")) << program->all_lines() << read_file_text(err);
      output_of(common::format("timeout 30 xdotool mousemove --window {} 200 200 sleep 0.3 key ctrl+p", window));
      ASSERT_TRUE(program->wait_line("Box · Kestrune")) << program->all_lines() << read_file_text(err);
    }
    ASSERT_TRUE(waits_in_kernel(program->pid(), 30s)) << program->all_lines() << read_file_text(err);

    // On the clock: the call is left behind two seconds after the close, and the window goes
    // with it; a generous bound for a loaded machine.
    const auto gone = close_and_time(row, program->pid(), window);
    EXPECT_LT(gone.value_or(1h), 10s) << program->all_lines() << read_file_text(err);
    held.release();
    EXPECT_EQ(program->wait_exit(20s), row.signal ? 128 + SIGTERM : 0) << program->all_lines() << read_file_text(err);
  }
}

}  // namespace
