// The machine's controllers as SDL lists them for rumble: every joystick, in SDL's order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace shake {

struct Seen {
  std::string name;      // as the system names it; empty when it has none
  std::string kind;      // "Gamepad" for a gamepad, else empty
  bool shakes = false;   // it has motors
  bool triggers = false; // it has motors behind its triggers
};

// The joystick ids, in SDL's order; empty when SDL's controllers are not open.
std::vector<uint32_t> raw_controllers();

// One record per raw controller, in the same order. Never fails.
std::vector<Seen> list();

// The list in its debug form: [Seen { name: "…", kind: "…", shakes: true, triggers: false }, …].
std::string debug_list(const std::vector<Seen>& seen);

}  // namespace shake
