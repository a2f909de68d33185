// A games folder whose marked blocks or own Mur3D get stuck in a step nothing can interrupt (a
// search through a huge string), as the studio opens it: the studio's window draws meanwhile
// (the frame it last presented, or its backdrop) and a close pressed while the folder opens ends
// the studio within moments on the clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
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
using Clock = std::chrono::steady_clock;
using studio_window_test::close_window;
using studio_window_test::find_window;
using studio_window_test::StudioProgram;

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

TEST(StuckBench, TheWindowDrawsAndClosesWhileABlockOrTheBenchIsStuck) {
  const test_support::ScopedVariable steps("KESTRUNE_STEP_TIMES", "1");
  const StuckCase cases[] = {
      {"the profile, camera and scene blocks", {"profile", "camera", "scene"}, "", false},
      {"the folder's own mur3d.js in its load", {}, "", true},
      {"a models block that loops only in the bench", {},
       common::format("if (typeof KRBench !== 'undefined') {{ {} }}\nconst MODELS = {{}};", kStuck), false},
  };
  for (const StuckCase& one : cases) {
    SCOPED_TRACE(one.what);
    TempFolder temp;
    const fs::path games = temp.path() / "games", err = temp.path() / "err.txt";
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
      const fs::path engine = (games / "mur3d.js").lexically_relative(temp.path());
      temp.write(engine, std::string(kStuck) + "\n" + read_file_text(games / "mur3d.js"));
    }

    StudioProgram program({"--studio", games.string(), "--u", "1"}, temp.path(), temp.path(), err);
    const unsigned long window = find_window("^Kestrune");
    ASSERT_NE(window, 0u) << program.all_lines() << read_file_text(err);
    const double shown = monotonic_ms();
    std::this_thread::sleep_for(2500ms);  // the folder is opening, stuck, by now

    // Presented meanwhile: the backdrop, or a frame shown again.
    const auto times = step_times(read_file_text(err));
    const auto presented = std::ranges::find_if(times, [&](const auto& step) {
      return (step.first == "shown-again" || step.first == "presented") && step.second > shown;
    });
    EXPECT_NE(presented, times.end()) << "nothing presented 2.5 s after the window was shown\n" << read_file_text(err);

    const Clock::time_point asked = Clock::now();
    close_window(window);
    // On the clock: the close is heard at once and the stuck step left two seconds later; a
    // generous bound for a loaded machine (unheard, the folder's opening takes 10 to 20 s more).
    EXPECT_EQ(program.wait_exit(30s), 0) << program.all_lines() << read_file_text(err);
    EXPECT_LT(Clock::now() - asked, 8s) << program.all_lines() << read_file_text(err);
  }
}

}  // namespace
