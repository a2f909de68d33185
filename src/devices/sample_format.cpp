#include "devices/sample_format.h"

#include <algorithm>
#include <cmath>

namespace devices {

int32_t to_i32(float x) {
  if (std::isnan(x)) return 0;
  const float scaled = x * 2147483648.0f;
  // 2^31 is the first f32 past the top; the bottom, -2^31, is exact.
  if (scaled >= 2147483648.0f) return 2147483647;
  if (scaled <= -2147483648.0f) return -2147483647 - 1;
  return static_cast<int32_t>(scaled);
}

int16_t to_i16(float x) {
  if (std::isnan(x)) return 0;
  return static_cast<int16_t>(std::clamp(x * 32768.0f, -32768.0f, 32767.0f));
}

uint16_t to_u16(float x) { return static_cast<uint16_t>(static_cast<int32_t>(to_i16(x)) + 32768); }

}  // namespace devices
