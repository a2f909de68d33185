// Recordings as WAV files: 16-bit PCM, two channels.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace audio {

// The bytes of a WAV file holding the interleaved stereo samples (an odd count is written as
// it is) at the rate. Samples are limited to -1..1 and scaled by 32767; NaN gives 0. Samples past
// what the format can hold are left out, so the sizes stay true.
std::vector<uint8_t> write_wav(std::span<const float> samples, uint32_t rate);

// How many samples a WAV file can hold, in whole frames: its sizes are 32-bit fields.
inline constexpr uint64_t kWavSampleLimit = ((0xFFFFFFFFull - 36) / 2) & ~1ull;

}  // namespace audio
