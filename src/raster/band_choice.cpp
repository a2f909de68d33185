#include "raster/band_choice.h"

#include <algorithm>

namespace raster {
namespace {

// The wait after a trial that showed the page needs bands.
int longer_wait(int wait) {
  return wait < BandChoice::kTrialEvery ? BandChoice::kTrialEvery : std::min(wait * 2, BandChoice::kLongestWait);
}

}  // namespace

double BandChoice::median() {
  std::nth_element(frames_.begin(), frames_.begin() + kWindow / 2, frames_.end());
  return frames_[kWindow / 2];
}

bool BandChoice::after_frame(double ms) {
  if (trial_ && ms > kTrialGiveUp && ++slow_in_trial_ >= kGiveUpFrames) {
    // the page needs the second thread: back to bands, and a longer wait before the next trial
    trial_ = false;
    banded_ = true;
    count_ = 0;
    windows_banded_ = 0;
    wait_ = longer_wait(wait_);
    return banded_;
  }
  frames_[count_++] = ms;
  if (count_ < kWindow) return banded_;
  count_ = 0;
  const bool heavy = median() > kBandAbove;
  if (trial_) {
    trial_ = false;
    banded_ = heavy;
    if (heavy) wait_ = longer_wait(wait_);
  } else if (banded_) {
    if (++windows_banded_ >= wait_) {
      windows_banded_ = 0;
      trial_ = true;
      slow_in_trial_ = 0;
      banded_ = false;
    }
  } else if (!heavy) {
    heavy_windows_ = 0;
  } else if (++heavy_windows_ >= kHeavyWindows) {
    heavy_windows_ = 0;
    banded_ = true;
    windows_banded_ = 0;
    wait_ = kTrialEvery;
  }
  return banded_;
}

}  // namespace raster
