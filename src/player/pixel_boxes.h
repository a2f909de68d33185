// Inside the renderer: the boxes of the window the present pass draws again, and the overlay's
// quads that touch them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "player/overlay_changes.h"

namespace player {

// Window pixels from (left, top) up to, not including, (right, bottom).
struct PixelBox {
  std::uint32_t left = 0, top = 0, right = 0, bottom = 0;
  std::uint64_t area() const { return std::uint64_t{right - left} * (bottom - top); }
  bool operator==(const PixelBox&) const = default;
};

// The pixels whose centres a page box can cover, the page drawn at `scale_x` × `scale_y` window
// pixels a page pixel, with a pixel more on each side for the rounding of the GPU's sums; cut
// to the window. None when nothing of it lies in the window.
std::optional<PixelBox> window_box(const PageBox& box, float scale_x, float scale_y, std::uint32_t width,
                                   std::uint32_t height);

// The boxes joined until none overlaps another or lies within `gap` pixels of it: a pixel is
// drawn again once, and a few neighbouring changes are one box. More than `most` after that are
// joined into the one box around them all.
std::vector<PixelBox> joined_boxes(std::vector<PixelBox> boxes, std::uint32_t gap, std::size_t most);

// The vertex ranges, within [first, end), of the quads whose boxes (`quad_boxes`, one a quad of
// six vertices) can cover a pixel of `changed`. Ranges fewer than `gap` quads apart are drawn as
// one: a quad outside `changed` costs a software driver little once the scissor cuts it, a draw
// more costs more.
std::vector<std::pair<std::uint32_t, std::uint32_t>> quads_touching(std::span<const PageBox> quad_boxes,
                                                                    const PixelBox& changed, float scale_x,
                                                                    float scale_y, std::uint32_t first,
                                                                    std::uint32_t end, std::uint32_t gap);

}  // namespace player
