// Inside the renderer: where the page overlay's quads changed since the window last showed them,
// so that a software driver draws again only those boxes of the picture it keeps.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "player/uniforms.h"

namespace player {

// A rectangle in the page's pixels, from (left, top) to (right, bottom).
struct PageBox {
  float left = 0, top = 0, right = 0, bottom = 0;
};

// The overlay's quads as last sent, and the boxes where they differ from those the window
// showed when `shown` was last called.
//
// A pixel's colour is the fold of the quads covering it, in order, with the canvas between the
// quads under it and those over it. The quads of the new overlay are matched, in order, to the old
// ones of the same bytes on the same side of the canvas; every quad left unmatched (gone, new,
// changed or moved) marks its rectangle, and nothing else can differ: outside those rectangles
// every pixel is covered by the same matched quads in the same order. A match keeps the order,
// so two overlapping quads that trade places leave one of them unmatched.
class OverlayChanges {
 public:
  // Takes the quads going to the GPU (six 20-byte vertices each, the last perhaps fewer) of which
  // the first `under` vertices lie under the canvas, and notes where they differ from the quads
  // noted before. When more than half of them differ, everything is to be drawn again.
  void note(std::span<const std::uint8_t> vertices, std::uint32_t under);
  // Everything is to be drawn again: a new sheet picture, or nothing kept yet.
  void everything();
  // Whether everything is to be drawn again, else the boxes to draw again (in the page's pixels).
  bool whole() const { return whole_; }
  const std::vector<PageBox>& boxes() const { return boxes_; }
  // The window now shows the quads last noted: nothing has changed since.
  void shown();

  // The quads last noted: their vertices, each one's rectangle, and the vertices under the canvas.
  std::span<const std::uint8_t> vertices() const { return vertices_; }
  const std::vector<PageBox>& quad_boxes() const { return quad_boxes_; }
  std::uint32_t under() const { return under_; }

 private:
  void mark(const PageBox& box);
  // Matches the new quads (their hashes and boxes in new_hashes_ and new_boxes_) to the old in
  // order, marking those left unmatched.
  void compare(std::span<const std::uint8_t> vertices, std::uint32_t under);

  Bytes vertices_;
  std::uint32_t under_ = 0;
  std::vector<std::uint64_t> hashes_;  // a quad's bytes and side of the canvas
  std::vector<PageBox> quad_boxes_;
  std::vector<std::uint64_t> new_hashes_;  // the next quads' while they are compared, kept for their room
  std::vector<PageBox> new_boxes_;
  bool whole_ = true;
  std::vector<PageBox> boxes_;
};

}  // namespace player
