// The band worker's settings as tests hold them: a threshold set for a scope, and a wait for the
// worker to start or stop.
#pragma once

#include <chrono>
#include <cstdint>
#include <thread>

#include "raster/bands.h"

namespace band_settings {

// A threshold no call reaches: every call drawn on one thread.
constexpr std::int64_t kNever = std::int64_t{1} << 60;

// Sets the threshold for a scope and puts the one before back after it.
class Threshold {
 public:
  explicit Threshold(std::int64_t pixels) { raster::set_band_threshold(pixels); }
  ~Threshold() { raster::set_band_threshold(kept_); }
  Threshold(const Threshold&) = delete;
  Threshold& operator=(const Threshold&) = delete;

 private:
  std::int64_t kept_ = raster::band_threshold();
};

// Waits up to a second for the worker count to become `n`; gives the count then.
inline int workers_becoming(int n) {
  for (int i = 0; i < 1000 && raster::band_workers() != n; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return raster::band_workers();
}

}  // namespace band_settings
