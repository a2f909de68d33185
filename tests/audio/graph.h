// Building sound graphs for tests with the same commands a page sends.
#pragma once

#include <vector>

#include "audio/mixer.h"
#include "js/host_types.h"

namespace graph {

inline js::SoundCommand op(uint32_t code, double a = 0, double b = 0, double c = 0, double d = 0, double e = 0,
                           double f = 0) {
  return js::SoundOperation{code, a, b, c, d, e, f};
}
inline js::SoundCommand node(double id, double kind, double longest = 0) { return op(1, id, kind, longest); }
inline js::SoundCommand connect(double from, double to) { return op(2, from, to); }
inline js::SoundCommand value(double id, double index, double v) { return op(3, id, index, v); }
inline js::SoundCommand event(double id, double index, double kind, double v, double time, double constant = 0) {
  return op(4, id, index, kind, v, time, constant);
}
inline js::SoundCommand start(double id, double when = -1, double offset = 0) { return op(5, id, when, offset); }
inline js::SoundCommand stop(double id, double when = -1) { return op(6, id, when); }
inline js::SoundCommand set(double id, double property, double v) { return op(7, id, property, v); }
inline js::SoundCommand drop(double id) { return op(8, id); }
inline js::SoundCommand buffer(uint32_t id, std::vector<float> samples) {
  return js::SoundBuffer{id, std::move(samples)};
}

enum Kind { gain = 1, osc = 2, biquad = 3, delay = 4, source = 5, pan = 6 };

// Renders `blocks` blocks and returns the left channel (and the right, when asked).
inline std::vector<float> render(audio::Mixer& mixer, size_t blocks, std::vector<float>* right = nullptr) {
  std::vector<float> left;
  for (size_t b = 0; b < blocks; ++b) mixer.render_block();
  while (!mixer.out.empty()) {
    left.push_back(mixer.out.front());
    mixer.out.pop_front();
    if (right) right->push_back(mixer.out.front());
    mixer.out.pop_front();
  }
  return left;
}

}  // namespace graph
