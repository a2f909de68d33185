// The page clock's timers and animation frames, driven by ticks with a fixed clock.
#include <gtest/gtest.h>

#include "js/page_host.h"
#include "js/test_page.h"

namespace {

// Runs `script` in a fresh page (clock fixed at 1000), ticks it at each time, and answers
// `log.join(' ')`, where the script pushes what ran.
std::string ran(const std::string& script, std::vector<double> ticks) {
  std::string answer;
  test_page::on_page_thread([&] {
    auto host = js::PageHost::open(test_page::html_settings(std::string(test_page::kEmptyTap) +
                                                            "<script>var log = [];\n" + script + "</script>"));
    ASSERT_TRUE(host) << host.error();
    for (double t : ticks) {
      auto taken = host->tick(t);
      ASSERT_TRUE(taken) << taken.error();
    }
    answer = host->ask("log.join(' ')").value_or("?");
    for (const auto& line : host->state().log) answer += " | " + line.kind + ": " + line.text.substr(0, line.text.find('\n'));
  });
  return answer;
}

TEST(Clock, DueTimersRunEarliestFirstTiesBySmallerId) {
  EXPECT_EQ(ran("var c = new KRClock(0);"
                "c.timer(function () { log.push('id1@5'); }, 5);"
                "c.timer(function () { log.push('id2@5'); }, 5);"
                "c.timer(function () { log.push('id3@3'); }, 3);"
                "c.tick(10, null);",
                {}),
            "\"id3@3 id1@5 id2@5\"");
  // Equal times made in the other order: the smaller id still goes first.
  EXPECT_EQ(ran("var c = new KRClock(0); c.now = 2;"
                "c.timer(function () { log.push('id1'); }, 3);"
                "c.now = 0; c.timer(function () { log.push('id2'); }, 5);"
                "c.tick(5, null);",
                {}),
            "\"id1 id2\"");
  // A timer made during a tick is due at the tick's time: after every timer already due.
  EXPECT_EQ(ran("var c = new KRClock(0);"
                "c.timer(function () { log.push('at5'); }, 5);"
                "c.timer(function () { log.push('at3'); c.timer(function () { log.push('made'); }, 0);"
                " c.timer(function () { log.push('later'); }, 1); }, 3);"
                "c.timer(function () { log.push('at10'); }, 10);"
                "c.tick(10, null); log.push(c.waiting());",
                {}),
            "\"at3 at5 at10 made 1\"");
}

TEST(Clock, IntervalsKeepTheirPhase) {
  EXPECT_EQ(ran("var id = setInterval(function () { log.push(KRHost.clock.now + ':' + KRHost.clock.timers[0].at); }, 100);",
                {1350, 1399, 1400, 1401}),
            "\"1350:1400 1400:1500\"");
  // An interval of 0 ms runs every tick.
  EXPECT_EQ(ran("setInterval(function () { log.push('i'); }, 0);", {1000, 1000.5, 1001, 1005}), "\"i i i\"");
}

TEST(Clock, AtMost64TimersATick) {
  EXPECT_EQ(ran("var n = 0; function again() { n++; setTimeout(again, 0); } setTimeout(again, 0);"
                "requestAnimationFrame(function () { log.push(n); });",
                {1016, 1032}),
            "\"64\"");
}

TEST(Clock, FramesAskedForInAFrameWaitForTheNextTick) {
  EXPECT_EQ(ran("requestAnimationFrame(function f(t) { log.push('frame ' + t); if (log.length < 3) requestAnimationFrame(f); });",
                {1016, 1032, 1048, 1064}),
            "\"frame 1016 frame 1032 frame 1048\"");
}

TEST(Clock, CancelledTimersAndFramesDoNotRun) {
  EXPECT_EQ(ran("var later = setTimeout(function () { log.push('cancelled'); }, 20);"
                "setTimeout(function () { log.push('first'); clearTimeout(later); cancelAnimationFrame(f2); }, 10);"
                "var f1 = requestAnimationFrame(function () { log.push('f1'); });"
                "var f2 = requestAnimationFrame(function () { log.push('f2'); });"
                "log.push('waiting ' + KRHost.waiting());",
                {1050}),
            "\"waiting 4 first f1\"");
}

// What the player's first tick waits for: the earliest timer not cancelled, Infinity with none.
TEST(Clock, NextDueIsTheEarliestTimerLeft) {
  EXPECT_EQ(ran("var c = new KRClock(100);"
                "log.push(c.nextDue());"
                "var a = c.timer(function () {}, 30); c.timer(function () {}, 50); c.frame(function () {});"
                "log.push(c.nextDue()); c.cancel(a); log.push(c.nextDue());"
                "c.tick(150, null); log.push(c.nextDue());",
                {}),
            "\"Infinity 130 150 Infinity\"");
}

TEST(Clock, DelaysAsUnaryPlusAndArguments) {
  EXPECT_EQ(ran("setTimeout(function (a, b) { log.push('text ' + a + b); }, '30', 'x', 'y');"
                "setTimeout(function () { log.push('nan'); }, 'soon');"
                "setTimeout(function () { log.push('negative'); }, -50);"
                "log.push(setTimeout('not a function', 0));",
                {1000, 1029, 1030}),
            "\"0 nan negative text xy\"");
}

TEST(Clock, ErrorsGoToTheReportAndTheTickGoesOn) {
  EXPECT_EQ(ran("setTimeout(function () { throw new Error('timer broke'); }, 0);"
                "setTimeout(function () { log.push('next timer'); }, 0);"
                "requestAnimationFrame('not a function');"
                "requestAnimationFrame(function () { log.push('next frame'); });",
                {1016}),
            "\"next timer next frame\" | error: Error: timer broke | error: TypeError: not a function");
  // Without an error hook the error leaves the tick.
  EXPECT_EQ(ran("var c = new KRClock(0); c.timer(function () { throw new Error('out'); }, 0);"
                "try { c.tick(1, null); } catch (e) { log.push('caught ' + e.message); }",
                {}),
            "\"caught out\"");
}

TEST(Clock, TimersAndJobsAgainstABrowser) {
  // Reference: Debian's Chromium 156 in the build root (headless, --virtual-time-budget=1000,
  // --dump-dom) logs "sync micro1 raf t0 micro-from-t0 t0b" for this script. Both agree that
  // the script's own jobs run before any timer and that timers of equal time run in the order
  // they were made. They differ on purpose: a tick runs the due timers, then the frames, then
  // the pending jobs, so a job a timer queues runs after the tick's other callbacks, and a
  // frame never runs before a timer that is already due.
  EXPECT_EQ(ran("log.push('sync'); Promise.resolve().then(function () { log.push('micro1'); });"
                "setTimeout(function () { log.push('t0'); Promise.resolve().then(function () { log.push('micro-from-t0'); }); }, 0);"
                "setTimeout(function () { log.push('t0b'); }, 0);"
                "requestAnimationFrame(function () { log.push('raf'); });",
                {1016}),
            "\"sync micro1 t0 t0b raf micro-from-t0\"");
}

}  // namespace
