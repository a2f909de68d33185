// Where the present pass lays the canvas picture in the window.
#pragma once

#include <cstdint>
#include <optional>

namespace player {

struct CanvasBox {
  float x = 0, y = 0, width = 0, height = 0;
};

struct Scissor {
  std::uint32_t x = 0, y = 0, width = 0, height = 0;
};

// A 16:9 box centred in a window of that size, whole pixels.
CanvasBox centred_box(float width, float height);
// The part of the box inside the window, cut to whole pixels; none when it is empty.
std::optional<Scissor> visible_part(const CanvasBox& box, float width, float height);

}  // namespace player
