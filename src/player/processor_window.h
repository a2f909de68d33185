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
  // The picture's own number, the same for as long as it is this memory and nothing but the
  // present writes it (it then holds what the last present wrote); 0 where that isn't known.
  std::uint64_t number = 0;
};

}  // namespace player
