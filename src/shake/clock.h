// Time as rumble and the controller report see it, so tests can run it faster than real time.
#pragma once

#include <chrono>
#include <functional>

namespace shake {

using Instant = std::chrono::steady_clock::time_point;

struct Clock {
  std::function<Instant()> now;
  std::function<void(std::chrono::milliseconds)> sleep;
};

// The monotonic clock and a real sleep.
Clock real_clock();

}  // namespace shake
