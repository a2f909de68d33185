// Figures, not a check (run with --gtest_also_run_disabled_tests): the busy fixture
// (fixtures/mur2d_scenes/busy: scrolling tiles with depth, two layers, 150 particles, the dark with
// 8 holes and 10 glows) at the looks "full" and "light", its frame's work in the page host (the
// game's own, and the whole tick with the capture) and in Chromium, at 60 frames a second: the
// mean of its smoothed figure over the 4 seconds after a start of 2, in real time.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "common/format.h"
#include "js/big_stack.h"
#include "js/page_host.h"
#include "mur2d_scenes/chromium_run.h"
#include "support/command_output.h"

namespace {

const std::filesystem::path kBusyGames = std::filesystem::path(KESTRUNE_FIXTURES) / "mur2d_scenes";

TEST(Mur2DBusy, DISABLED_FrameWorkInThePageHostAndInChromium) {
  for (const char* look : {"full", "light"}) {
    js::run_on_big_stack([&] {
      js::HostSettings settings = js::HostSettings::make(kBusyGames, "busy");
      settings.hash = std::string("tier=") + look + "&pace=60";
      auto host = js::PageHost::open(std::move(settings));
      ASSERT_TRUE(host) << host.error();
      using Clock = std::chrono::steady_clock;
      const auto start = Clock::now();
      auto next = start;
      double ticks = 0, total = 0, samples = 0, work = 0;
      for (int t = 0; Clock::now() - start < std::chrono::seconds(6); ++t) {
        next += std::chrono::microseconds(16667);
        const auto began = Clock::now();
        auto take = host->tick(host->state().now());
        ASSERT_TRUE(take) << take.error();
        if (Clock::now() - start > std::chrono::seconds(2)) {
          total += std::chrono::duration<double, std::milli>(Clock::now() - began).count();
          ++ticks;
          if (t % 6 == 0) {
            work += std::stod(host->ask("TumbleStats.workMs").value_or("0"));
            ++samples;
          }
        }
        std::this_thread::sleep_until(next);
      }
      common::println("page host, {}: the game's work {:.2f} ms a frame, the whole tick {:.2f} ms; {}", look,
                   work / samples, total / ticks, host->ask("TumbleStats.tier").value_or("?"));
    });
    if (chromium_run::available()) {
      common::print("Chromium, {}: {}", look,
                 command_output(std::string("node '" KESTRUNE_SOURCE_DIR "/tests/mur2d_scenes/chromium.cjs' work '") +
                           (kBusyGames / "busy").string() + "' 'tier=" + look + "&pace=60' 6000"));
    }
  }
}

}  // namespace
