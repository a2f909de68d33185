// A games folder whose marked blocks or own Mur3D get stuck in a step nothing can interrupt (a
// search through a huge string), as the studio opens it: the studio's window draws meanwhile
// (the frame it last presented, or its backdrop) and a close pressed while the folder opens ends
// the studio within moments on the clock. The benchmark (--gtest_also_run_disabled_tests) times
// the same cases, one studio at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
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
  static const std::vector<StuckCase> kCases{
      {"the profile, camera and scene blocks", {"profile", "camera", "scene"}, "", false},
      {"the folder's own mur3d.js in its load", {}, "", true},
      {"a models block that loops only in the bench", {},
       common::format("if (typeof KRBench !== 'undefined') {{ {} }}\nconst MODELS = {{}};", kStuck), false},
  };
  return kCases;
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
  double ready = 0;                     // the studio said it had its GPU: it can draw from here
  double asked = 0;                     // its close was pressed
  std::optional<double> first_present;  // the first frame presented or shown again
  std::optional<double> first_frame;    // the studio's first frame of its own
  int shown_again = 0;                  // frames shown again before its first frame or the close
  std::optional<double> closed_in;      // seconds from the close to the program's end
  std::optional<int> exit;
  std::string output;                   // its standard output and error, for failures
};

// A studio started on a stuck folder of its own (KESTRUNE_STEP_TIMES set by the caller).
class StuckStudio {
 public:
  explicit StuckStudio(const StuckCase& one) {
    write_stuck_folder(temp_, one);
    program_.emplace(std::vector<std::string>{"--studio", (temp_.path() / "games").string(), "--u", "1"},
                     temp_.path(), temp_.path(), temp_.path() / "err.txt");
  }

  // Waits for its window and for its line saying it has its GPU (the window may be shown long
  // before that on a busy machine); whether both came.
  bool ready() {
    const std::string id = studio_window_test::output_of(
        common::format("timeout 60 xdotool search --sync --onlyvisible --pid {} | head -1", program_->pid()));
    window_ = std::strtoul(id.c_str(), nullptr, 10);
    const bool said = window_ != 0 && program_->wait_line_starting("Kestrune, the studio: ", 60s).has_value();
    run_.ready = monotonic_ms();
    return said;
  }
  // Waits for the studio's first frame of its own (two minutes at most).
  void wait_first_frame() { (void)program_->wait_line_starting("Kestrune · ", 120s); }
  // Presses its close button.
  void close() {
    asked_ = std::chrono::steady_clock::now();
    run_.asked = monotonic_ms();
    studio_window_test::close_window(window_);
  }
  // Waits for the program's end after the close; what it did.
  StuckRun end() {
    run_.exit = program_->wait_exit(60s);
    if (run_.exit) run_.closed_in = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked_).count();
    const std::string err = read_file_text(temp_.path() / "err.txt");
    run_.output = program_->all_lines() + err;
    for (const auto& [name, at] : step_times(err)) {
      if ((name == "shown-again" || name == "presented") && !run_.first_present) run_.first_present = at;
      if (name == "presented" && !run_.first_frame) run_.first_frame = at;
      if (name == "shown-again" && !run_.first_frame && at < run_.asked) ++run_.shown_again;
    }
    return run_;
  }
  std::string output() { return program_->all_lines() + read_file_text(temp_.path() / "err.txt"); }

 private:
  TempFolder temp_;
  std::optional<studio_window_test::StudioProgram> program_;
  unsigned long window_ = 0;
  std::chrono::steady_clock::time_point asked_;
  StuckRun run_;
};

// The three studios run at once, each closed 2.5 s after the last had its GPU.
TEST(StuckBench, TheWindowDrawsAndClosesWhileABlockOrTheBenchIsStuck) {
  const test_support::ScopedVariable steps("KESTRUNE_STEP_TIMES", "1");
  std::vector<std::unique_ptr<StuckStudio>> studios;
  for (const StuckCase& one : stuck_cases()) studios.push_back(std::make_unique<StuckStudio>(one));
  for (const auto& studio : studios) ASSERT_TRUE(studio->ready()) << studio->output();
  std::this_thread::sleep_for(2500ms);  // every folder is opening, stuck, by then
  for (const auto& studio : studios) studio->close();
  // Each waited for on a thread of its own, so that each close is timed to its own end.
  std::vector<StuckRun> runs(studios.size());
  std::vector<std::thread> ends;
  for (size_t i = 0; i < studios.size(); ++i) ends.emplace_back([&, i] { runs[i] = studios[i]->end(); });
  for (std::thread& end : ends) end.join();
  for (size_t i = 0; i < studios.size(); ++i) {
    SCOPED_TRACE(stuck_cases()[i].what);
    const StuckRun& run = runs[i];
    // Presented meanwhile: the backdrop, or a frame shown again.
    EXPECT_TRUE(run.first_present && *run.first_present < run.ready + 2500)
        << "nothing presented in the 2.5 s after the studio had its GPU\n" << run.output;
    EXPECT_EQ(run.exit, 0) << run.output;
    // On the clock: the close is heard at once and the stuck step left two seconds later; a
    // generous bound for a loaded machine (unheard, the folder's opening takes 10 to 20 s more).
    EXPECT_LT(run.closed_in.value_or(60), 8) << run.output;
  }
}

// For each case, left alone: from the studio's GPU to its first present and to its first frame
// of its own, with the frames shown again a second meanwhile; and with a close 2.5 s after the
// studio had its GPU, from the close to the program's end.
TEST(StuckBenchBenchmark, DISABLED_PresentsAndCloseWhileStuck) {
  const test_support::ScopedVariable steps("KESTRUNE_STEP_TIMES", "1");
  for (const StuckCase& one : stuck_cases()) {
    StuckStudio left(one);
    ASSERT_TRUE(left.ready()) << left.output();
    left.wait_first_frame();
    left.close();
    const StuckRun alone = left.end();
    StuckStudio closing(one);
    ASSERT_TRUE(closing.ready()) << closing.output();
    std::this_thread::sleep_for(2500ms);
    closing.close();
    const StuckRun closed = closing.end();
    const auto after = [&](const std::optional<double>& at) {
      return at ? common::format("{:.2f} s", (*at - alone.ready) / 1000) : std::string("never");
    };
    const double waited = alone.first_frame && alone.first_present ? *alone.first_frame - *alone.first_present : 0;
    std::printf("%s:\n  left alone, from the studio's GPU: the first present %s, the first frame %s; %.1f frames "
                "shown again a second before it\n  closed 2.5 s after the GPU: gone %.2f s after the close (exit "
                "%d)\n",
                one.what, after(alone.first_present).c_str(), after(alone.first_frame).c_str(),
                alone.shown_again / std::max(waited / 1000, 1e-3), closed.closed_in.value_or(-1),
                closed.exit.value_or(-1));
  }
}

}  // namespace
