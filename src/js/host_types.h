// What a page hands the window loop each frame: console lines, rumble requests, sound commands.
// Plain values, shared by the page host (which queues them) and the sound and controller code
// (which carries them out).
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace js {

// One line the page said: kind is "log", "info", "debug", "warn" or "error".
struct ConsoleLine {
  std::string kind;
  std::string text;
};

// One rumble the page asked for, as the page gave it; limits are applied where it is carried out.
struct RumbleRequest {
  uint64_t slot = 0;
  double strong = 0;    // heavy motor (the gamepad's left motor), 0..1
  double weak = 0;      // light motor (the gamepad's right motor), 0..1
  double duration = 0;  // ms, at most 5000
  double left = 0;      // left trigger motor, 0..1
  double right = 0;     // right trigger motor, 0..1
};

// A numbered sound operation: op 1..8 and six arguments (0 where an operation uses none).
struct SoundOperation {
  uint32_t op = 0;
  double a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
};

// A sample buffer for later SOURCE nodes: one channel of samples under an id.
struct SoundBuffer {
  uint32_t id = 0;
  std::vector<float> samples;
};

using SoundCommand = std::variant<SoundOperation, SoundBuffer>;

}  // namespace js
