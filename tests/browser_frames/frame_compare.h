// Comparing two RGB pictures of one size: the peak signal-to-noise ratio and the share of pixels
// with a channel off by more than a few levels.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <span>

namespace browser_frames {

struct Difference {
  double psnr;      // in dB; infinity for identical pictures
  double off_share; // pixels with any channel off by more than `levels`, over all pixels
};

inline Difference compare_rgb(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b, int levels) {
  double squares = 0;
  std::size_t off = 0;
  const std::size_t pixels = a.size() / 3;
  for (std::size_t p = 0; p < pixels; ++p) {
    bool far = false;
    for (std::size_t c = 0; c < 3; ++c) {
      const int d = int{a[p * 3 + c]} - int{b[p * 3 + c]};
      squares += double(d) * d;
      far = far || std::abs(d) > levels;
    }
    if (far) ++off;
  }
  const double mean = squares / double(a.size());
  const double psnr = mean == 0 ? std::numeric_limits<double>::infinity() : 10 * std::log10(255.0 * 255.0 / mean);
  return {psnr, double(off) / double(pixels)};
}

}  // namespace browser_frames
