/*
 * Opens the default playback device and keeps it fed from a mixer shared between two threads. When
 * SDL wants data, on_audio picks the buffer for the device's format, fill renders stereo from the
 * mixer under its lock, copies it to the capture if there is one, and converts it frame by frame.
 * The other thread reaches the same mixer through feed, clock and restart_mixer, each under that
 * lock. Teardown has a fixed order: the stream goes first, then the feed its callback reads, then
 * the audio subsystem.
 */
#include "devices/sound_output.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <utility>

#include "common/files.h"
#include "common/format.h"
#include "devices/sound_feed.h"

namespace devices {

namespace {

// Appends to the capture up to what a WAV file holds; true when it just became full.
bool append_capture(Capture& capture, std::span<const float> samples) {
  std::lock_guard hold(capture.lock);
  // Once full is set, later calls leave here with false, so the caller sees true once and prints
  // its warning once.
  if (capture.full || capture.taken) return false;
  // The inner min keeps the unsigned subtraction from wrapping if the capture is already past its
  // limit. With a limit of 10, 8 samples held and 6 offered, room is 2: two are kept and full is
  // set.
  const uint64_t room = capture.limit - std::min<uint64_t>(capture.limit, capture.samples.size());
  const size_t count = static_cast<size_t>(std::min<uint64_t>(room, samples.size()));
  capture.samples.insert(capture.samples.end(), samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(count));
  if (count < samples.size() || capture.samples.size() >= capture.limit) capture.full = true;
  return capture.full;
}

template <class T, class Convert>
void fill(CallbackState& state, std::span<T> device, Convert convert, T silence) {
  const size_t channels = std::max<size_t>(state.channels, 1);
  const size_t frames = device.size() / channels;
  const size_t need = 2 * frames;
  // The scratch only grows, so it may be longer than this buffer needs; the span below covers just
  // the part in use.
  if (state.scratch.size() < need) state.scratch.resize(need);
  const std::span<float> stereo(state.scratch.data(), need);
  {
    // Held only while rendering. The capture's lock is taken after this one is released, and the
    // conversion runs under neither, so the window thread waits as little as possible.
    std::lock_guard hold(state.mixer->lock);
    state.mixer->mixer.take(stereo);
  }
  if (state.capture && append_capture(*state.capture, stereo)) {
    std::ostream& err = state.warnings ? *state.warnings : std::cerr;
    err << "the recording is full: a WAV file holds no more, so the rest is not recorded\n";
  }
  for (size_t frame = 0; frame < frames; ++frame) {
    const float left = stereo[2 * frame];
    const float right = stereo[2 * frame + 1];
    T* at = device.data() + frame * channels;
    if (channels == 1) {
      at[0] = convert((left + right) * 0.5f);
      continue;
    }
    at[0] = convert(left);
    at[1] = convert(right);
    for (size_t c = 2; c < channels; ++c) at[c] = silence;
  }
}

std::string sdl_error() { return SDL_GetError(); }

}  // namespace

void fill_f32(CallbackState& state, std::span<float> device) {
  // The integer converters deal with NaN and out-of-range values themselves; floats would
  // otherwise pass straight through, so NaN and infinities become 0 here.
  fill(state, device, [](float x) { return std::isfinite(x) ? x : 0.0f; }, 0.0f);
}
void fill_i32(CallbackState& state, std::span<int32_t> device) { fill(state, device, to_i32, int32_t{0}); }
void fill_i16(CallbackState& state, std::span<int16_t> device) { fill(state, device, to_i16, int16_t{0}); }
// Silence is the midpoint, 32768, which is also what to_u16 gives for 0.
void fill_u16(CallbackState& state, std::span<uint16_t> device) { fill(state, device, to_u16, uint16_t{32768}); }

// The callback's state with the device buffer it fills, typed by the device's format.
struct StreamFeed {
  CallbackState state;
  SampleFormat format = SampleFormat::f32;
  // Just the vector matching format is filled; it stays here between callbacks so that its memory
  // is reused.
  std::vector<float> f32;
  std::vector<int32_t> i32;
  std::vector<int16_t> i16;
  std::vector<uint16_t> u16;
};

namespace {

template <class T, class Fill>
void feed_stream(SDL_AudioStream* stream, StreamFeed& feed, std::vector<T>& device, int bytes, Fill fill_buffer) {
  const size_t frame_bytes = sizeof(T) * std::max<size_t>(feed.state.channels, 1);
  // Rounds down to whole frames: for 16-bit stereo, 4 bytes a frame, a request for 4098 bytes
  // gives 1024 frames and leaves 2 bytes unserved. A request smaller than one frame puts nothing.
  const size_t frames = static_cast<size_t>(bytes) / frame_bytes;
  if (frames == 0) return;
  device.resize(frames * std::max<size_t>(feed.state.channels, 1));
  fill_buffer(feed.state, std::span<T>(device));
  // SDL copies the data, so the vector is free for the next callback. The size never exceeds the
  // bytes asked for, so it fits an int.
  SDL_PutAudioStreamData(stream, device.data(), static_cast<int>(device.size() * sizeof(T)));
}

void SDLCALL on_audio(void* userdata, SDL_AudioStream* stream, int additional, int /*total*/) {
  // Must come before feed_stream, whose cast to size_t would turn a negative count into a huge
  // one.
  if (additional <= 0) return;
  auto& feed = *static_cast<StreamFeed*>(userdata);
  switch (feed.format) {
    case SampleFormat::f32:
      feed_stream(stream, feed, feed.f32, additional, fill_f32);
      break;
    case SampleFormat::i32:
      feed_stream(stream, feed, feed.i32, additional, fill_i32);
      break;
    case SampleFormat::i16:
      feed_stream(stream, feed, feed.i16, additional, fill_i16);
      break;
    case SampleFormat::u16:
      feed_stream(stream, feed, feed.u16, additional, fill_u16);
      break;
  }
}

}  // namespace

Result<SampleFormat> choose_format(uint16_t sdl_format) {
  const auto format = static_cast<SDL_AudioFormat>(sdl_format);
  // SDL's names without LE or BE mean the machine's own byte order, so a format in the other order
  // falls to the default and is refused.
  switch (format) {
    case SDL_AUDIO_F32:
      return SampleFormat::f32;
    case SDL_AUDIO_S32:
      return SampleFormat::i32;
    case SDL_AUDIO_S16:
      return SampleFormat::i16;
    default:  // SDL has no unsigned 16-bit format for a device to ask for
      return fail("the sound output wants {} samples, which Kestrune doesn't write yet",
                  SDL_GetAudioFormatName(format));
  }
}

Result<SoundOutput> SoundOutput::open(bool capture) { return open(capture, std::cout); }

Result<SoundOutput> SoundOutput::open(bool capture, std::ostream& out) {
  // Each early return below destroys this object, and close then undoes whatever had been set up
  // by that point.
  SoundOutput output;
  // No audio subsystem and no playback device are one failure to the caller.
  int count = 0;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO)) {
    output.subsystem_ = true;
    SDL_AudioDeviceID* ids = SDL_GetAudioPlaybackDevices(&count);
    // Only the count matters here, but the list belongs to the caller and has to be freed.
    SDL_free(ids);
  }
  if (count <= 0) return fail("no sound output");

  SDL_AudioSpec spec{};
  int sample_frames = 0;
  if (!SDL_GetAudioDeviceFormat(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &spec, &sample_frames)) {
    return fail("the sound output's format: {}", sdl_error());
  }
  if (spec.freq <= 0 || spec.channels <= 0) {
    return fail("the sound output's format: {} samples a second, {} channels", spec.freq, spec.channels);
  }
  output.mixer_ = std::make_shared<SharedMixer>(static_cast<double>(spec.freq));
  if (capture) output.capture_ = std::make_shared<Capture>();

  const SampleFormat format = TRY(choose_format(spec.format));
  output.format_ = format;
  output.channels_ = static_cast<uint16_t>(std::min(spec.channels, 65535));

  // On the heap because the stream is given its address: moving the SoundOutput moves the pointer
  // and leaves the feed where it is.
  output.feed_ = std::make_unique<StreamFeed>();
  output.feed_->format = format;
  output.feed_->state.mixer = output.mixer_;
  output.feed_->state.channels = output.channels_;
  output.feed_->state.capture = output.capture_;

  output.stream_ = SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &spec, on_audio, output.feed_.get());
  if (output.stream_ == nullptr) return fail("the sound output: {}", sdl_error());
  // A stream opened this way starts paused, so no callback asks for sound until this call.
  if (!SDL_ResumeAudioStreamDevice(output.stream_)) {
    return fail("the sound output wouldn't start: {}", sdl_error());
  }
  out << common::format("sound: {} samples a second, {} channel(s)\n", spec.freq, spec.channels);
  return output;
}

// The stream and the subsystem flag are exchanged rather than copied, so the emptied object's
// destructor doesn't close what this one now owns.
SoundOutput::SoundOutput(SoundOutput&& other) noexcept
    : mixer_(std::move(other.mixer_)),
      capture_(std::move(other.capture_)),
      feed_(std::move(other.feed_)),
      stream_(std::exchange(other.stream_, nullptr)),
      channels_(other.channels_),
      format_(other.format_),
      subsystem_(std::exchange(other.subsystem_, false)) {}

SoundOutput& SoundOutput::operator=(SoundOutput&& other) noexcept {
  if (this != &other) {
    // The old stream must be gone before mixer_ and feed_ are replaced, since its callback may
    // still be using them. SDL counts subsystem inits, so quitting ours leaves the other object's
    // in force.
    close();
    mixer_ = std::move(other.mixer_);
    capture_ = std::move(other.capture_);
    feed_ = std::move(other.feed_);
    stream_ = std::exchange(other.stream_, nullptr);
    channels_ = other.channels_;
    format_ = other.format_;
    subsystem_ = std::exchange(other.subsystem_, false);
  }
  return *this;
}

SoundOutput::~SoundOutput() { close(); }

void SoundOutput::stop_playing() {
  // The feed may be freed only after this returns. Both steps accept being repeated, so close can
  // follow an earlier stop_playing.
  if (stream_ != nullptr) SDL_DestroyAudioStream(stream_);  // waits out a running callback
  stream_ = nullptr;
  feed_.reset();
}

void SoundOutput::close() {
  stop_playing();
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  subsystem_ = false;
}

double SoundOutput::rate() {
  std::lock_guard hold(mixer_->lock);
  return mixer_->mixer.rate();
}

void SoundOutput::feed(std::span<const audio::SoundCommand> commands) {
  // Nodes and buffers are made before the lock is taken, and what they replace is freed after.
  audio::Mixer::Batch batch(commands, rate());
  // rate() above has already locked and released this same mutex; taking it before that call would
  // deadlock, as std::mutex isn't recursive.
  std::lock_guard hold(mixer_->lock);
  mixer_->mixer.apply_all(batch);
}

double SoundOutput::clock() {
  std::lock_guard hold(mixer_->lock);
  return mixer_->mixer.now();
}

void SoundOutput::restart_mixer() {
  std::lock_guard hold(mixer_->lock);
  // Replaces the mixer inside the shared object, not the object itself, so the running callback
  // and any recording keep pointing at the right one. The old rate is read before the assignment
  // overwrites it.
  mixer_->mixer = audio::Mixer(mixer_->mixer.rate());
}

}  // namespace devices
