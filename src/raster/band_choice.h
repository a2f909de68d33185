// Whether a page's drawing is handed to the band worker, from the time its frames take. Two threads
// draw a frame's large calls sooner, but cost more of the processor than one (each hand-over, the
// worker's wait between calls, the caller's wait for the worker's last rows): a page whose frames
// take little of a 60 Hz frame draws alone, and one that needs the second thread gets it.
//
// Frames are judged by windows of kWindow. A page that draws alone goes over to bands when the
// median frame of kHeavyWindows windows in a row takes more than kBandAbove (one window can be
// the machine's, busy elsewhere). A page drawing in bands tries a window alone now and then (at
// first after one window, then after kTrialEvery windows, waiting twice as long each time a trial
// shows it still needs bands, up to kLongestWait), and stays alone when that window's median is
// within kBandAbove; the kGiveUpFrames-th trial frame over kTrialGiveUp ends the trial at once
// (one slow frame, a collection or a layout, doesn't).
#pragma once

#include <array>
#include <cstddef>

namespace raster {

class BandChoice {
 public:
  static constexpr std::size_t kWindow = 30;
  static constexpr double kBandAbove = 10;    // ms, about 60% of a 60 Hz frame
  static constexpr int kHeavyWindows = 2;
  static constexpr double kTrialGiveUp = 14;  // ms
  static constexpr int kGiveUpFrames = 3;
  static constexpr int kTrialEvery = 10;      // windows
  static constexpr int kLongestWait = 120;    // windows (about a minute at 60 Hz)

  // Whether the next frame is drawn in bands.
  bool banded() const { return banded_; }

  // One frame's work in ms (the page's own, from its tick's start to its take); gives banded().
  bool after_frame(double ms);

 private:
  double median();

  bool banded_ = true;
  bool trial_ = false;
  int windows_banded_ = 0;
  int slow_in_trial_ = 0;
  int heavy_windows_ = 0;  // drawing alone, in a row
  int wait_ = 1;  // windows in bands before the next trial
  std::array<double, kWindow> frames_{};
  std::size_t count_ = 0;
};

}  // namespace raster
