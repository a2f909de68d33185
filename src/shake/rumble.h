// Running a controller's four motors for a limited time, and stopping them when it is up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/result.h"
#include "shake/clock.h"

struct SDL_Gamepad;

namespace shake {

class Rumble {
 public:
  explicit Rumble(Clock clock = real_clock());
  Rumble(Rumble&&) noexcept;
  Rumble& operator=(Rumble&&) noexcept;
  Rumble(const Rumble&) = delete;
  Rumble& operator=(const Rumble&) = delete;
  // Stops whatever still runs: a motor is never left running by a Rumble that is gone.
  ~Rumble();

  // Runs the motors of the controller at `device` (an index into raw_controllers(), listed
  // anew): strengths 0..1, duration in milliseconds up to 5000. Replaces a running rumble of the
  // same controller; all strengths 0 or no duration stops it at once. Fails with "no such
  // controller", "it isn't a gamepad: no motors to run", or SDL's text when a motor call fails.
  Result<void> run(size_t device, double strong, double weak, double left, double right, double duration);

  // Stops every rumble whose time is up. Never fails.
  void stop_expired();

  bool running() const { return !stops_.empty(); }

 private:
  struct Stop {
    uint32_t controller;  // SDL's joystick id
    SDL_Gamepad* pad;     // held open until the stop
    Instant at;
  };
  void stop_all();

  Clock clock_;
  std::vector<Stop> stops_;
};

}  // namespace shake
