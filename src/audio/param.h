// A node parameter with its scheduled changes, in the manner of an AudioParam: setValueAtTime,
// linearRampToValueAtTime, exponentialRampToValueAtTime and setTargetAtTime.
#pragma once

#include <array>
#include <cstdint>
#include <deque>

#include "audio/block_size.h"

namespace audio {

enum class EventKind : uint64_t { set_at = 0, linear = 1, exponential = 2, target = 3 };

struct ParamEvent {
  EventKind kind = EventKind::set_at;
  double time_constant = 0;  // seconds, TARGET only
  double value = 0;
  double time = 0;  // seconds on the mixer's clock
};

struct Param {
  bool approaching = false;  // a TARGET approach is running
  double target = 0;
  double time_constant = 1e-6;  // of the running approach, never below 1e-6
  std::deque<ParamEvent> events;  // in time order; equal times in the order scheduled
  double value = 0;
  double last_time = 0;  // where the next ramp starts from
  double last_value = 0;

  explicit Param(double initial = 0) : value(initial), last_value(initial) {}

  // Whether a reading could give anything but `value`.
  bool moving() const { return approaching || !events.empty(); }

  // The value at time t, consuming the events that have come due; `step` is the time since the
  // previous reading, by which a running approach advances. Times must not decrease.
  double value_at(double t, double step);

  // The values at the frames t0 + k·dt (k from 0) of a block, each as value_at(t0 + k·dt, dt)
  // gives it. When no event comes due inside the block they are worked out without the queue.
  void fill(double t0, double dt, std::array<double, kBlockFrames>& out);

  // Inserts the event after every event of an earlier or equal time. On an idle parameter the
  // next ramp is first anchored at the value it has now.
  void schedule(ParamEvent event, double now);

  // A plain value set at `now`: ends a running approach and leaves the queue alone.
  void set_value(double v, double now);
};

}  // namespace audio
