// The mixer renders, and parameters are read, a block of this many frames at a time.
#pragma once

#include <cstddef>

namespace audio {

inline constexpr size_t kBlockFrames = 128;

}  // namespace audio
