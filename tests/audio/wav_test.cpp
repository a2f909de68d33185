/*
 * Checks the bytes write_wav produces from interleaved stereo floats: first the header fields at
 * their fixed offsets, then the conversion to 16-bit samples and the size limit. The last test
 * hands a file to an independent reader, so a mistake shared by the writer and these byte offsets
 * would still show.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <algorithm>

#include "audio/wav.h"

namespace {

// Least significant byte first. Each byte is widened before its shift, since a byte of 128 or more
// shifted by 24 would not fit a signed int.
uint32_t u32_at(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
int16_t i16_at(const std::vector<uint8_t>& b, size_t at) { return int16_t(uint16_t(b[at] | b[at + 1] << 8)); }

TEST(Wav, EmptyRecordingIsAHeader) {
  const auto bytes = audio::write_wav({}, 48000);
  ASSERT_EQ(bytes.size(), 44u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
  // The RIFF size leaves out its own 8 bytes of tag and size: 44 - 8 = 36.
  EXPECT_EQ(u32_at(bytes, 4), 36u);
  EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(u32_at(bytes, 16), 16u);
  EXPECT_EQ(u32_at(bytes, 24), 48000u);
  // Bytes a second: 48000 frames of two channels at 2 bytes each.
  EXPECT_EQ(u32_at(bytes, 28), 192000u);
  EXPECT_EQ(bytes[32], 4);
  EXPECT_EQ(bytes[34], 16);
  EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
  EXPECT_EQ(u32_at(bytes, 40), 0u);
}

TEST(Wav, SampleScale) {
  // The scale is 32767 on both sides, so -1 never becomes -32768. Halves show truncation toward
  // zero: 0.5 * 32767 = 16383.5 gives 16383. NaN turns silent, while infinity is clamped like any
  // other loud sample.
  const std::pair<float, int16_t> rows[] = {{1, 32767},  {-1, -32767}, {2, 32767},    {-7, -32767}, {0.5f, 16383},
                                            {-0.5f, -16383}, {0, 0},   {NAN, 0},      {INFINITY, 32767}};
  std::vector<float> samples;
  for (auto [x, _] : rows) samples.push_back(x);
  const auto bytes = audio::write_wav(samples, 44100);
  ASSERT_EQ(bytes.size(), 44 + 2 * samples.size());
  for (size_t i = 0; i < std::size(rows); ++i) EXPECT_EQ(i16_at(bytes, 44 + 2 * i), rows[i].second) << rows[i].first;
}

TEST(Wav, OneSecondSizes) {
  // Two channels, so 96000 samples are 48000 frames and 192000 bytes of data.
  const std::vector<float> samples(96000, 0.25f);
  const auto bytes = audio::write_wav(samples, 48000);
  EXPECT_EQ(u32_at(bytes, 40), 192000u);
  EXPECT_EQ(u32_at(bytes, 4), 192036u);
  EXPECT_EQ(bytes.size(), 192044u);
}

TEST(Wav, LimitIsWholeFramesWithinThe32BitSizes) {
  EXPECT_EQ(audio::kWavSampleLimit % 2, 0u);
  EXPECT_LE(audio::kWavSampleLimit * 2 + 36, 0xFFFFFFFFull);
  // One more stereo frame must overflow. The largest fitting even count is 2147483628, whose RIFF
  // size is 4294967292; another 4 bytes make 2^32.
  EXPECT_GT((audio::kWavSampleLimit + 2) * 2 + 36, 0xFFFFFFFFull);
}

// A real reader: python3's wave module reads the file back and prints what it found.
TEST(Wav, ReadBackByPython) {
  std::vector<float> samples;
  for (int n = 0; n < 4410; ++n) {
    samples.push_back(float(0.5 * std::sin(2 * 3.141592653589793 * 441 * n / 44100.0)));
    // The right channel is a sawtooth unlike the left's sine, so swapped channels would be
    // noticed.
    samples.push_back(float(n % 7) / 7 - 0.5f);
  }
  const auto bytes = audio::write_wav(samples, 44100);
  // The process id keeps test runs going on at the same time out of each other's files.
  const auto dir = std::filesystem::temp_directory_path() / ("kestrune-wav-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto wav = dir / "heard.wav";
  const auto report = dir / "report.txt";
  // The temporary stream closes at the end of the statement, so the bytes are on disk before
  // python3 opens the file.
  std::ofstream(wav, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // The script prints the format on one line and then the samples in file order, which is the
  // order the stream below reads them in.
  const std::string script =
      "import wave,sys,struct\n"
      "w=wave.open(sys.argv[1],'rb')\n"
      "n=w.getnframes()\n"
      "d=struct.unpack('<%dh'%(2*n), w.readframes(n))\n"
      "print(w.getnchannels(), w.getsampwidth(), w.getframerate(), n, w.getcomptype())\n"
      "print(' '.join(map(str,d)))\n";
  const auto py = dir / "read.py";
  std::ofstream(py) << script;
  ASSERT_EQ(std::system(("python3 '" + py.string() + "' '" + wav.string() + "' > '" + report.string() + "'").c_str()), 0);
  std::ifstream in(report);
  int channels = 0, width = 0, rate = 0;
  size_t frames = 0;
  std::string compression;
  in >> channels >> width >> rate >> frames >> compression;
  EXPECT_EQ(channels, 2);
  EXPECT_EQ(width, 2);
  EXPECT_EQ(rate, 44100);
  EXPECT_EQ(frames, 4410u);
  EXPECT_EQ(compression, "NONE");
  for (size_t i = 0; i < samples.size(); ++i) {
    int value = 0;
    ASSERT_TRUE(in >> value);
    // Repeats the conversion by hand: clamp, scale, then drop the fraction.
    ASSERT_EQ(value, int(std::trunc(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f))) << i;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
