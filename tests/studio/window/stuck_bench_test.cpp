// A games folder whose marked blocks or own Mur3D get stuck in a step nothing can interrupt (a
// search through a huge string), as the studio opens it: the studio's window draws meanwhile
// (the frame it last presented, or its backdrop) and a close pressed while the folder opens ends
// the studio within moments on the clock. The benchmark (--gtest_also_run_disabled_tests) times
// the same cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bin/default_game.h"
#include "common/format.h"
#include "maker/text/blocks.h"
#include "studio_program.h"
#include "support/scoped_variable.h"
#include "support/step_times.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A step the engine's own check doesn't reach for seconds, and that takes no memory.
constexpr std::string_view kStuck = "var s = 'x'.repeat(2e7); for (;;) s.indexOf('y');";

// The text with kStuck put in as the first line of each named block.
std::string stuck_in(std::string page, const std::vector<std::string>& blocks) {
  for (const std::string& name : blocks) {
    const std::string marker = text::start_marker(name) + "\n";
    const size_t at = page.find(marker);
    if (at == std::string::npos) return "";
    page.insert(at + marker.size(), std::string(kStuck) + "\n");
  }
  return page;
}

struct StuckCase {
  const char* what;
  std::vector<std::string> blocks;  // the template's blocks made to get stuck
  std::string models;               // a models block to add, when not empty
  bool engine = false;              // the folder's own mur3d.js gets stuck in its load
};

const std::vector<StuckCase>& stuck_cases() {
  static const std::vector<StuckCase> cases{
      {"the profile, camera and scene blocks", {"profile", "camera", "scene"}, "", false},
      {"the folder's own mur3d.js in its load", {}, "", true},
      {"a models block that loops only in the bench", {},
       common::format("if (typeof KRBench !== 'undefined') {{ {} }}\nconst MODELS = {{}};", kStuck), false},
  };
  return cases;
}

// The 3D template's first game in a games folder of its own, stuck as the case says.
void write_stuck_folder(const TempFolder& temp, const StuckCase& one) {
  const fs::path games = temp.path() / "games";
  const auto id = kestrune::make_default_game(games);
  ASSERT_TRUE(id) << id.error();
  const fs::path page = games / *id / "index.html";
  std::string text = stuck_in(read_file_text(page), one.blocks);
  ASSERT_FALSE(text.empty());
  if (!one.models.empty()) {
    const Result<std::string> added = text::write_blocks(text, std::vector<text::PageChange>{{"models", one.models}});
    ASSERT_TRUE(added) << added.error();
    text = *added;
  }
  temp.write(page.lexically_relative(temp.path()), text);
  if (one.engine) {
    temp.write((games / "mur3d.js").lexically_relative(temp.path()),
               std::string(kStuck) + "\n" + read_file_text(games / "mur3d.js"));
  }
}

// What a studio opening the stuck folder did, on the monotonic clock of step_times.
struct StuckRun {
  double shown = 0;                     // the window was found mapped
  double ready = 0;                     // the studio said it had its GPU: it can draw from here
  double asked = 0;                     // its close was pressed
  std::optional<double> first_present;  // the first frame presented or shown again after that
  std::optional<double> first_frame;    // the studio's first frame of its own
  int shown_again = 0;                  // frames shown again before its first frame or the close
  std::optional<double> closed_in;      // seconds from the close to the program's end
  std::optional<int> exit;
  std::string output;                   // its standard output and error, for failures
};

// Starts the studio on the stuck folder and closes its window `close_after` after the studio said
// it had its GPU (none: once its first frame of its own is presented, or after two minutes).
StuckRun run_stuck(const StuckCase& one, std::optional<std::chrono::milliseconds> close_after) {
  const test_support::ScopedVariable steps("KESTRUNE_STEP_TIMES", "1");
  StuckRun run;
  TempFolder temp;
  write_stuck_folder(temp, one);
  const fs::path err = temp.path() / "err.txt";
  studio_window_test::StudioProgram program({"--studio", (temp.path() / "games").string(), "--u", "1"}, temp.path(),
                                            temp.path(), err);
  const unsigned long window = studio_window_test::find_window("^Kestrune");
  run.shown = monotonic_ms();
  if (window == 0) {
    run.output = program.all_lines() + read_file_text(err);
    return run;
  }
  // The window may be shown long before the GPU is ready on a busy machine.
  const bool said = program.wait_line_starting("Kestrune, the studio: ", 60s).has_value();
  run.ready = monotonic_ms();
  if (!said) {
    run.output = program.all_lines() + read_file_text(err);
    return run;
  }
  if (close_after) {
    std::this_thread::sleep_for(*close_after);
  } else {
    (void)program.wait_line_starting("Kestrune · ", 120s);
  }
  const auto asked = std::chrono::steady_clock::now();
  run.asked = monotonic_ms();
  studio_window_test::close_window(window);
  run.exit = program.wait_exit(60s);
  if (run.exit) run.closed_in = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
  run.output = program.all_lines() + read_file_text(err);
  for (const auto& [name, at] : step_times(read_file_text(err))) {
    if (at < run.shown) continue;
    if ((name == "shown-again" || name == "presented") && !run.first_present) run.first_present = at;
    if (name == "presented" && !run.first_frame) run.first_frame = at;
    if (name == "shown-again" && !run.first_frame && at < run.asked) ++run.shown_again;
  }
  return run;
}

TEST(StuckBench, TheWindowDrawsAndClosesWhileABlockOrTheBenchIsStuck) {
  for (const StuckCase& one : stuck_cases()) {
    SCOPED_TRACE(one.what);
    const StuckRun run = run_stuck(one, 2500ms);  // the folder is opening, stuck, by then
    // Presented meanwhile: the backdrop, or a frame shown again.
    EXPECT_TRUE(run.first_present && *run.first_present < run.ready + 2500)
        << "nothing presented in the 2.5 s after the studio had its GPU\n" << run.output;
    EXPECT_EQ(run.exit, 0) << run.output;
    // On the clock: the close is heard at once and the stuck step left two seconds later; a
    // generous bound for a loaded machine (unheard, the folder's opening takes 10 to 20 s more).
    EXPECT_LT(run.closed_in.value_or(60), 8) << run.output;
  }
}

// For each case, left alone: from the window shown to the studio's GPU, to its first present,
// and to its first frame of its own, with the frames shown again a second meanwhile; and with a
// close 2.5 s after the studio had its GPU, from the close to the program's end.
TEST(StuckBenchBenchmark, DISABLED_PresentsAndCloseWhileStuck) {
  for (const StuckCase& one : stuck_cases()) {
    const StuckRun alone = run_stuck(one, std::nullopt);
    const StuckRun closed = run_stuck(one, 2500ms);
    const auto after = [&](const std::optional<double>& at) {
      return at ? common::format("{:.2f} s", (*at - alone.shown) / 1000) : std::string("never");
    };
    const double waited = alone.first_frame && alone.first_present ? *alone.first_frame - *alone.first_present : 0;
    std::printf("%s:\n  left alone, from the window shown: the GPU %s, the first present %s, the first frame %s; "
                "%.1f frames shown again a second before it\n  closed 2.5 s after the GPU: gone %.2f s after the "
                "close (exit %d)\n",
                one.what, after(alone.ready).c_str(), after(alone.first_present).c_str(),
                after(alone.first_frame).c_str(), alone.shown_again / std::max(waited / 1000, 1e-3),
                closed.closed_in.value_or(-1), closed.exit.value_or(-1));
  }
}

}  // namespace
