// Page runtimes allow scripts a 16 MiB stack, more than a default thread has; they run on a
// thread with a stack of at least 32 MiB, so deep recursion ends in a RangeError, not a crash.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <functional>
#include <memory>

namespace js {

inline constexpr size_t kBigStackBytes = size_t{32} << 20;

// The stack the calling thread was given, in bytes (0 when the system doesn't say).
size_t current_thread_stack();

// Runs `work` on a new thread with a stack of `kBigStackBytes` and waits for it to end.
// A thread that can't be started is a broken invariant and stops the program.
void run_on_big_stack(const std::function<void()>& work);

// `work` started on a new thread with a stack of `kBigStackBytes`, waited for by join() or when
// dropped (unless detached: then `work` must own all it uses). A thread that can't be started is a broken invariant and stops the program.
class BigStackThread {
 public:
  explicit BigStackThread(std::function<void()> work);
  BigStackThread(const BigStackThread&) = delete;
  BigStackThread& operator=(const BigStackThread&) = delete;
  ~BigStackThread();

  // Waits for the work to end (at once when it has been waited for).
  void join();
  // Lets the thread go on alone: it is never waited for, and its end frees it.
  void detach();

 private:
  std::shared_ptr<std::function<void()>> work_;  // where the thread finds it; shared with a detached thread
  pthread_t thread_{};
  bool let_go_ = false;  // joined or detached
};

}  // namespace js
