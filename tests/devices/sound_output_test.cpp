/*
 * Follows sound from mixer commands to the device's samples and the WAV recording. The first tests
 * call the fill functions themselves on a mixer with a constant output, so block handling, channel
 * layout, sample conversion and capture can be checked exactly and without a device. The SdlAudio
 * tests open a real SoundOutput on SDL's dummy or disk driver, where the callback runs on its own
 * thread; they feed commands, wait on the output's clock and then look at what was recorded. The
 * mixer is shared with that callback, so reading it directly takes its lock.
 */
#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "common/format.h"
#include "devices/sound_feed.h"
#include "devices/sound_output.h"

namespace {

using devices::CallbackState;
using devices::SharedMixer;

// Input outside -1 to 1 is held at the type's limits and NaN becomes silence, which for unsigned
// samples is 32768.
TEST(SampleFormats, Conversions) {
  struct Row {
    float x;
    int32_t i32;
    int16_t i16;
    uint16_t u16;
  };
  // The scale is 2^31 or 2^15, so 0.5 gives 1073741824 and 16384, while 1 would overflow and is
  // held one below. The small rows fix the order of steps: -0.00002 times 32768 is about -0.66,
  // cut to 0 before the offset is added. Adding 32768 first and then cutting would give 32767.
  const Row rows[] = {
      {0, 0, 0, 32768},
      {1, 2147483647, 32767, 65535},
      {-1, -2147483647 - 1, -32768, 0},
      {0.5f, 1073741824, 16384, 49152},
      {-0.5f, -1073741824, -16384, 16384},
      {1.5f, 2147483647, 32767, 65535},
      {-3, -2147483647 - 1, -32768, 0},
      {0.00002f, 42949, 0, 32768},  // truncated towards zero
      {-0.00002f, -42949, 0, 32768},
      {NAN, 0, 0, 32768},
      {INFINITY, 2147483647, 32767, 65535},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(devices::to_i32(row.x), row.i32) << row.x;
    EXPECT_EQ(devices::to_i16(row.x), row.i16) << row.x;
    EXPECT_EQ(devices::to_u16(row.x), row.u16) << row.x;
  }
}

// A mixer whose left channel is `left` and right channel `right`, constant.
CallbackState steady(float left, float right, uint16_t channels) {
  CallbackState state;
  state.mixer = std::make_shared<SharedMixer>(48000);
  state.channels = channels;
  // Each buffer holds a single sample, so its source is constant. Ids 3 and 4 get the pans -1 and
  // +1.
  std::vector<audio::SoundCommand> commands{
      audio::SoundBuffer{1, {left}},  audio::SoundBuffer{2, {right}},   audio::SoundOperation{1, 1, 5},
      audio::SoundOperation{1, 2, 5}, audio::SoundOperation{1, 3, 6},   audio::SoundOperation{1, 4, 6},
      audio::SoundOperation{3, 3, 0, -1}, audio::SoundOperation{3, 4, 0, 1},
  };
  // The same five commands for each source, pairing id with id + 2: source 1 goes with panner 3
  // and source 2 with panner 4.
  for (double id : {1.0, 2.0}) {
    commands.push_back(audio::SoundOperation{7, id, 1, 1});
    commands.push_back(audio::SoundOperation{7, id, 2, id});
    commands.push_back(audio::SoundOperation{5, id, -1});
    commands.push_back(audio::SoundOperation{2, id, id + 2});
    commands.push_back(audio::SoundOperation{2, id + 2, 0});
  }
  // No device has this mixer yet, so the commands are applied without taking the lock.
  state.mixer->mixer.apply_all(commands);
  return state;
}

TEST(SoundOutput, ChannelLayouts) {
  // Pan -1 and +1 put a source wholly left or right.
  {
    auto state = steady(0.5f, 0.25f, 2);
    std::vector<float> device(2 * 10);
    devices::fill_f32(state, device);
    EXPECT_FLOAT_EQ(device[0], 0.5f);
    // Compared with a margin because cos(pi/2) isn't exactly 0 in floating point, so a trace of
    // the left source reaches this channel.
    EXPECT_NEAR(device[1], 0.25f, 1e-7);
  }
  {
    auto state = steady(0.5f, 0.25f, 1);
    std::vector<int16_t> device(10);
    devices::fill_i16(state, device);
    // One channel gets the mean of the two: (0.5 + 0.25) / 2 = 0.375.
    EXPECT_EQ(device[3], devices::to_i16(0.375f));
  }
  {
    auto state = steady(0.5f, 0.25f, 6);
    std::vector<uint16_t> device(6 * 4);
    devices::fill_u16(state, device);
    for (size_t frame = 0; frame < 4; ++frame) {
      EXPECT_EQ(device[frame * 6], devices::to_u16(0.5f));
      EXPECT_EQ(device[frame * 6 + 1], devices::to_u16(0.25f));
      // Channels past the first two are silent, and they have to be written as 32768: a 0 would be
      // the lowest unsigned sample.
      for (size_t c = 2; c < 6; ++c) EXPECT_EQ(device[frame * 6 + c], 32768);
    }
  }
  {
    auto state = steady(0.5f, 0.25f, 3);
    std::vector<int32_t> device(3 * 4);
    devices::fill_i32(state, device);
    EXPECT_EQ(device[0], devices::to_i32(0.5f));
    // For signed samples the silent third channel is plain 0.
    EXPECT_EQ(device[2], 0);
  }
}

TEST(SoundOutput, DeviceBufferTakesWholeBlocksAndKeepsTheRest) {
  CallbackState state;
  state.mixer = std::make_shared<SharedMixer>(48000);
  std::vector<float> device(2 * 441);
  devices::fill_f32(state, device);
  // The mixer renders blocks of 128 frames, so 441 frames take four blocks, or 512 frames. The 71
  // frames left over are kept as 142 stereo samples.
  EXPECT_EQ(state.mixer->mixer.frames(), 512u);
  EXPECT_EQ(state.mixer->mixer.rendered().size(), 142u);
  devices::fill_f32(state, device);
  EXPECT_EQ(state.mixer->mixer.frames(), 896u);  // 142 left over, then three blocks
  // The second buffer uses the 71 kept frames and needs 370 more. Three blocks give 384, which
  // leaves 14 frames or 28 samples. Dropping the rest would make a gap at every buffer.
  EXPECT_EQ(state.mixer->mixer.rendered().size(), 28u);
}

TEST(SoundOutput, CaptureKeepsWhatWasPlayedUpToTheLimit) {
  auto state = steady(0.5f, 0.25f, 1);
  state.capture = std::make_shared<devices::Capture>();
  // The limit counts samples, not frames. Each buffer here adds 60, so the second is cut after 40
  // and the third adds nothing.
  state.capture->limit = 100;
  std::ostringstream warnings;
  state.warnings = &warnings;
  std::vector<float> device(30);
  devices::fill_f32(state, device);
  ASSERT_EQ(state.capture->samples.size(), 60u);  // stereo, whatever the device's channels
  EXPECT_FLOAT_EQ(state.capture->samples[0], 0.5f);
  EXPECT_TRUE(warnings.str().empty());
  devices::fill_f32(state, device);
  devices::fill_f32(state, device);
  EXPECT_EQ(state.capture->samples.size(), 100u);
  // Two buffers went past the limit, but the warning is written once.
  EXPECT_EQ(warnings.str(), "the recording is full: a WAV file holds no more, so the rest is not recorded\n");
  EXPECT_EQ(device[0], 0.375f);  // playing goes on
}

// SDL's audio takes its driver from a hint (SDL reads the environment once, so tests set hints).
class SdlAudio : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's files.
    dir_ = std::filesystem::temp_directory_path() / ("kestrune-sound-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    // Hints are global to the process, so without this the next test would start with this one's
    // driver. A test's local output is already closed when TearDown runs, so its files can be
    // removed.
    SDL_ResetHints();
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;
};

TEST_F(SdlAudio, OpensPlaysAndRecords) {
  SDL_SetHint("SDL_AUDIO_DRIVER", "dummy");
  std::ostringstream out;
  auto output = devices::SoundOutput::open(true, out);
  ASSERT_TRUE(output) << output.error();
  EXPECT_EQ(out.str(), common::format("sound: {} samples a second, {} channel(s)\n", output->rate(), output->channels()));
  const double rate = output->rate();
  std::vector<audio::SoundCommand> tone{audio::SoundOperation{1, 1, 2}, audio::SoundOperation{2, 1, 0},
                                     audio::SoundOperation{5, 1, -1}};
  output->feed(tone);
  const auto start = std::chrono::steady_clock::now();
  // The clock moves only as the callback renders. The five second limit turns a callback that
  // never runs into a failure at the check below instead of a hang.
  while (output->clock() < 0.3 && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_GE(output->clock(), 0.3);  // the callback runs on its own
  const auto wav = dir_ / "heard.wav";
  std::ostringstream heard;
  ASSERT_TRUE(output->heard().write(wav, heard));
  const auto size = std::filesystem::file_size(wav);
  ASSERT_GT(size, 44u);
  // 44 bytes of WAV header come before the samples, and a stereo frame of 16-bit samples is 4
  // bytes.
  const double seconds = double(size - 44) / 4 / rate;
  EXPECT_EQ(heard.str(), common::format("heard {} ({:.1f} s at {} samples a second)\n", wav.string(), seconds, rate));
  // The tone is in the file: some sample is loud.
  std::ifstream in(wav, std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  int loudest = 0;
  for (size_t at = 44; at + 1 < bytes.size(); at += 2) {
    // WAV samples are little-endian. The bytes go through uint8_t because a signed char would
    // extend its sign over the other byte. The shift binds tighter than the or, so only the second
    // byte is moved up.
    loudest = std::max(loudest, std::abs(int(int16_t(uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8)))));
  }
  EXPECT_GT(loudest, 30000);

  // The recording is written once: a later write (the window's close after a closing signal's)
  // writes and says nothing, wherever it is asked to.
  std::ostringstream again;
  ASSERT_TRUE(output->heard().write(dir_ / "again.wav", again));
  EXPECT_TRUE(again.str().empty());
  EXPECT_FALSE(std::filesystem::exists(dir_ / "again.wav"));
  EXPECT_EQ(std::filesystem::file_size(wav), size);
}

TEST_F(SdlAudio, ARecordingThatCantBeWrittenSaysWhere) {
  SDL_SetHint("SDL_AUDIO_DRIVER", "dummy");
  std::ostringstream out;
  auto output = devices::SoundOutput::open(true, out);
  ASSERT_TRUE(output) << output.error();
  // A path that cannot be written gives the path and why, and no heard line.
  std::ostringstream none;
  // The directory named missing is never created, so opening the file fails. The error is returned
  // to the caller, and nothing goes to the stream.
  const auto bad = output->heard().write(dir_ / "missing" / "x.wav", none);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), (dir_ / "missing" / "x.wav").string() + ": No such file or directory");
  EXPECT_TRUE(none.str().empty());
}

TEST_F(SdlAudio, RestartedMixerIsSilentAndStartsAgain) {
  SDL_SetHint("SDL_AUDIO_DRIVER", "dummy");
  std::ostringstream out;
  auto output = devices::SoundOutput::open(false, out);
  ASSERT_TRUE(output) << output.error();
  std::vector<audio::SoundCommand> tone{audio::SoundOperation{1, 1, 2}, audio::SoundOperation{2, 1, 0},
                                     audio::SoundOperation{5, 1, -1}};
  output->feed(tone);
  const auto start = std::chrono::steady_clock::now();
  while (output->clock() < 0.1 && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  output->restart_mixer();
  {
    // The callback can be rendering on its own thread at this moment, so nodes and time are read
    // under the lock.
    std::lock_guard hold(output->mixer()->lock);
    EXPECT_EQ(output->mixer()->mixer.nodes().size(), 1u);
    // The clock had reached 0.1 before the restart, so a smaller time shows that it began again.
    EXPECT_LT(output->mixer()->mixer.now(), 0.1);
  }
}

TEST_F(SdlAudio, WithoutCaptureNothingIsWritten) {
  SDL_SetHint("SDL_AUDIO_DRIVER", "dummy");
  std::ostringstream out;
  auto output = devices::SoundOutput::open(false, out);
  ASSERT_TRUE(output) << output.error();
  // Writing without a recording counts as success, so a caller needn't know whether capture was
  // on.
  ASSERT_TRUE(output->heard().write(dir_ / "never.wav", out));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "never.wav"));
}

TEST_F(SdlAudio, TheDeviceGetsTheMixInItsFormat) {
  // The disk driver writes what the device is given, in its default format (16-bit stereo).
  const auto file = dir_ / "device.raw";
  // Hints have to be set before the output is opened, since that is when SDL picks the driver and
  // its file.
  SDL_SetHint("SDL_AUDIO_DRIVER", "disk");
  SDL_SetHint("SDL_AUDIO_DISK_OUTPUT_FILE", file.c_str());
  std::ostringstream out;
  {
    auto output = devices::SoundOutput::open(false, out);
    ASSERT_TRUE(output) << output.error();
    // The checks below read the file as 4-byte frames of two 16-bit samples, which holds only for
    // this format and channel count.
    ASSERT_EQ(output->format(), devices::SampleFormat::i16);
    ASSERT_EQ(output->channels(), 2);
    // Left 0.5 and right -0.25, through two panners.
    std::vector<audio::SoundCommand> dc{audio::SoundBuffer{1, {0.5f}},   audio::SoundBuffer{2, {-0.25f}},
                                     audio::SoundOperation{1, 1, 5},  audio::SoundOperation{1, 2, 5},
                                     audio::SoundOperation{1, 3, 6},  audio::SoundOperation{1, 4, 6},
                                     audio::SoundOperation{3, 3, 0, -1}, audio::SoundOperation{3, 4, 0, 1}};
    for (double id : {1.0, 2.0}) {
      dc.push_back(audio::SoundOperation{7, id, 1, 1});
      dc.push_back(audio::SoundOperation{7, id, 2, id});
      dc.push_back(audio::SoundOperation{5, id, -1});
      dc.push_back(audio::SoundOperation{2, id, id + 2});
      dc.push_back(audio::SoundOperation{2, id + 2, 0});
    }
    output->feed(dc);
    const auto start = std::chrono::steady_clock::now();
    while (output->clock() < 0.3 && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  // Also keeps the subtraction below from wrapping around on a nearly empty file.
  ASSERT_GT(bytes.size(), 4000u);
  // Dividing by 4 first puts the offset on a frame boundary: 4002 bytes give (1000 - 10) * 4 =
  // 3960. The start of the file may hold silence from before the commands arrived.
  const size_t at = (bytes.size() / 4 - 10) * 4;  // a frame from late in the file
  int16_t left = 0, right = 0;
  std::memcpy(&left, bytes.data() + at, 2);
  std::memcpy(&right, bytes.data() + at + 2, 2);
  EXPECT_EQ(left, 16384);
  // -0.25 * 32768 is -8192, but a tiny positive leak from the left source can lift it just above
  // that, and cutting towards zero then gives -8191.
  EXPECT_NEAR(right, -8192, 1);  // the pan's cos(pi/2) leak
}

// SDL_AUDIO_F32, S32 and S16 are in the machine's own byte order. The refused formats are the
// 8-bit ones and big-endian floats.
TEST(SoundFormats, ChosenByTheDevice) {
  EXPECT_EQ(devices::choose_format(SDL_AUDIO_F32).value(), devices::SampleFormat::f32);
  EXPECT_EQ(devices::choose_format(SDL_AUDIO_S32).value(), devices::SampleFormat::i32);
  EXPECT_EQ(devices::choose_format(SDL_AUDIO_S16).value(), devices::SampleFormat::i16);
  for (SDL_AudioFormat refused : {SDL_AUDIO_U8, SDL_AUDIO_S8, SDL_AUDIO_F32BE}) {
    const auto chosen = devices::choose_format(refused);
    ASSERT_FALSE(chosen);
    EXPECT_EQ(chosen.error(), common::format("the sound output wants {} samples, which Kestrune doesn't write yet",
                                          SDL_GetAudioFormatName(refused)));
  }
  // Spelled out in full, so that the message is also checked without asking SDL for the name.
  EXPECT_EQ(devices::choose_format(SDL_AUDIO_U8).error(),
            "the sound output wants SDL_AUDIO_U8 samples, which Kestrune doesn't write yet");
}

// When opening fails, the caller gets the error and the line with rate and channels is not
// printed.
TEST_F(SdlAudio, NoDriverIsNoOutput) {
  SDL_SetHint("SDL_AUDIO_DRIVER", "no-such-driver");
  std::ostringstream out;
  auto missing = devices::SoundOutput::open(false, out);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "no sound output");
  EXPECT_TRUE(out.str().empty());
}

}  // namespace
