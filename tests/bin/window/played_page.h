// The player run to its end by a benchmark: what it printed, and the processor time its process
// used after its start settled.
#pragma once

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "common/format.h"

namespace played_page {

// The processor time (ms) a process has used, from /proc; 0 when it can't be read.
inline double process_cpu_ms(long pid) {
  FILE* file = std::fopen(common::format("/proc/{}/stat", pid).c_str(), "r");
  if (file == nullptr) return 0;
  std::array<char, 1024> line{};
  const std::size_t got = std::fread(line.data(), 1, line.size() - 1, file);
  std::fclose(file);
  const std::string text(line.data(), got);
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  unsigned long user = 0, system = 0;
  // After the name: state, then 10 fields before utime and stime.
  if (std::sscanf(text.c_str() + close + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &user, &system) != 2)
    return 0;
  return static_cast<double>(user + system) * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The machine's load over the last minute (what uptime shows first), as /proc/loadavg gives it.
inline std::string load_now() {
  FILE* file = std::fopen("/proc/loadavg", "r");
  if (file == nullptr) return "?";
  std::array<char, 32> first{};
  const int got = std::fscanf(file, "%31s", first.data());
  std::fclose(file);
  return got == 1 ? std::string(first.data()) : "?";
}

struct Played {
  std::string out;
  double cpu_ms = 0;  // from `settle` seconds after the start to `until` (or the end)
};

// Runs the player to its end; what it printed and the processor time it used from `settle`
// seconds after the start to `until` seconds, while it still plays, as a browser's time is read
// (its shot written and its going left out), or with none to the end (read as it ends, before it
// is reaped).
inline Played play(const std::string& command, int settle, std::optional<int> until = std::nullopt) {
  Played played;
  FILE* pipe = ::popen(("echo $$; exec " + command).c_str(), "r");
  if (pipe == nullptr) return played;
  long pid = 0;
  if (std::fscanf(pipe, "%ld\n", &pid) != 1) {
    ::pclose(pipe);
    return played;
  }
  std::this_thread::sleep_for(std::chrono::seconds(settle));
  const double before = process_cpu_ms(pid);
  if (until) {
    std::this_thread::sleep_for(std::chrono::seconds(*until - settle));
    played.cpu_ms = process_cpu_ms(pid) - before;
  }
  std::array<char, 4096> buffer{};
  while (const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), pipe)) played.out.append(buffer.data(), got);
  if (!until) played.cpu_ms = process_cpu_ms(pid) - before;
  ::pclose(pipe);
  return played;
}

// What the player's status lines said of each second after the first `settle` (which hold the
// start): the frames in all, and each second's frames and page's work (where the line says it).
struct Seconds {
  double frames = 0;
  std::vector<double> fps, work;
};

// The seconds after the first `settle`, up to `until` where given.
inline Seconds seconds_shown(const std::string& out, int settle, std::optional<int> until = std::nullopt) {
  static const std::regex kStatus(R"( · Kestrune · (\d+) fps(?: · the page's work ([\d.]+) ms)?)");
  Seconds seconds;
  int second = 0;
  for (auto it = std::sregex_iterator(out.begin(), out.end(), kStatus); it != std::sregex_iterator(); ++it) {
    if (++second <= settle) continue;
    if (until && second > *until) break;
    seconds.frames += std::stod((*it)[1]);
    seconds.fps.push_back(std::stod((*it)[1]));
    if ((*it)[2].matched) seconds.work.push_back(std::stod((*it)[2]));
  }
  return seconds;
}

}  // namespace played_page
