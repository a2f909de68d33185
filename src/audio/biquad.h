// Second-order filter coefficients, normalised so that a0 is 1.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace audio {

enum class FilterType : uint32_t { lowpass = 0, bandpass = 1 };

struct BiquadCoefficients {
  double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
};

// Type 1 is a bandpass with Q as its quality; any other type is a lowpass whose Q is a resonance
// in decibels. `fc` is taken as it is, already limited by the caller.
BiquadCoefficients biquad_coefficients(uint32_t type, double fc, double q, double rate);

// The filter taken eight frames at a time. Each output of a run of eight is a fixed mix of the
// run's inputs, the two inputs before it and the two outputs before it; only the last two
// outputs of a run carry over into the next, so runs wait on each other for two products only.
struct BiquadRuns {
  static constexpr size_t kFrames = 8;
  using Column = std::array<double, kFrames>;  // one weight for each output of a run
  // by_input[m]: the weights of the run's input m; [kFrames]: of the input just before the run;
  // [kFrames + 1]: of the one before that.
  std::array<Column, kFrames + 2> by_input{};
  Column by_last{}, by_before{};  // the weights of the output just before the run, and before it
};

BiquadRuns biquad_runs(const BiquadCoefficients& k);

}  // namespace audio
