// How many GPU buffers and textures `make_buffer` and `make_texture` (gpu_objects.h) have made
// in this process. A benchmark or a test reads it before and after frames to see that a frame in
// its steady state makes none: a new buffer costs the driver a zero-fill and a mapping each time.
#pragma once

#include <cstdint>

namespace render {

struct ObjectsMade {
  std::uint64_t buffers = 0;
  std::uint64_t textures = 0;
  friend bool operator==(const ObjectsMade&, const ObjectsMade&) = default;
};

ObjectsMade objects_made();

}  // namespace render
