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

}  // namespace audio
