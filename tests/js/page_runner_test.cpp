// A page on a thread of its own can't hold the caller: a call stuck in a native step that the
// script watch can't stop (one that asks for no memory and never reaches the engine's check) is
// left behind once its thread has used the limit and two seconds more, or two seconds after the
// program began leaving; the page is over, and every later call fails at once.
#include <gtest/gtest.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "js/block_value.h"
#include "js/leaving.h"
#include "js/page_runner.h"
#include "js/test_page.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::seconds;
using namespace std::chrono_literals;

constexpr std::chrono::milliseconds kRunnerLimit{1000};
constexpr const char* kRunnerOverran = "the page's script ran for more than 1 seconds";
constexpr const char* kClosingText = "the page's script was stopped: the program is closing";

std::chrono::nanoseconds process_processor_time() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// Each holds its thread in steps of a few milliseconds: the engine's check would come only after
// ten thousand of them, minutes later.
struct Stuck {
  const char* what;
  std::string set_up;  // run at load
  std::string step;    // run again and again from the page's first frame
};

const Stuck kStuck[] = {
    {"a search through a long string", "var s = 'x'.repeat(2e7);", "s.indexOf('y');"},
    {"a look for a text in a long string", "var s = 'x'.repeat(2e7);", "s.includes('y');"},
    {"two equal long strings compared", "var a = 'x'.repeat(1e7), b = 'x'.repeat(1e7);", "if (a !== b) break;"},
    {"a typed array searched from its end", "var t = new Float64Array(4e6);", "t.lastIndexOf(7);"},
    {"an array searched from its end", "var t = new Array(1e6).fill(0);", "t.lastIndexOf(7);"},
    {"one sort of a huge array-like", "", "[].sort.call({length: 2147483647});"},
};

js::HostSettings stuck_settings(const Stuck& stuck, std::shared_ptr<const js::Closing> closing) {
  js::HostSettings settings = test_page::html_settings(
      std::string(test_page::kEmptyTap) + "<script>" + stuck.set_up +
      " requestAnimationFrame(function () { for (;;) { " + stuck.step + " } });</script>");
  settings.script_limit = settings.opening_limit = kRunnerLimit;
  settings.closing = std::move(closing);
  return settings;
}

TEST(PageRunner, ACallStuckInANativeStepIsLeftBehindAtItsLimit) {
  js::set_most_left_behind(100);  // every kind stays stuck for a while after this
  for (const Stuck& stuck : kStuck) {
    SCOPED_TRACE(stuck.what);
    auto page = js::PageRunner::open(stuck_settings(stuck, nullptr));
    ASSERT_TRUE(page) << page.error();
    const Clock::time_point began = Clock::now();
    EXPECT_EQ(page->tick(1016).error_or(""), kRunnerOverran);
    // Stopped by the script watch or left behind two seconds later; on the clock, a generous
    // bound for a loaded machine (a call neither stops would run for minutes).
    EXPECT_GE(Clock::now() - began, kRunnerLimit);
    EXPECT_LT(Clock::now() - began, seconds(60));
    // Over: later calls fail at once, and the state handed out is no longer the page's.
    const Clock::time_point again = Clock::now();
    EXPECT_EQ(page->ask("1").error_or(""), kRunnerOverran);
    EXPECT_EQ(page->event("pagehide").error_or(""), kRunnerOverran);
    EXPECT_LT(Clock::now() - again, kRunnerLimit);
    EXPECT_TRUE(page->state().log.empty());
  }
}

TEST(PageRunner, ACallStuckInANativeStepIsLeftBehindSoonAfterItsCloseBegan) {
  js::set_most_left_behind(100);
  for (const Stuck& stuck : kStuck) {
    SCOPED_TRACE(stuck.what);
    auto closing = std::make_shared<js::Closing>();
    js::HostSettings settings = stuck_settings(stuck, closing);
    settings.script_limit = settings.opening_limit = std::chrono::seconds(60);  // only the close can end it
    auto page = js::PageRunner::open(std::move(settings));
    ASSERT_TRUE(page) << page.error();
    std::thread close([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      closing->leave();
    });
    const Clock::time_point began = Clock::now();
    EXPECT_EQ(page->tick(1016).error_or(""), kClosingText);
    close.join();
    EXPECT_LT(Clock::now() - began, seconds(8));
    EXPECT_EQ(page->ask("1").error_or(""), kClosingText);
  }
}

TEST(PageRunner, AStuckLoadIsLeftBehindAndASoundPageAnswersAsItsHostDoes) {
  js::HostSettings stuck = test_page::html_settings("<script>var s = 'x'.repeat(2e7); for (;;) s.indexOf('y');</script>");
  stuck.opening_limit = kRunnerLimit;
  EXPECT_EQ(js::PageRunner::open(std::move(stuck)).error_or(""), kRunnerOverran);

  js::HostSettings sound = test_page::html_settings(std::string(test_page::kEmptyTap) +
                                                    "<script>var n = 0; addEventListener('keydown', function (e) {"
                                                    " n += 1; console.log(e.key); });</script>");
  auto page = js::PageRunner::open(std::move(sound));
  ASSERT_TRUE(page) << page.error();
  EXPECT_EQ(page->key("keydown", "a", "KeyA", false).value_or(true), false);
  EXPECT_TRUE(page->tick(1016));
  EXPECT_EQ(page->ask("n + 1").value_or(""), "2");
  ASSERT_EQ(page->state().log.size(), 1u);
  EXPECT_EQ(page->state().log.front().text, "a");
  EXPECT_EQ(page->ask("(").error_or("").empty(), false);
}

// The controllers' states reach the page whatever came before: a state handed again unchanged
// (as it is every frame while no controller moves) is not sent again, and each change is.
TEST(PageRunner, ControllersStatesReachThePageWhenTheyChangeAfterUnchangedOnes) {
  auto page = js::PageRunner::open(test_page::html_settings(
      std::string(test_page::kEmptyTap) +
      "<script>var heard = []; addEventListener('gamepadconnected', function (e) { heard.push('+' + e.gamepad.id); });"
      " addEventListener('gamepaddisconnected', function (e) { heard.push('-' + e.gamepad.id); });</script>"));
  ASSERT_TRUE(page) << page.error();
  using Places = std::vector<std::optional<devices::PadState>>;
  devices::PadState alpha;
  alpha.name = "Alpha";
  devices::PadState pressed = alpha;
  pressed.buttons[0] = 1;
  const std::string read = "heard.join(' ') + '|' + navigator.getGamepads().map(function (p) {"
                           " return p ? p.id + ':' + p.buttons[0].value : '-'; }).join(',')";
  struct Step {
    Places places;
    const char* seen;
  };
  const Step steps[] = {
      {{}, "\"|\""},
      {{}, "\"|\""},
      {{alpha}, "\"+Alpha|Alpha:0\""},
      {{alpha}, "\"+Alpha|Alpha:0\""},
      {{pressed}, "\"+Alpha|Alpha:1\""},
      {{pressed}, "\"+Alpha|Alpha:1\""},
      {{alpha}, "\"+Alpha|Alpha:0\""},
      {{std::nullopt}, "\"+Alpha -Alpha|-\""},
      {{std::nullopt}, "\"+Alpha -Alpha|-\""},
      {{alpha}, "\"+Alpha -Alpha +Alpha|Alpha:0\""},
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(page->sync_pads(steps[i].places));
    EXPECT_EQ(page->ask(read).value_or(""), steps[i].seen);
  }
}

// A page may work long while it opens (its load, and the calls that begin in the first seconds
// after it: a game building its world), not once it plays; a page that never ends is stopped
// either way.
TEST(PageRunner, APageWorksLongWhileItOpensButNotOnceItPlays) {
  constexpr std::chrono::milliseconds kPlaying{300};
  // A stretch of work of the engine's own: well over `kPlaying` of processor time, well under the
  // opening's 20 seconds.
  const std::string work =
      std::string(test_page::kEmptyTap) +
      "<script>function work() { var x = 0; for (var i = 0; i < 1e7; i++) x = (x + i) % 7; return x; }</script>";
  struct Case {
    const char* what;
    std::string script;
    std::chrono::milliseconds opening;
    std::chrono::milliseconds span;
    bool ticks;         // the last call is a tick, else the load
    std::string error;  // "" for none
  };
  const Case cases[] = {
      {"a long load", "work();", 20s, 0s, false, ""},
      {"a long tick soon after the load", "requestAnimationFrame(work);", 20s, 1h, true, ""},
      {"a long tick once the opening is over", "requestAnimationFrame(work);", 20s, 0s, true,
       "the page's script ran for more than 0.3 seconds"},
      {"a load that never ends", "for (;;) {}", 1s, 1h, false, "the page's script ran for more than 1 seconds"},
      {"a tick that never ends while the page opens", "requestAnimationFrame(function () { for (;;) {} });", 1s, 1h,
       true, "the page's script ran for more than 1 seconds"},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.what);
    js::HostSettings settings = test_page::html_settings(work + "<script>" + one.script + "</script>");
    settings.script_limit = kPlaying;
    settings.opening_limit = one.opening;
    settings.opening_span = one.span;
    const std::chrono::nanoseconds used = process_processor_time();
    Result<js::PageRunner> page = js::PageRunner::open(std::move(settings));
    if (!one.ticks) {
      EXPECT_EQ(page.error_or(""), one.error);
    } else {
      ASSERT_TRUE(page) << page.error();
      EXPECT_EQ(page->tick(1016).error_or(""), one.error);
    }
    // The work did take longer than a playing page's call may: what let it end was the opening.
    if (one.error.empty()) {
      EXPECT_GT(process_processor_time() - used, kPlaying);
    }
  }
}

// A marked block is read on a thread of its own too, with the same bounds.
TEST(BlockValue, ABlockStuckInANativeStepIsLeftBehind) {
  const std::string stuck = "var t = new Float64Array(2e6); for (;;) t.sort();";
  const std::chrono::nanoseconds used = process_processor_time();
  EXPECT_EQ(js::eval_block_value(stuck, "SCENE").error_or(""), "the block ran for more than 3 seconds");
  EXPECT_LT(process_processor_time() - used, seconds(js::kBlockSeconds) + js::kLeaveGrace + seconds(2));
  // This test's own process: the flag says the program is leaving from here on.
  std::thread close([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    js::program_closing().leave();
  });
  const Clock::time_point began = Clock::now();
  EXPECT_EQ(js::eval_block_value(stuck, "SCENE").error_or(""), "the block was stopped: the program is closing");
  close.join();
  EXPECT_LT(Clock::now() - began, seconds(8));
}

}  // namespace
