// A thread of its own (with the big stack page runtimes need) that runs one job at a time for its
// owner, who waits for each with a bound. A job that has used its budget of the thread's
// processor time, or that is still running `kLeaveGrace` on the clock after a close reached it
// (js/leaving.h: whatever it waits on, a native step or the kernel), is left behind: the owner
// goes on, and the thread finishes the job alone and then ends, never taking another. A script's
// own checks stop most jobs long before that; the bound is for a native step the engine can't
// interrupt (a search through a huge string, a sort of a huge array-like), which nothing else can
// stop, and for a call that waits in the kernel.
//
// A wait whose owner gave no `waiting` of its own runs the waiting thread's WaitingStep, when it
// has one: the studio's window thread sets one once its window can draw, so that no page or block
// it waits on (the bench, a marked block read) keeps it from drawing and hearing its close.
//
// What a left-behind thread costs is bounded: it runs only on processor time nobody else wants
// (SCHED_IDLE), and at most `kMostLeftBehind` are left at once; while that many are, no page or
// block starts (left_behind_refusal says why, and that closing the program ends them). Its job
// and its own record are freed when it ends.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "js/leaving.h"

namespace js {

class BigStackThread;

// How many threads left behind may run at once, each holding the page it was left with.
inline constexpr int kMostLeftBehind = 4;

// How many threads are left behind and still running.
int left_behind_threads();
// The text a new page or block is refused with while the most threads are left behind; none
// while fewer are.
std::optional<std::string> left_behind_refusal();
// The most, `kMostLeftBehind` unless a test that leaves many stuck pages in one process raises it.
void set_most_left_behind(int most);

// The calling thread's waiting step from now until this is dropped: called about every
// `JobThread::kWaitingEvery` while the thread waits on a job, or on anything that waits as a job
// does (run_waiting_step), that was given no step of its own. Made and dropped on the same
// thread. The step must not wait on a page: a wait it begins runs no step.
class WaitingStep {
 public:
  explicit WaitingStep(std::function<void()> step);
  // The thread's earlier step again.
  ~WaitingStep();
  WaitingStep(const WaitingStep&) = delete;
  WaitingStep& operator=(const WaitingStep&) = delete;

 private:
  std::function<void()> step_;
  std::function<void()>* before_;
};

// Whether the calling thread has a waiting step that isn't running already.
bool has_waiting_step();
// Runs the calling thread's waiting step, when has_waiting_step().
void run_waiting_step();

class JobThread {
 public:
  enum class Outcome : uint8_t { done, overran, leaving };

  // `closing`: the closes that leave a job behind (the program's, and its own when given).
  explicit JobThread(PageClosing closing = {});
  JobThread(const JobThread&) = delete;
  JobThread& operator=(const JobThread&) = delete;
  // Waits for the thread, which is idle then; a thread left behind is not waited for.
  ~JobThread();

  // Runs `job` on the thread and waits for it, for at most `budget` of the thread's processor
  // time. `job` must own everything it uses: a job left behind runs on after this returns. Once a
  // job was left behind, every later one is too, at once. `waiting`, when given, is called on
  // the caller's thread about every `kWaitingEvery` while the job runs (to keep a window drawing
  // and hearing its close); it must not run a job on this thread. Without it, the caller's
  // thread's WaitingStep runs, when it has one.
  Outcome run(std::function<void()> job, std::chrono::nanoseconds budget, const std::function<void()>& waiting = {});

  // How often `waiting` is called: a frame's time.
  static constexpr std::chrono::milliseconds kWaitingEvery{16};

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
  std::unique_ptr<BigStackThread> thread_;
  PageClosing closing_;
};

}  // namespace js
