// The page's 2D context in a real page host, where what its native part holds meets the engine's
// collector.
#include <gtest/gtest.h>

#include <cstdlib>

#include "js/test_page.h"

namespace {

// A context holds its styles natively, saved ones too; a pattern of its own canvas makes a ring
// (context → pattern → canvas → context) that only the collector can free. The engine's runtime
// stops the process when an object outlives it, so the page runs in a child process.
TEST(CanvasPage, AContextWhoseStylesHoldItsOwnCanvasIsFreedWithThePage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        bool asked = false;
        test_page::on_page_thread([&] {
          auto host = js::PageHost::open(test_page::html_settings(test_page::kEmptyTap));
          if (!host) return;
          asked = host->ask("(() => { const c = document.createElement('canvas'), g = c.getContext('2d');"
                            " g.fillStyle = g.createPattern(c, 'repeat'); g.save();"
                            " g.strokeStyle = g.createPattern(c, 'repeat-x'); g.fillRect(0, 0, 4, 4);"
                            " g.strokeRect(1, 1, 2, 2); window.kept = g; return 1; })()")
                      .has_value();
        });
        std::exit(asked ? 0 : 2);
      },
      ::testing::ExitedWithCode(0), "")
      << "2: the page didn't answer; a signal: an object outlived its page";
}

}  // namespace
