// Reading the start steps a run of the player or the studio writes with KESTRUNE_STEP_TIMES set:
// lines "step {name} {ms}" on its error output, in the monotonic clock that monotonic_ms reads.
#pragma once

#include <chrono>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

inline double monotonic_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The "step {name} {ms}" lines of a run's output, in order.
inline std::vector<std::pair<std::string, double>> step_times(const std::string& out) {
  std::vector<std::pair<std::string, double>> times;
  std::istringstream lines(out);
  std::string word, name;
  double at = 0;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    if (fields >> word >> name >> at && word == "step") times.emplace_back(name, at);
  }
  return times;
}
