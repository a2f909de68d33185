// The controllers of one window: every connected gamepad kept in a stable place, read once a
// frame in the web's standard layout, and paired with its rumble device.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <vector>

#include "devices/pad_state.h"
#include "shake/rumble_request.h"
#include "shake/clock.h"
#include "shake/controllers.h"
#include "shake/rumble.h"

struct SDL_Gamepad;

namespace devices {

// Axis changes smaller than this are dropped, as jitter.
inline constexpr double kAxisChangeFilter = 0.01;
// An analogue trigger counts as pressed from this value until it falls to the release value.
inline constexpr double kPressThreshold = 0.75;
inline constexpr double kReleaseThreshold = 0.65;

class Pads {
 public:
  // Opens SDL's gamepads (its built-in mappings and SDL_GAMECONTROLLERCONFIG's). On failure
  // writes "no controllers: …" to `err` and gives none.
  static std::optional<Pads> open(std::ostream& err, shake::Clock clock = shake::real_clock());
  static std::optional<Pads> open();
  // Where later failures (a rumble refused) are written from now on.
  void report_to(std::ostream& err) { err_ = &err; }

  Pads(Pads&&) noexcept;
  Pads& operator=(Pads&&) noexcept;
  Pads(const Pads&) = delete;
  Pads& operator=(const Pads&) = delete;
  ~Pads();

  // One entry per place, in place order: a state, or none for a free place. Never waits.
  std::vector<std::optional<PadState>> poll();
  // Polls at once, then every 50 ms until `seconds` have passed, stopping expired rumbles.
  std::vector<std::optional<PadState>> poll_for(double seconds);
  // Carries out one rumble on the device paired with its place; the first failure is reported.
  void rumble(const shake::RumbleRequest& request);

  shake::Rumble& rumbles() { return rumble_; }
  // Whether any place is paired with a device that has motors.
  bool has_rumble_devices() const;

 private:
  struct Place {
    uint32_t id = 0;  // SDL's joystick id
    SDL_Gamepad* pad = nullptr;
    std::array<double, 6> axes{};  // left x, left y, right x, right y, left trigger, right trigger
    std::array<bool, 2> trigger_pressed{};
  };
  struct Paired {
    size_t device = 0;
    shake::Seen seen;
  };

  Pads(std::ostream& err, shake::Clock clock);
  void close();
  void pair_again();
  PadState state_of(Place& place, size_t index);

  std::ostream* err_;
  shake::Clock clock_;
  bool subsystem_ = false;
  std::vector<std::optional<Place>> slots_;
  std::vector<std::optional<Paired>> pairs_;
  shake::Rumble rumble_;
  std::optional<shake::Instant> paired_at_;
  bool warned_ = false;
};

}  // namespace devices
