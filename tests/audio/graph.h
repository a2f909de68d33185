// Building sound graphs for tests with the same commands a page sends.
#pragma once

#include <vector>

#include "audio/mixer.h"
#include "audio/sound_command.h"

namespace graph {

// The mixer's rate in these tests (the rate a sound device usually runs at).
inline constexpr double kRate = 48000;

inline audio::SoundCommand op(uint32_t code, double a = 0, double b = 0, double c = 0, double d = 0, double e = 0,
                           double f = 0) {
  return audio::SoundOperation{code, a, b, c, d, e, f};
}
inline audio::SoundCommand node(double id, double kind, double longest = 0) { return op(1, id, kind, longest); }
inline audio::SoundCommand connect(double from, double to) { return op(2, from, to); }
inline audio::SoundCommand value(double id, double index, double v) { return op(3, id, index, v); }
inline audio::SoundCommand event(double id, double index, double kind, double v, double time, double constant = 0) {
  return op(4, id, index, kind, v, time, constant);
}
inline audio::SoundCommand start(double id, double when = -1, double offset = 0) { return op(5, id, when, offset); }
inline audio::SoundCommand stop(double id, double when = -1) { return op(6, id, when); }
inline audio::SoundCommand set(double id, double property, double v) { return op(7, id, property, v); }
inline audio::SoundCommand drop(double id) { return op(8, id); }
inline audio::SoundCommand buffer(uint32_t id, std::vector<float> samples) {
  return audio::SoundBuffer{id, std::move(samples)};
}

enum Kind { gain = 1, osc = 2, biquad = 3, delay = 4, source = 5, pan = 6 };

// Renders `blocks` blocks and returns the left channel (and the right, when asked).
inline std::vector<float> render(audio::Mixer& mixer, size_t blocks, std::vector<float>* right = nullptr) {
  std::vector<float> stereo(2 * audio::kBlockFrames * blocks);
  mixer.take(stereo);
  std::vector<float> left;
  for (size_t i = 0; i < stereo.size(); i += 2) {
    left.push_back(stereo[i]);
    if (right) right->push_back(stereo[i + 1]);
  }
  return left;
}

}  // namespace graph
