// Inside the renderer: the page's colour around a canvas's box in a window's picture in the
// processor's memory (processor_present.cpp).
#pragma once

#include <array>
#include <cstdint>

#include "player/pixel_boxes.h"
#include "player/processor_window.h"

namespace player {

// The window's pixels outside `box` set to the page's colour, opaque.
void fill_around(const ProcessorWindow& window, const PixelBox& box, const std::array<std::uint8_t, 3>& colour);

}  // namespace player
