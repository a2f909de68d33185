// Inside the renderer: the page's colour around a canvas's box in a window's picture in the
// processor's memory (processor_present.cpp). Written whole every present, the bands beside a 4:3
// box in a 1280 × 720 window cost a tenth of a millisecond a frame: the colour is written whole
// once and kept from one present to the next, written again only where something was laid over
// it (a HUD's layer).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "player/pixel_boxes.h"
#include "player/processor_window.h"

namespace player {

class ColourAround {
 public:
  // The window's pixels outside `box` made the page's colour, opaque: all of them, or, where the
  // window's picture is the one last filled (its number) around the same box with the same
  // colour, only those in the boxes laid over it since.
  void fill(const ProcessorWindow& window, const PixelBox& box, const std::array<std::uint8_t, 3>& colour);
  // Something was laid over the window's picture just filled, within `boxes`.
  void laid(std::span<const PixelBox> boxes) { laid_.assign(boxes.begin(), boxes.end()); }
  // The window's picture may hold something else around the box now: it is filled whole next.
  void forget() { kept_.reset(); }

 private:
  // The window's picture filled last and what it was filled around with.
  struct Kept {
    std::uint64_t number = 0;
    const std::uint8_t* bytes = nullptr;
    std::size_t stride = 0;
    std::uint32_t width = 0, height = 0;
    bool blue_first = false;
    PixelBox box;
    std::array<std::uint8_t, 3> colour{};
    bool operator==(const Kept&) const = default;
  };
  std::optional<Kept> kept_;
  std::vector<PixelBox> laid_;  // laid over it since it was filled
};

}  // namespace player
