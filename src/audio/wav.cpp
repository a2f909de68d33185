/*
 * Builds a WAV file in memory, a 44-byte header and then the samples. The put helpers only append,
 * low byte first, so the order of the calls is the file's layout.
 */
#include "audio/wav.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace audio {

namespace {

void put_text(std::vector<uint8_t>& bytes, std::string_view text) {
  for (char c : text) bytes.push_back(static_cast<uint8_t>(c));
}

void put_u16(std::vector<uint8_t>& bytes, uint16_t v) {
  bytes.push_back(static_cast<uint8_t>(v & 0xFF));
  bytes.push_back(static_cast<uint8_t>(v >> 8));
}

void put_u32(std::vector<uint8_t>& bytes, uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>((v >> shift) & 0xFF));
}

int16_t to_i16(float x) {
  // NaN passes through a clamp, and converting it to an integer is undefined.
  if (std::isnan(x)) return 0;
  const float scaled = std::clamp(std::clamp(x, -1.0f, 1.0f) * 32767.0f, -32768.0f, 32767.0f);
  // The cast drops the fraction: 0.5 gives 16383.5, stored as 16383.
  return static_cast<int16_t>(scaled);
}

constexpr size_t kHeaderBytes = 44;

}  // namespace

std::vector<uint8_t> write_wav(std::span<const float> samples, uint32_t rate) {
  // Must come before the sizes are worked out: at the limit data_size is 4294967256, and adding 36
  // still fits 32 bits.
  if (samples.size() > kWavSampleLimit) samples = samples.first(static_cast<size_t>(kWavSampleLimit));
  const auto data_size = static_cast<uint32_t>(samples.size() * 2);
  std::vector<uint8_t> bytes;
  bytes.reserve(kHeaderBytes + samples.size() * 2);
  put_text(bytes, "RIFF");
  // 36 is the header's 44 bytes less the 8 of the tag and this size.
  put_u32(bytes, data_size + 36);
  put_text(bytes, "WAVE");
  put_text(bytes, "fmt ");
  put_u32(bytes, 16);
  put_u16(bytes, 1);  // PCM
  put_u16(bytes, 2);  // channels
  put_u32(bytes, rate);
  put_u32(bytes, rate * 4);  // bytes a second
  put_u16(bytes, 4);         // bytes a frame
  put_u16(bytes, 16);        // bits a sample
  put_text(bytes, "data");
  put_u32(bytes, data_size);
  for (float x : samples) put_u16(bytes, static_cast<uint16_t>(to_i16(x)));
  return bytes;
}

}  // namespace audio
