#include "player/processor_around.h"

#include <algorithm>
#include <cstring>

namespace player {

void fill_around(const ProcessorWindow& window, const PixelBox& box, const std::array<std::uint8_t, 3>& colour) {
  const auto [r, g, b] = colour;
  const std::uint8_t pixel[4] = {window.blue_first ? b : r, g, window.blue_first ? r : b, 255};
  std::uint32_t word = 0;
  std::memcpy(&word, pixel, 4);
  for (std::uint32_t y = 0; y < window.height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(window.bytes + y * window.stride);
    if (y < box.top || y >= box.bottom) {
      std::fill_n(row, window.width, word);
    } else {
      std::fill_n(row, box.left, word);
      std::fill(row + box.right, row + window.width, word);
    }
  }
}

}  // namespace player
