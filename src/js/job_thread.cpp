#include "js/job_thread.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "common/format.h"
#include "common/invariant.h"
#include "js/big_stack.h"
#include "js/processor_time.h"

namespace js {
namespace {

// How often a wait with no one to call looks at the job's processor time and the closes; a job
// that ends wakes it at once.
constexpr std::chrono::milliseconds kLookEvery{50};

using Clock = std::chrono::steady_clock;

std::atomic<int> left_behind_running{0};
std::atomic<int> most_left_behind{kMostLeftBehind};

// This thread's waiting step (WaitingStep), none without one, and whether it is running now.
thread_local std::function<void()>* thread_step = nullptr;
thread_local bool in_thread_step = false;

// A thread left behind takes only processor time no other thread wants, so a step that runs for
// minutes costs the rest of the program (and the machine) nothing it would use.
void run_only_when_idle(pid_t tid) {
  setpriority(PRIO_PROCESS, static_cast<id_t>(tid), 19);
  const sched_param none{};
  sched_setscheduler(tid, SCHED_IDLE, &none);
}

}  // namespace

int left_behind_threads() { return left_behind_running.load(std::memory_order_relaxed); }

void set_most_left_behind(int most) { most_left_behind.store(most, std::memory_order_relaxed); }

std::optional<std::string> left_behind_refusal() {
  const int stuck = left_behind_threads();
  if (stuck < most_left_behind.load(std::memory_order_relaxed)) return std::nullopt;
  return common::format("{} earlier pages are still stuck in steps that can't be stopped: no other starts until one of "
                     "them ends, and closing Kestrune ends them all",
                     stuck);
}

WaitingStep::WaitingStep(std::function<void()> step) : step_(std::move(step)), before_(thread_step) {
  thread_step = &step_;
}

WaitingStep::~WaitingStep() { thread_step = before_; }

bool has_waiting_step() { return thread_step != nullptr && *thread_step && !in_thread_step; }

void run_waiting_step() {
  if (!has_waiting_step()) return;
  in_thread_step = true;
  (*thread_step)();
  in_thread_step = false;
}

struct JobThread::Shared {
  std::mutex mutex;
  std::condition_variable changed;
  std::function<void()> job;  // the one waiting to run
  bool started = false;       // the thread has said who it is
  bool running = false;       // a job is running
  bool quit = false;          // the owner is done with the thread
  bool left_behind = false;   // the owner stopped waiting: the thread ends after its job
  clockid_t clock{};          // the thread's processor clock
  pid_t tid = 0;

  void serve() {
    std::unique_lock lock(mutex);
    if (pthread_getcpuclockid(pthread_self(), &clock) != 0) common::broken_invariant("a thread without a processor clock");
    tid = gettid();
    started = true;
    changed.notify_all();
    for (;;) {
      changed.wait(lock, [this] { return quit || job; });
      if (!job || left_behind) return;
      std::function<void()> now = std::move(job);
      job = nullptr;
      running = true;
      lock.unlock();
      now();
      // What the job holds goes here, on this thread, whether or not anyone still waits.
      now = nullptr;
      lock.lock();
      running = false;
      if (left_behind) return;
      changed.notify_all();
    }
  }
};

JobThread::JobThread(PageClosing closing) : shared_(std::make_shared<Shared>()), closing_(std::move(closing)) {
  // The thread holds the record; the record holds nothing of the thread, so a thread left behind
  // frees both as it ends.
  thread_ = std::make_unique<BigStackThread>([shared = shared_]() mutable {
    shared->serve();
    const bool was_left = shared->left_behind;  // set before the job ended, under the lock
    shared.reset();
    if (was_left) left_behind_running.fetch_sub(1, std::memory_order_relaxed);
  });
}

JobThread::~JobThread() {
  std::unique_lock lock(shared_->mutex);
  if (shared_->left_behind) return;  // detached when it was left
  shared_->quit = true;
  shared_->changed.notify_all();
  lock.unlock();
  thread_->join();
}

JobThread::Outcome JobThread::run(std::function<void()> job, std::chrono::nanoseconds budget,
                                  const std::function<void()>& waiting) {
  Shared& shared = *shared_;
  std::unique_lock lock(shared.mutex);
  if (shared.left_behind) return Outcome::overran;
  shared.changed.wait(lock, [&] { return shared.started; });
  const std::chrono::nanoseconds ends_at = processor_time(shared.clock) + budget;
  shared.job = std::move(job);
  shared.changed.notify_all();
  std::optional<Clock::time_point> leaving_seen;
  const auto done = [&] { return !shared.job && !shared.running; };
  const bool stepping = waiting || has_waiting_step();
  const std::chrono::milliseconds slice = stepping ? kWaitingEvery : kLookEvery;
  for (;;) {
    if (shared.changed.wait_for(lock, slice, done)) return Outcome::done;
    Outcome outcome = Outcome::done;
    if (closing_.leaving()) {
      if (!leaving_seen) leaving_seen = Clock::now();
      if (Clock::now() - *leaving_seen >= kLeaveGrace) outcome = Outcome::leaving;
    }
    if (processor_time(shared.clock) >= ends_at) outcome = Outcome::overran;
    if (outcome == Outcome::done) {
      if (stepping) {
        lock.unlock();
        if (waiting) {
          waiting();
        } else {
          run_waiting_step();
        }
        lock.lock();
      }
      continue;
    }
    // Left behind: the thread ends by itself after the job, taking meanwhile only what no one
    // else wants of the processor.
    shared.left_behind = true;
    left_behind_running.fetch_add(1, std::memory_order_relaxed);
    run_only_when_idle(shared.tid);
    thread_->detach();
    return outcome;
  }
}

}  // namespace js
