/*
 * Works out the page clock from the steady clock or the last tick.
 */
#include "js/host_state.h"

namespace js {

double HostState::now() const {
  if (!start) return last_now;
  auto elapsed = std::chrono::steady_clock::now() - *start;
  if (elapsed.count() < 0) elapsed = {};
  auto seconds = std::chrono::floor<std::chrono::seconds>(elapsed);
  auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed - seconds);
  // With 2.5 seconds gone this gives 1000 + 2500 = 3500.
  return 1000 + (static_cast<double>(seconds.count()) + static_cast<double>(nanos.count()) / 1e9) * 1000;
}

}  // namespace js
