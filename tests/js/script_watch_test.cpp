// A page's script can't hold the program: a call into the page that runs past its limit is stopped
// and ends the page; a close asked from outside stops the script that runs at that moment.
#include <gtest/gtest.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "js/page_host.h"
#include "js/test_page.h"

namespace {

using test_page::on_page_thread;
using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kWatchLimit{300};
constexpr const char* kWatchOverran = "the page's script ran for more than 0.3 seconds";

js::HostSettings watched_settings(std::string html) {
  js::HostSettings settings = test_page::html_settings(std::move(html));
  settings.script_limit = settings.opening_limit = kWatchLimit;
  return settings;
}

// Opens the page, then makes the call that must be stopped (none when the open itself must be).
struct Hold {
  const char* what;
  std::string html;
  std::function<Result<void>(js::PageHost&)> call;
};

// The processor time this thread has used: what the limit counts, and what a busy machine
// doesn't stretch the way it stretches time on the clock.
std::chrono::nanoseconds thread_processor_time() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

Result<void> tick(js::PageHost& page) {
  auto taken = page.tick(1016);
  if (!taken) return std::unexpected(taken.error());
  return {};
}

TEST(PageWatch, EveryWayAScriptCanHoldTheProgramIsStopped) {
  const std::string tap = test_page::kEmptyTap;
  const std::string chain = "(function again() { Promise.resolve().then(again); })();";
  const Hold holds[] = {
      {"a looping load", "<script>for (;;) {}</script>", nullptr},
      {"a loop whose own catch and finally loop too",
       "<script>try { for (;;) {} } catch (e) { for (;;) {} } finally { for (;;) {} }</script>", nullptr},
      {"a microtask chain at load", "<script>" + chain + "</script>", nullptr},
      {"a looping animation frame", tap + "<script>requestAnimationFrame(function () { for (;;) {} });</script>", tick},
      {"a looping timer, which the clock's catch can't keep", tap + "<script>setTimeout(function () { for (;;) {} }, 0);</script>",
       tick},
      {"a microtask chain started by a timer", tap + "<script>setTimeout(function () {" + chain + "}, 0);</script>", tick},
      {"a looping key handler", tap + "<script>addEventListener('keydown', function () { for (;;) {} });</script>",
       [](js::PageHost& page) -> Result<void> {
         auto taken = page.key("keydown", "a", "KeyA", false);
         if (!taken) return std::unexpected(taken.error());
         return {};
       }},
      {"a looping window event", tap + "<script>addEventListener('blur', function () { for (;;) {} });</script>",
       [](js::PageHost& page) { return page.event("blur"); }},
      // Loops whose every step is one long native call: the engine's own check comes only every
      // so many thousand steps.
      {"a loop of long strings whose catch swallows every error",
       "<script>for (;;) { try { 'x'.repeat(2e6); } catch (e) {} }</script>", nullptr},
      {"a looping animation frame of big array fills",
       tap + "<script>requestAnimationFrame(function () { for (;;) { new Array(1e6).fill(1); } });</script>", tick},
      {"a loop of big typed-array sorts", "<script>for (;;) { new Float64Array(1e6).sort(); }</script>", nullptr},
      // Each parse one native step making a great many small blocks (the last few kept).
      {"an animation frame parsing texts into small objects without end",
       tap + "<script>var text = '[' + '{\"a\":[1]},'.repeat(5e4) + '{}]', kept = [], n = 0;"
             "requestAnimationFrame(function () { for (;;) { kept[n++ % 4] = JSON.parse(text); } });</script>",
       tick},
  };
  for (const Hold& hold : holds) {
    on_page_thread([&] {
      const std::chrono::nanoseconds began = thread_processor_time();
      auto page = js::PageHost::open(watched_settings(hold.html));
      Result<void> outcome;
      if (!hold.call) {
        ASSERT_FALSE(page) << hold.what;
        outcome = std::unexpected(page.error());
      } else {
        ASSERT_TRUE(page) << hold.what << ": " << page.error();
        outcome = hold.call(*page);
      }
      // Stopped once it used up its time and not much later (opening the page counts here too).
      const std::chrono::nanoseconds used = thread_processor_time() - began;
      EXPECT_EQ(outcome.error_or(""), kWatchOverran) << hold.what;
      EXPECT_GE(used, kWatchLimit) << hold.what;
      EXPECT_LT(used, kWatchLimit + std::chrono::seconds(2)) << hold.what;
      if (!page) return;
      // The page is over: every later call fails at once, the stop is no error line of the page's.
      const std::chrono::nanoseconds again = thread_processor_time();
      EXPECT_EQ(page->ask("1").error_or(""), kWatchOverran) << hold.what;
      EXPECT_EQ(page->tick(1032).error_or(""), kWatchOverran) << hold.what;
      EXPECT_LT(thread_processor_time() - again, kWatchLimit) << hold.what;
      for (const js::ConsoleLine& line : page->state().log) ADD_FAILURE() << hold.what << ": " << line.text;
    });
  }
}

TEST(PageWatch, EachCallHasALimitOfItsOwn) {
  // Every tick works for a sixth of the limit: together more than the limit, each well within.
  on_page_thread([] {
    auto page = js::PageHost::open(watched_settings(
        std::string(test_page::kEmptyTap) +
        "<script>requestAnimationFrame(function busy() { var end = Date.now() + 50; while (Date.now() < end) {}"
        " requestAnimationFrame(busy); });</script>"));
    ASSERT_TRUE(page) << page.error();
    for (int frame = 1; frame <= 8; ++frame) ASSERT_TRUE(page->tick(1000 + 16 * frame)) << frame;
  });
}

TEST(PageWatch, ACloseStopsTheRunningScriptAndThePageGoesOn) {
  // A plain loop, and one whose every step is one long native call.
  for (const char* step : {"", "new Array(1e6).fill(1);"}) {
    SCOPED_TRACE(step);
    auto closing = std::make_shared<js::Closing>();
    on_page_thread([&] {
      js::HostSettings settings = test_page::html_settings(
          std::string(test_page::kEmptyTap) +
          "<script>var spin = true; requestAnimationFrame(function again() { while (spin) {" + step +
          "} requestAnimationFrame(again); });</script>");
      settings.closing = closing;
      auto page = js::PageHost::open(settings);
      ASSERT_TRUE(page) << page.error();
      std::thread signal([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        closing->ask();
      });
      const Clock::time_point began = Clock::now();
      EXPECT_EQ(page->tick(1016).error_or(""), "the page's script was stopped: the program is closing");
      signal.join();
      // On the clock, as the close comes from another thread: a generous bound for a loaded machine
      // (a close that didn't stop the script would leave the tick looping for good).
      EXPECT_LT(Clock::now() - began, std::chrono::seconds(10));
      // With the close taken, the page answers again (as when it is sent "pagehide").
      EXPECT_TRUE(closing->take());
      EXPECT_EQ(page->ask("spin = false"), "false");
      EXPECT_TRUE(page->tick(1032));
    });
  }
}

}  // namespace
