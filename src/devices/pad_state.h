// One controller place's state as the controllers hand it to the page each frame.
#pragma once

#include <array>
#include <string>

namespace devices {

struct PadState {
  std::string name;
  // The web's standard gamepad order: 0 south, 1 east, 2 west, 3 north, 4/5 bumpers,
  // 6/7 triggers, 8 select, 9 start, 10/11 stick presses, 12-15 d-pad up/down/left/right, 16 mode.
  std::array<double, 17> buttons{};
  // Left x, left y, right x, right y, each -1..1, in the web's sense: y grows downwards.
  std::array<double, 4> axes{};
  bool standard = true;
  bool shakes = false;
  bool triggers = false;

  bool operator==(const PadState&) const = default;
};

}  // namespace devices
