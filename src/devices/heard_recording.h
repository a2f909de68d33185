// What a sound output heard, kept for the recording the user asked for (--hear): a handle that
// outlives the output, so that the thread writing the recording needs nothing else of it (the close
// watch writes it at a closing signal while the window thread may be stuck in the driver).
#pragma once

#include <filesystem>
#include <iosfwd>
#include <memory>

#include "common/result.h"

namespace devices {

struct SharedMixer;
struct Capture;

class HeardRecording {
 public:
  HeardRecording() = default;
  HeardRecording(std::shared_ptr<SharedMixer> mixer, std::shared_ptr<Capture> capture)
      : mixer_(std::move(mixer)), capture_(std::move(capture)) {}

  // Writes the capture as a WAV file and says so on `out`; nothing without a capture. Fails with
  // "{path}: {reason}" when the file can't be written (the old one, if any, is left whole).
  // The first write of any handle to the capture takes it: the capture grows no more, and every
  // later write, from any thread, writes nothing (a closing signal's and the window's close both
  // write the recording, whichever comes first).
  Result<void> write(const std::filesystem::path& path, std::ostream& out) const;

 private:
  std::shared_ptr<SharedMixer> mixer_;
  std::shared_ptr<Capture> capture_;
};

}  // namespace devices
