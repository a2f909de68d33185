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

// An AVX2 copy besides the plain one: a ramp divides once a frame, four frames at a time there.
[[gnu::target_clones("arch=x86-64-v3", "default")]]
void Param::fill(double t0, double dt, std::array<double, kBlockFrames>& out) {
  if (!moving()) {
    std::ranges::fill(out, value);
    return;
  }
  // Through an int, whose conversion vectorises (blocks are short).
  auto at = [t0, dt](size_t k) { return t0 + static_cast<double>(static_cast<int>(k)) * dt; };
  const ParamEvent* next = events.empty() ? nullptr : &events.front();
  if (next != nullptr && at(kBlockFrames - 1) >= next->time) {
    for (size_t k = 0; k < kBlockFrames; ++k) out[k] = value_at(at(k), dt);
    return;
  }
  // Nothing comes due: a ramp under way reads its curve (the approach waits), else the approach
  // steps once a frame, else the value holds.
  if (next != nullptr && next->kind == EventKind::linear) {
    // Copies, which the writes into `out` cannot change, so the loop vectorises.
    const double from_time = last_time, from_value = last_value;
    const double span = next->time - from_time;
    const double change = next->value - from_value;
    if (span > 0) {
      for (size_t k = 0; k < kBlockFrames; ++k) {
        const double t = t0 + static_cast<double>(static_cast<int>(k)) * dt;
        out[k] = from_value + change * std::clamp((t - from_time) / span, 0.0, 1.0);
      }
    } else {
      std::ranges::fill(out, from_value + change);
    }
  } else if (next != nullptr && next->kind == EventKind::exponential) {
    for (size_t k = 0; k < kBlockFrames; ++k) out[k] = value_at(at(k), dt);
    return;
  } else if (approaching) {
    const double keep = std::exp(-dt / time_constant);
    double v = value;
    for (size_t k = 0; k < kBlockFrames; ++k) {
      v = target + (v - target) * keep;
      out[k] = v;
    }
    last_time = at(kBlockFrames - 1);
    last_value = v;
  } else {
    std::ranges::fill(out, value);
  }
  value = out[kBlockFrames - 1];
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
