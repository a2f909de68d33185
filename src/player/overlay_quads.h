// Inside the renderer: the page overlay's quads that can show, picked before they go to the GPU.
// Only the renderer's own files and tests include this.
#pragma once

#include <cstdint>
#include <span>

#include "player/uniforms.h"

namespace player {

// The quads of an overlay that a page of width × height can show, and how many of them lie under
// the canvas.
struct ShownQuads {
  std::span<const std::uint8_t> vertices;  // the overlay's own bytes when every quad shows
  std::uint32_t count = 0;                 // vertices
  std::uint32_t under = 0;                 // vertices under the canvas
};

// Leaves out the quads (six 20-byte vertices each) lying wholly outside the page's width × height:
// they draw nothing, and a long menu would otherwise send every item though a dozen show. The
// order is kept, so the pictures are those of every quad; the first `under` vertices' quads that
// show stay under the canvas. When every quad shows, the overlay's bytes are used as they are;
// otherwise those that show are gathered into `kept`. A page of no size (drawn at the window's
// size) keeps all.
ShownQuads shown_quads(std::span<const std::uint8_t> vertices, std::uint32_t under, float width, float height,
                       Bytes& kept);

}  // namespace player
