// The frame deadline that paces the player: one period a frame, never lagging now by more than
// one period, so a slow frame is caught up once and not many times over.
#pragma once

#include <algorithm>
#include <chrono>

namespace kestrune {

using Clock = std::chrono::steady_clock;

// One frame period of the pacing deadline.
inline constexpr Clock::duration kFramePeriod = std::chrono::nanoseconds(16'666'667);

struct FramePacing {
  Clock::time_point deadline;

  // At the start of a frame: the deadline is raised to at least now less one period.
  void frame_started(Clock::time_point now) { deadline = std::max(deadline, now - kFramePeriod); }
  // At its end: the instant to sleep until before the next frame.
  Clock::time_point frame_ended() { return deadline += kFramePeriod; }
};

}  // namespace kestrune
