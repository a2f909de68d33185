// Inside the renderer: the page overlay's quads that can show, picked before they go to the GPU.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "player/uniforms.h"

namespace player {

// The alpha of an overlay's sheet picture, kept to tell the quads that paint one opaque colour.
struct SheetAlpha {
  std::string name;
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> alpha;  // a byte a texel, rows from the top

  // From a picture's RGBA pixels (not premultiplied); none when they are fewer than its size.
  static std::optional<SheetAlpha> of(std::string name, std::span<const std::uint8_t> rgba, std::uint32_t width,
                                      std::uint32_t height);
  // Whether every texel a sample between (u0, v0) and (u1, v1) can read is opaque: the texels
  // under that rectangle and one more on each side, which covers filtering and rounding.
  bool opaque(float u0, float v0, float u1, float v1) const;
};

// The quads of an overlay that a page of width × height can show, and how many of them lie under
// the canvas.
struct ShownQuads {
  std::span<const std::uint8_t> vertices;  // the overlay's own bytes when every quad shows
  std::uint32_t count = 0;                 // vertices
  std::uint32_t under = 0;                 // vertices under the canvas
  // The colour (red, green, blue) of the last quad that covers the whole page with one opaque
  // colour: the pass clears to it and the quads before it are not sent. None when no quad does.
  std::optional<std::array<std::uint8_t, 3>> backdrop;
  bool hides_canvas = false;  // that quad lies over the canvas: the canvas's picture can't show
};

// Leaves out the quads (six 20-byte vertices each) that can't change the picture: those lying
// wholly outside the page's width × height, and, given the sheet's alpha, those under a later quad
// that covers the whole page with one opaque colour (a page's background under a menu). A long
// menu would otherwise send every item though a dozen show, and a software rasteriser would fill
// the window twice more each frame for backgrounds no one sees. The order is kept, so the pictures
// are those of every quad; the first `under` vertices' quads that show stay under the canvas. When
// every quad after the backdrop shows, the overlay's bytes are used as they are; otherwise those
// that show are gathered into `kept`. A page of no size (drawn at the window's size) keeps all.
// Left to host/menu_drawing.js, before: a box whose drawing starts below the page or right of it
// makes no quads at all.
ShownQuads shown_quads(std::span<const std::uint8_t> vertices, std::uint32_t under, float width, float height,
                       const SheetAlpha* sheet, Bytes& kept);

}  // namespace player
