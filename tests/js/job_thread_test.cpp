// What a job thread's owner can count on: a job that waits without using the processor (in the
// kernel) is left behind within moments of a close asked while the owner waits, and threads left
// behind are bounded in number, refuse new pages and blocks while at the bound, and are counted
// out (their records freed) as they end.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "js/block_value.h"
#include "js/job_thread.h"
#include "js/leaving.h"
#include "js/page_runner.h"
#include "js/processor_time.h"
#include "js/test_page.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A latch the left-behind jobs wait on, in the kernel, until the test lets them go.
struct Latch {
  std::mutex mutex;
  std::condition_variable opened;
  bool open = false;

  void wait() {
    std::unique_lock hold(mutex);
    opened.wait(hold, [this] { return open; });
  }
  void let_go() {
    {
      std::lock_guard hold(mutex);
      open = true;
    }
    opened.notify_all();
  }
};

TEST(JobThread, AJobWaitingInTheKernelIsLeftBehindSoonAfterACloseAskedWhileWaiting) {
  const int already = js::left_behind_threads();
  auto latch = std::make_shared<Latch>();
  auto closing = std::make_shared<js::Closing>();
  js::JobThread thread(js::PageClosing{closing});
  int waits = 0;
  const Clock::time_point began = Clock::now();
  // No processor time is used, so no budget runs out: only the close ends the wait.
  const js::JobThread::Outcome outcome = thread.run([latch] { latch->wait(); }, 1h, [&] {
    if (++waits == 10) closing->ask();
  });
  const Clock::duration took = Clock::now() - began;
  latch->let_go();
  EXPECT_EQ(outcome, js::JobThread::Outcome::leaving);
  EXPECT_GE(waits, 10);
  EXPECT_GE(took, js::kLeaveGrace);
  EXPECT_LT(took, js::kLeaveGrace + 3s);  // on the clock: a generous bound for a loaded machine
  for (int tries = 0; tries < 500 && js::left_behind_threads() > already; ++tries) std::this_thread::sleep_for(20ms);
  EXPECT_EQ(js::left_behind_threads(), already);
}

TEST(JobThread, ThreadsLeftBehindAreBoundedAndCountedOutAsTheyEnd) {
  // Threads other tests of this process left may still be running.
  const int already = js::left_behind_threads();
  js::set_most_left_behind(already + 2);
  auto latch = std::make_shared<Latch>();
  for (int i = 0; i < 2; ++i) {
    js::JobThread thread;
    // Past its budget of the thread's processor time, then waiting without using any.
    const auto spin_then_wait = [latch] {
      const std::chrono::nanoseconds until = js::processor_time(CLOCK_THREAD_CPUTIME_ID) + 50ms;
      while (js::processor_time(CLOCK_THREAD_CPUTIME_ID) < until) {
      }
      latch->wait();
    };
    EXPECT_EQ(thread.run(spin_then_wait, 10ms), js::JobThread::Outcome::overran);
  }
  EXPECT_EQ(js::left_behind_threads(), already + 2);
  const std::string refused = js::left_behind_refusal().value_or("");
  EXPECT_TRUE(refused.contains("closing Kestrune ends them")) << refused;
  EXPECT_EQ(js::PageRunner::open(test_page::html_settings("<script></script>")).error_or(""), refused);
  EXPECT_EQ(js::eval_block_value("var X = 1;", "X").error_or(""), refused);

  latch->let_go();
  for (int tries = 0; tries < 500 && js::left_behind_threads() > already; ++tries) std::this_thread::sleep_for(20ms);
  EXPECT_EQ(js::left_behind_threads(), already);
  EXPECT_FALSE(js::left_behind_refusal());
  EXPECT_TRUE(js::eval_block_value("var X = 1;", "X"));
  js::set_most_left_behind(js::kMostLeftBehind);
}

}  // namespace
