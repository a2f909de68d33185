// The program's one audio output: the default playback device, a Mixer at its rate, and a
// stream whose callback (on SDL's audio thread) renders the mixer into the device's format.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "audio/mixer.h"
#include "audio/wav.h"
#include "common/result.h"
#include "devices/sample_format.h"
#include "js/host_types.h"

struct SDL_AudioStream;

namespace devices {

// The mixer as the window thread and the audio thread share it. Lock order: this mutex before
// a capture's.
struct SharedMixer {
  std::mutex lock;
  audio::Mixer mixer;
  explicit SharedMixer(double rate) : mixer(rate) {}
};

// Everything played, kept for a recording: interleaved stereo f32.
struct Capture {
  std::mutex lock;
  std::vector<float> samples;
  uint64_t limit = audio::wav_sample_limit;  // what one WAV file can hold
  bool full = false;
};

// What a data callback works with; one per stream, never shared.
struct CallbackState {
  std::vector<float> scratch;  // interleaved stereo, reused
  std::shared_ptr<SharedMixer> mixer;
  uint16_t channels = 2;
  std::shared_ptr<Capture> capture;  // null without a recording
  std::ostream* warnings = nullptr;  // where a full recording is said; null: standard error
};

// Fill one device buffer (interleaved, the state's channel count per frame) with what the mixer
// renders: mono devices get (left + right) / 2, channels past the second silence.
void fill_f32(CallbackState& state, std::span<float> device);
void fill_i32(CallbackState& state, std::span<int32_t> device);
void fill_i16(CallbackState& state, std::span<int16_t> device);
void fill_u16(CallbackState& state, std::span<uint16_t> device);

// The fill for a device's sample format (an SDL_AudioFormat), or the refusal.
Result<SampleFormat> choose_format(uint16_t sdl_format);

class SoundOutput {
 public:
  // Opens the default playback device and starts playing; writes the sound line to `out`.
  static Result<SoundOutput> open(bool capture, std::ostream& out);
  static Result<SoundOutput> open(bool capture);

  SoundOutput(SoundOutput&&) noexcept;
  SoundOutput& operator=(SoundOutput&&) noexcept;
  ~SoundOutput();

  const std::shared_ptr<SharedMixer>& mixer() const { return mixer_; }
  uint16_t channels() const { return channels_; }
  SampleFormat format() const { return format_; }
  // The mixer's rate, the device's.
  double rate();

  // Applies a page's batch of commands under the lock, all at the clock as it stands.
  void feed(std::span<const js::SoundCommand> commands);
  // The mixer's clock in seconds, for the page's sound time.
  double clock();
  // A fresh, silent mixer at the same rate in place of the old one (a game played in the studio
  // has ended); the stream plays on.
  void restart_mixer();
  // Writes the capture as a WAV file and says so on `out`; nothing without a capture.
  Result<void> write_heard(const std::filesystem::path& path, std::ostream& out);

 private:
  SoundOutput() = default;
  void close();

  std::shared_ptr<SharedMixer> mixer_;
  std::shared_ptr<Capture> capture_;
  std::unique_ptr<struct StreamFeed> feed_;  // outlives the stream, which points at it
  SDL_AudioStream* stream_ = nullptr;
  uint16_t channels_ = 2;
  SampleFormat format_ = SampleFormat::f32;
  bool subsystem_ = false;
};

}  // namespace devices
