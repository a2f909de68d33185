#include "audio/param.h"

#include <algorithm>
#include <cmath>

namespace audio {

namespace {

constexpr double kShortestTimeConstant = 1e-6;

}  // namespace

double Param::value_at(double t, double step) {
  if (events.empty() && !approaching) return value;
  while (!events.empty()) {
    const ParamEvent& event = events.front();
    const bool due = t >= event.time;
    switch (event.kind) {
      case EventKind::set_at:
      case EventKind::linear:
      case EventKind::exponential:
        if (due) {
          value = event.value;
          last_time = event.time;
          last_value = event.value;
          approaching = false;
          events.pop_front();
          continue;
        }
        if (event.kind == EventKind::set_at) break;
        {
          double u = 1;
          if (event.time > last_time) u = std::clamp((t - last_time) / (event.time - last_time), 0.0, 1.0);
          if (event.kind == EventKind::linear) {
            value = last_value + (event.value - last_value) * u;
          } else if (event.value * last_value > 0) {
            value = last_value * std::pow(event.value / last_value, u);
          } else {
            value = last_value;  // a ramp through 0 holds, then jumps at its time
          }
        }
        return value;  // the approach does not advance while a ramp is under way
      default:  // target
        if (due) {
          last_time = event.time;
          last_value = value;
          approaching = true;
          target = event.value;
          time_constant = std::isnan(event.time_constant)
                              ? kShortestTimeConstant
                              : std::max(event.time_constant, kShortestTimeConstant);
          events.pop_front();
          continue;
        }
        break;
    }
    break;
  }
  if (approaching) {
    value = target + (value - target) * std::exp(-step / time_constant);
    last_time = t;
    last_value = value;
  }
  return value;
}

void Param::schedule(ParamEvent event, double now) {
  if (std::isnan(event.time)) event.time = now;
  if (events.empty() && !approaching) {
    last_time = std::max(last_time, std::min(event.time, now));
    last_value = value;
  }
  auto later = std::upper_bound(events.begin(), events.end(), event.time,
                                [](double time, const ParamEvent& queued) { return time < queued.time; });
  events.insert(later, event);
}

void Param::set_value(double v, double now) {
  value = v;
  last_time = now;
  last_value = v;
  approaching = false;
}

}  // namespace audio
