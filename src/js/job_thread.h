// A thread of its own (with the big stack page runtimes need) that runs one job at a time for its
// owner, who waits for each with a bound. A job that has used its budget of the thread's
// processor time, or that is still running `kLeaveGrace` after the program began leaving, is
// left behind: the owner goes on, and the thread finishes the job alone (at the lowest priority)
// and then ends, never taking another. A script's own checks stop most jobs long before that; the
// bound is for a native step the engine can't interrupt (a search through a huge string, a sort of
// a huge array-like), which nothing else can stop.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace js {

class JobThread {
 public:
  enum class Outcome : uint8_t { done, overran, leaving };

  // `leaving`, when given, stands for program_leaving() (tests give their own); it must outlive
  // the thread.
  explicit JobThread(const std::atomic<bool>* leaving = nullptr);
  JobThread(const JobThread&) = delete;
  JobThread& operator=(const JobThread&) = delete;
  // Waits for the thread, which is idle then; a thread left behind is not waited for.
  ~JobThread();

  // Runs `job` on the thread and waits for it, for at most `budget` of the thread's processor
  // time. `job` must own everything it uses: a job left behind runs on after this returns. Once a
  // job was left behind, every later one is too, at once.
  Outcome run(std::function<void()> job, std::chrono::nanoseconds budget);

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
  const std::atomic<bool>* leaving_;
};

}  // namespace js
