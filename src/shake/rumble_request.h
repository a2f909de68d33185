// One rumble a page asked for, as the page gave it; limits are applied where it is carried out.
#pragma once

#include <cstdint>

namespace shake {

struct RumbleRequest {
  uint64_t slot = 0;
  double strong = 0;    // heavy motor (the gamepad's left motor), 0..1
  double weak = 0;      // light motor (the gamepad's right motor), 0..1
  double duration = 0;  // ms, at most 5000
  double left = 0;      // left trigger motor, 0..1
  double right = 0;     // right trigger motor, 0..1
};

}  // namespace shake
