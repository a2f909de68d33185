// The sound commands a page sends and the mixer carries out: numbered operations on the sound
// graph, and sample buffers for later SOURCE nodes.
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

namespace audio {

// A numbered sound operation: op 1..8 (audio::Op) and six arguments (0 where an operation uses
// none).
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

}  // namespace audio
