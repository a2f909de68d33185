#include "devices/heard_recording.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <vector>

#include "audio/wav.h"
#include "common/files.h"
#include "common/format.h"
#include "devices/sound_feed.h"

namespace devices {

Result<void> HeardRecording::write(const std::filesystem::path& path, std::ostream& out) const {
  if (!capture_) return {};
  double rate = 0;
  size_t count = 0;
  {
    // The mixer's lock, then the capture's: the one place that holds both, and only long enough
    // to read the rate and how much has been captured.
    std::lock_guard hold_mixer(mixer_->lock);
    rate = mixer_->mixer.rate();
    std::lock_guard hold_capture(capture_->lock);
    if (capture_->taken) return {};
    capture_->taken = true;
    count = capture_->samples.size();
  }
  // The capture only grows at its end, so what was there is copied a slice at a time, each under
  // the capture's lock for a few microseconds: the audio thread never waits out a long copy.
  constexpr size_t kSlice = 1 << 15;
  std::vector<float> samples(count);
  for (size_t at = 0; at < count; at += kSlice) {
    const size_t length = std::min(kSlice, count - at);
    std::lock_guard hold_capture(capture_->lock);
    std::copy_n(capture_->samples.begin() + static_cast<std::ptrdiff_t>(at), length,
                samples.begin() + static_cast<std::ptrdiff_t>(at));
  }
  const double whole_rate = std::isnan(rate) ? 0 : std::trunc(std::clamp(rate, 0.0, 4294967295.0));
  const auto bytes = audio::write_wav(samples, static_cast<uint32_t>(whole_rate));
  TRY(common::write_file_atomically(path, bytes));
  const double seconds = whole_rate > 0 ? static_cast<double>(samples.size()) * 0.5 / whole_rate : 0;
  out << common::format("heard {} ({:.1f} s at {} samples a second)\n", path.string(), seconds,
                     static_cast<uint64_t>(whole_rate));
  return {};
}

}  // namespace devices
