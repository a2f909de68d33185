// Second-order filter coefficients, normalised so that a0 is 1.
#pragma once

#include <cstdint>

namespace audio {

enum class FilterType : uint32_t { lowpass = 0, bandpass = 1 };

struct BiquadCoefficients {
  double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
};

// Type 1 is a bandpass with Q as its quality; any other type is a lowpass whose Q is a resonance
// in decibels. `fc` is taken as it is, already limited by the caller.
BiquadCoefficients biquad_coefficients(uint32_t type, double fc, double q, double rate);

}  // namespace audio
