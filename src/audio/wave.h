// The oscillator's wave shapes, with the square and sawtooth edges smoothed by a polynomial
// band-limited step so that they alias less.
#pragma once

#include <cstdint>

namespace audio {

enum class WaveType : uint32_t { sine = 0, square = 1, sawtooth = 2, triangle = 3 };

// The correction around a step at phase 0, for a phase x (0..1) and a width d (the phase
// increment a frame, at most 0.5).
double blep(double x, double d);

// One sample of the wave at phase p (0 to below 1); d = 0 gives the unsmoothed shape. Any wave
// number that is not a known shape gives a sine.
double wave_sample(uint32_t wave, double p, double d);

}  // namespace audio
