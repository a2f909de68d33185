// Page runtimes allow scripts a 16 MiB stack, more than a default thread has; they run on a
// thread with a stack of at least 32 MiB, so deep recursion ends in a RangeError, not a crash.
#pragma once

#include <cstddef>
#include <functional>

namespace js {

inline constexpr size_t kBigStackBytes = size_t{32} << 20;

// The stack the calling thread was given, in bytes (0 when the system doesn't say).
size_t current_thread_stack();

// Runs `work` on a new thread with a stack of `kBigStackBytes` and waits for it to end.
// A thread that can't be started is a broken invariant and stops the program.
void run_on_big_stack(const std::function<void()>& work);

}  // namespace js
