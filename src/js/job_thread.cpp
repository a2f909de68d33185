#include "js/job_thread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <optional>

#include "common/invariant.h"
#include "js/big_stack.h"
#include "js/leaving.h"
#include "js/processor_time.h"

namespace js {
namespace {

// How often a wait looks at the job's processor time and the leaving flag; a job that ends wakes
// it at once.
constexpr std::chrono::milliseconds kLookEvery{50};

using Clock = std::chrono::steady_clock;

}  // namespace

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
  std::unique_ptr<BigStackThread> thread;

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

JobThread::JobThread(const std::atomic<bool>* leaving)
    : shared_(std::make_shared<Shared>()), leaving_(leaving != nullptr ? leaving : &program_leaving()) {
  shared_->thread = std::make_unique<BigStackThread>([shared = shared_] { shared->serve(); });
}

JobThread::~JobThread() {
  std::unique_lock lock(shared_->mutex);
  if (shared_->left_behind) return;  // detached when it was left
  shared_->quit = true;
  shared_->changed.notify_all();
  std::unique_ptr<BigStackThread> thread = std::move(shared_->thread);
  lock.unlock();
  thread->join();
}

JobThread::Outcome JobThread::run(std::function<void()> job, std::chrono::nanoseconds budget) {
  Shared& shared = *shared_;
  std::unique_lock lock(shared.mutex);
  if (shared.left_behind) return Outcome::overran;
  shared.changed.wait(lock, [&] { return shared.started; });
  const std::chrono::nanoseconds ends_at = processor_time(shared.clock) + budget;
  shared.job = std::move(job);
  shared.changed.notify_all();
  std::optional<Clock::time_point> leaving_seen;
  const auto done = [&] { return !shared.job && !shared.running; };
  for (;;) {
    if (shared.changed.wait_for(lock, kLookEvery, done)) return Outcome::done;
    Outcome outcome = Outcome::done;
    if (leaving_->load(std::memory_order_relaxed)) {
      if (!leaving_seen) leaving_seen = Clock::now();
      if (Clock::now() - *leaving_seen >= kLeaveGrace) outcome = Outcome::leaving;
    }
    if (processor_time(shared.clock) >= ends_at) outcome = Outcome::overran;
    if (outcome == Outcome::done) continue;
    // Left behind: the thread ends by itself after the job, at the lowest priority meanwhile so
    // that a step that never ends takes as little as it can from the rest of the program.
    shared.left_behind = true;
    setpriority(PRIO_PROCESS, static_cast<id_t>(shared.tid), 19);
    shared.thread->detach();
    return outcome;
  }
}

}  // namespace js
