// A window's picture in the processor's memory (a software display's own image of the window),
// which the present can write a carried canvas into with no GPU step at all.
#pragma once

#include <cstddef>
#include <cstdint>

namespace player {

struct ProcessorWindow {
  std::uint8_t* bytes = nullptr;
  std::size_t stride = 0;  // bytes from one row to the next
  std::uint32_t width = 0, height = 0;
  // Four bytes a pixel: blue, green, red and one the display doesn't show; else red first.
  bool blue_first = true;
};

}  // namespace player
