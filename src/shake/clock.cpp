/*
 * Fills a Clock with callbacks that capture nothing, so copies of it share no state.
 */
#include "shake/clock.h"

#include <thread>

namespace shake {

Clock real_clock() {
  return Clock{
      .now = [] { return std::chrono::steady_clock::now(); },
      .sleep = [](std::chrono::milliseconds time) { std::this_thread::sleep_for(time); },
  };
}

}  // namespace shake
