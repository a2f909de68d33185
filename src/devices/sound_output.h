// The program's one audio output: the default playback device, a Mixer at its rate, and a
// stream whose callback (on SDL's audio thread) renders the mixer into the device's format.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <span>

#include "audio/sound_command.h"
#include "common/result.h"
#include "devices/heard_recording.h"
#include "devices/sample_format.h"

struct SDL_AudioStream;

namespace devices {

struct SharedMixer;
struct Capture;

class SoundOutput {
 public:
  // Opens the default playback device and starts playing; writes the sound line to `out`. Fails
  // with "no sound output" when there is no playback device, "the sound output's format: {}",
  // "the sound output wants {} samples, which Kestrune doesn't write yet" for a sample format
  // it can't fill, or "the sound output: {}" / "… wouldn't start: {}" with SDL's reason.
  static Result<SoundOutput> open(bool capture, std::ostream& out);
  static Result<SoundOutput> open(bool capture);

  SoundOutput(SoundOutput&&) noexcept;
  SoundOutput& operator=(SoundOutput&&) noexcept;
  ~SoundOutput();

  // The mixer the stream plays (devices/sound_feed.h says what it holds).
  const std::shared_ptr<SharedMixer>& mixer() const { return mixer_; }
  uint16_t channels() const { return channels_; }
  SampleFormat format() const { return format_; }
  // The mixer's rate, the device's.
  double rate();

  // Applies a page's batch of commands under the lock, all at the clock as it stands.
  void feed(std::span<const audio::SoundCommand> commands);
  // The mixer's clock in seconds, for the page's sound time.
  double clock();
  // A fresh, silent mixer at the same rate in place of the old one (a game played in the studio
  // has ended); the stream plays on.
  void restart_mixer();
  // What was heard, for the recording; writes nothing without a capture.
  HeardRecording heard() const { return {mixer_, capture_}; }
  // Stops playing: the device stops at a buffer's end (which may take a buffer's time). What
  // was heard stays for the recording; the mixer is fed no more. Safe from another thread while
  // nothing else uses this output.
  void stop_playing();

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
