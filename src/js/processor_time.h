// A thread's processor time, read from its clock (CLOCK_THREAD_CPUTIME_ID for the calling thread,
// pthread_getcpuclockid's for another): what the script limits count, as a machine busy with other
// work slows it no more than it slows the script.
#pragma once

#include <time.h>

#include <chrono>

namespace js {

// Never fails: a clock that can't be read (its thread has ended, so the clock id is no longer
// valid) reads as 0, and a limit counted by it doesn't pass.
inline std::chrono::nanoseconds processor_time(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

}  // namespace js
