// Turning the mixer's f32 samples into the sample formats an output device may want.
#pragma once

#include <cstdint>

namespace devices {

enum class SampleFormat { f32, i32, i16, u16 };

// x × 2^31 (in f32), truncated, saturating at both ends; NaN gives 0.
int32_t to_i32(float x);
// x × 32768 (in f32), limited to the 16-bit range, truncated; NaN gives 0.
int16_t to_i16(float x);
// The 16-bit signed sample with its top bit flipped.
uint16_t to_u16(float x);

}  // namespace devices
