/*
 * Checks the texts the player reports while running, as plain values in and strings out, with no
 * window or controller needed. Controller lines come from comparing two lists of summaries place
 * by place; the status, start, key and position lines are compared letter for letter, so spacing
 * and separators count too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bin/play_report.h"
#include "player/play_steps.h"

namespace {

using kestrune::ControllerSummary;

// The parameters run in a different order from the fields they fill: standard is last here, being
// rarely changed, but second in the summary.
ControllerSummary pad(const char* name, bool shakes = false, bool triggers = false, bool standard = true) {
  return {name, standard, shakes, triggers};
}

TEST(PlayReport, ControllerLinesSayOnlyWhatChanged) {
  // A summary with an empty name marks a place with no controller, which is how one going away is
  // told from a list that merely got shorter.
  const ControllerSummary free_place{};
  struct Case {
    std::vector<ControllerSummary> last, now;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {{}, {}, {}},
      {{}, {pad("Pad")}, {"controller 0: Pad (no shake from it, or not yet)"}},
      {{pad("Pad")}, {pad("Pad")}, {}},
      {{pad("Pad")}, {free_place}, {"controller 0 went away"}},
      {{pad("Pad")}, {pad("Pad"), pad("Two", true)}, {"controller 1: Two (it shakes)"}},
      {{}, {pad("Both", true, true)}, {"controller 0: Both (it shakes, its triggers too)"}},
      {{}, {pad("Odd", false, false, false)},
       {"controller 0: Odd (its layout isn't known: not standard) (no shake from it, or not yet)"}},
      // A shorter list says nothing of the places past its end.
      {{pad("Pad"), pad("Two")}, {pad("Pad")}, {}},
      {{pad("Pad"), pad("Two")}, {free_place}, {"controller 0 went away"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kestrune::controller_lines(c.last, c.now), c.lines) << (c.lines.empty() ? "" : c.lines.front());
  }
}

// The values need not come sorted: 9, 1, 5 gives 5. No values give 0.
TEST(PlayReport, WorkFigureIsTheMiddleOrTheUpperOfTheTwoMiddles) {
  EXPECT_EQ(player::work_figure({}), 0);
  EXPECT_EQ(player::work_figure({4.5}), 4.5);
  EXPECT_EQ(player::work_figure({1, 3}), 3);
  EXPECT_EQ(player::work_figure({9, 1, 5}), 5);
}

// A tier that could not be read becomes empty, and the status line then ends right after its last
// separator. 1.25 lies exactly between two tenths and is written 1.2.
TEST(PlayReport, StatusLineShowsTheTierWithoutItsQuotes) {
  EXPECT_EQ(kestrune::tier_text(std::string("\"3D rung 1 of 8\"")), "3D rung 1 of 8");
  EXPECT_EQ(kestrune::tier_text(std::string("null")), "null");
  EXPECT_EQ(kestrune::tier_text(std::string("2")), "2");
  EXPECT_EQ(kestrune::tier_text(Result<std::string>(std::unexpected("no page"))), "");
  EXPECT_EQ(kestrune::status_line("kova", 58, 1.25, "null"),
            "kova · Kestrune · 58 fps · the page's work 1.2 ms · null");
  EXPECT_EQ(kestrune::status_line("kova", 0, 0, ""), "kova · Kestrune · 0 fps · the page's work 0.0 ms · ");
}

TEST(PlayReport, StartLineWritesTheScaleInItsShortestForm) {
  kestrune::StartFacts facts{.title = "kova", .adapter = "llvmpipe", .backend = "Vulkan", .width = 1280,
                             .height = 720, .scale = 1, .kept = "/home/a/Kestrune/kova.kept"};
  EXPECT_EQ(kestrune::start_line(facts),
            "kova in Kestrune: llvmpipe (Vulkan), the window 1280×720 at 1×, kept in /home/a/Kestrune/kova.kept");
  facts.scale = 1.25;
  EXPECT_NE(kestrune::start_line(facts).find(" at 1.25×,"), std::string::npos);
}

// The space key prints as itself between two separating spaces, hence three in a row before
// "Space".
TEST(PlayReport, KeyAndPositionLines) {
  EXPECT_EQ(kestrune::key_line("keydown", "a", "KeyA", false, false), "  key: keydown a KeyA");
  EXPECT_EQ(kestrune::key_line("keydown", " ", "Space", true, true), "  key: keydown   Space (repeat), taken by the page");
  EXPECT_EQ(kestrune::position_line("null"), "  the delver: null");
}

}  // namespace
