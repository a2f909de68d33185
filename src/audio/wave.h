// The oscillator's wave shapes, with the square and sawtooth edges smoothed by a polynomial
// band-limited step so that they alias less.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>

namespace audio {

enum class WaveType : uint32_t { sine = 0, square = 1, sawtooth = 2, triangle = 3 };

// x less its whole part.
inline double frac(double x) { return x - std::trunc(x); }

// The correction around a step at phase 0, for a phase x (0..1) and a width d (the phase
// increment a frame, at most 0.5).
inline double blep(double x, double d) {
  if (x < d) {
    const double u = x / d;
    return 2 * u - u * u - 1;
  }
  if (x > 1 - d) {
    const double u = (x - 1) / d;
    return u * u + 2 * u + 1;
  }
  return 0;
}

// One sample of the wave at phase p (0 to below 1); d = 0 gives the unsmoothed shape. Any wave
// number that is not a known shape gives a sine.
inline double wave_sample(uint32_t wave, double p, double d) {
  switch (static_cast<WaveType>(wave)) {
    case WaveType::square: {
      double v = p < 0.5 ? 1 : -1;
      if (d > 0) v = v + blep(p, d) - blep(frac(p + 0.5), d);
      return v;
    }
    case WaveType::sawtooth: {
      const double q = frac(p + 0.5);
      double v = 2 * q - 1;
      if (d > 0) v = v - blep(q, d);
      return v;
    }
    case WaveType::triangle:
      if (p < 0.25) return 4 * p;
      if (p < 0.75) return 2 - 4 * p;
      return 4 * p - 4;
    default:
      return std::sin(2 * std::numbers::pi * p);
  }
}

}  // namespace audio
