/*
 * Works out a second-order filter's coefficients from its type, corner, Q and rate, then turns the
 * filter's recurrence into weights for runs of eight frames. The second step takes the first one's
 * result as it is, already divided by a0. Neither keeps state, so both can be run again when a
 * setting changes.
 */
#include "audio/biquad.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace audio {

BiquadCoefficients biquad_coefficients(uint32_t type, double fc, double q, double rate) {
  const double w = 2 * std::numbers::pi * fc / rate;
  const double s = std::sin(w);
  const double c = std::cos(w);
  double alpha = 0;
  BiquadCoefficients k;
  if (type == static_cast<uint32_t>(FilterType::bandpass)) {
    alpha = s / (2 * std::max(q, 0.0001));
    k.b0 = alpha;
    k.b1 = 0;
    k.b2 = -alpha;
  } else {
    // Decibels become a plain factor: q = 20 gives 10, so alpha is s / 20.
    alpha = s / (2 * std::pow(10.0, q / 20));
    k.b0 = (1 - c) / 2;
    k.b1 = 1 - c;
    k.b2 = (1 - c) / 2;
  }
  const double a0 = 1 + alpha;
  k.b0 /= a0;
  k.b1 /= a0;
  k.b2 /= a0;
  k.a1 = -2 * c / a0;
  k.a2 = (1 - alpha) / a0;
  return k;
}

BiquadRuns biquad_runs(const BiquadCoefficients& k) {
  // What a run puts out from the past `x1, x2, y1, y2` and the run's inputs `x`.
  auto run = [&k](double x2, double x1, double y2, double y1, const BiquadRuns::Column& x) {
    BiquadRuns::Column y{};
    for (size_t j = 0; j < BiquadRuns::kFrames; ++j) {
      y[j] = k.b0 * x[j] + k.b1 * x1 + k.b2 * x2 - k.a1 * y1 - k.a2 * y2;
      x2 = x1;
      x1 = x[j];
      y2 = y1;
      y1 = y[j];
    }
    return y;
  };
  BiquadRuns runs;
  // The recurrence is linear, so a lone 1 in one place, with zeros elsewhere, yields that place's
  // weights.
  for (size_t m = 0; m < BiquadRuns::kFrames; ++m) {
    BiquadRuns::Column x{};
    x[m] = 1;
    runs.by_input[m] = run(0, 0, 0, 0, x);
  }
  runs.by_input[BiquadRuns::kFrames] = run(0, 1, 0, 0, {});
  runs.by_input[BiquadRuns::kFrames + 1] = run(1, 0, 0, 0, {});
  runs.by_last = run(0, 0, 0, 1, {});
  runs.by_before = run(0, 0, 1, 0, {});
  return runs;
}

}  // namespace audio
