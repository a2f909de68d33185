// The oscillator's wave shapes, with the square and sawtooth edges smoothed by a polynomial
// band-limited step so that they alias less. Every shape is written without branches (both
// sides of a choice are worked out and one is kept), so that a loop over a block of phases
// vectorises.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>

namespace audio {

enum class WaveType : uint32_t { sine = 0, square = 1, sawtooth = 2, triangle = 3 };

// x less its whole part, for x from 0 to below 2.
template <typename T>
inline T frac_below_two(T x) {
  return x >= 1 ? x - 1 : x;
}

// sin(2πp) for a phase p from 0 to below 1: the phase is folded into a quarter turn either side
// of 0 and the sine's series taken there, to its x^15 term in double (within 1e-11) and to its
// x^13 term in float (within a float's resolution).
template <typename T>
inline T sine_of_phase(T p) {
  T s = p - T(0.5);  // sin(2πp) = -sin(2πs), s in [-0.5, 0.5)
  const T edge = s < 0 ? T(-0.5) : T(0.5);
  s = std::abs(s) > T(0.25) ? edge - s : s;  // sin(2π(±0.5 - s)) = sin(2πs)
  const T x = T(2 * std::numbers::pi) * s;
  const T x2 = x * x;
  T series = 0;
  if constexpr (sizeof(T) > sizeof(float)) series = T(-1.0 / 1307674368000.0);  // -1/15!
  series = series * x2 + T(1.0 / 6227020800.0);
  series = series * x2 - T(1.0 / 39916800.0);
  series = series * x2 + T(1.0 / 362880.0);
  series = series * x2 - T(1.0 / 5040.0);
  series = series * x2 + T(1.0 / 120.0);
  series = series * x2 - T(1.0 / 6.0);
  series = series * x2 + T(1);
  return -(x * series);
}

// The correction around a step at phase 0, for a phase x (0..1) and a width d (the phase
// increment a frame, at most 0.5; 0 gives none).
template <typename T>
inline T blep(T x, T d) {
  const T safe = d > 0 ? d : T(1);
  const T rising = x / safe;
  const T falling = (x - 1) / safe;
  const T before = 2 * rising - rising * rising - 1;
  const T after = falling * falling + 2 * falling + 1;
  return x < d ? before : (x > 1 - d ? after : T(0));
}

// One sample of a shape at phase p (0 to below 1); d = 0 gives the unsmoothed shape.
template <WaveType shape, typename T>
inline T shape_sample(T p, T d) {
  if constexpr (shape == WaveType::square) {
    const T v = p < T(0.5) ? T(1) : T(-1);
    return v + blep(p, d) - blep(frac_below_two(p + T(0.5)), d);
  } else if constexpr (shape == WaveType::sawtooth) {
    const T q = frac_below_two(p + T(0.5));
    return 2 * q - 1 - blep(q, d);
  } else if constexpr (shape == WaveType::triangle) {
    return p < T(0.25) ? 4 * p : (p < T(0.75) ? 2 - 4 * p : 4 * p - 4);
  } else {
    return sine_of_phase(p);
  }
}

// One sample of the wave at phase p (0 to below 1). Any wave number that is not a known shape
// gives a sine.
inline double wave_sample(uint32_t wave, double p, double d) {
  switch (static_cast<WaveType>(wave)) {
    case WaveType::square:
      return shape_sample<WaveType::square>(p, d);
    case WaveType::sawtooth:
      return shape_sample<WaveType::sawtooth>(p, d);
    case WaveType::triangle:
      return shape_sample<WaveType::triangle>(p, d);
    default:
      return shape_sample<WaveType::sine>(p, d);
  }
}

}  // namespace audio
