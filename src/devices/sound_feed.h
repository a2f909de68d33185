// Inside the sound output: the mixer and the capture as the window thread and SDL's audio
// thread share them, and the fills that turn the mixer's stereo into a device's samples. Only
// devices/sound_output.cpp and its tests include this.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <ostream>
#include <span>
#include <vector>

#include "audio/mixer.h"
#include "audio/wav.h"
#include "common/result.h"
#include "devices/sample_format.h"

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
  uint64_t limit = audio::kWavSampleLimit;  // what one WAV file can hold
  bool full = false;
  // Taken for the recording's one write: it grows no more, and a second write writes nothing.
  bool taken = false;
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

// The fill for a device's sample format (an SDL_AudioFormat). Fails with "the sound output wants
// {} samples, which Kestrune doesn't write yet" for any format but f32, s32 and s16.
Result<SampleFormat> choose_format(uint16_t sdl_format);

}  // namespace devices
