// The interface's draw list: two layers of coloured, textured quads (layer 1 over layer 0), each
// a list of 20-byte vertices, six a quad, and a list of batches that share a fill and a clip.
// Boxes, outlines and lines sample the font atlas's solid block, letters a glyph cell, pictures
// a picture the screen supplies. The painter draws a batch with one draw call.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <vector>

#include "ui/rect.h"

namespace ui {

// A vertex as the GPU reads it: position in window pixels, texture coordinate (0 to 1), and a
// straight-alpha colour 0xAABBGGRR whose bytes in memory are red, green, blue, alpha.
struct UiVertex {
  float x = 0;
  float y = 0;
  float u = 0;
  float v = 0;
  std::uint32_t colour = 0;
  friend bool operator==(const UiVertex&, const UiVertex&) = default;
};
static_assert(sizeof(UiVertex) == 20, "the painter's vertex layout is 20 bytes");
static_assert(std::endian::native == std::endian::little, "colours are stored as R, G, B, A bytes");

// What a batch samples: the font atlas, or the picture at an index into the painter's list.
struct UiFill {
  enum Kind : std::uint8_t { Atlas, Picture };
  Kind kind = Atlas;
  std::uint32_t picture = 0;
  friend bool operator==(const UiFill&, const UiFill&) = default;
};

// x0, y0, x1, y1: the top left and bottom right corners.
using Corners = std::array<float, 4>;

// A run of quads drawn with one fill and one clip: vertices first … first + count of its layer.
struct UiBatch {
  UiFill fill;
  Corners clip{};
  std::uint32_t first = 0;
  std::uint32_t count = 0;  // a multiple of 6
  friend bool operator==(const UiBatch&, const UiBatch&) = default;
};

struct DrawLayer {
  std::vector<UiVertex> vertices;
  std::vector<UiBatch> batches;
};

struct DrawList {
  std::array<DrawLayer, 2> layers;

  // Empties both layers and keeps their memory for the next frame.
  void clear();

  // Appends an axis-aligned quad to layer 0 or 1 (any other layer stops the program). It joins
  // the layer's last batch when that batch has the same fill and exactly the same clip and ends
  // at the layer's last vertex; otherwise it starts a new batch. Its six vertices run top left,
  // top right, bottom right, top left, bottom right, bottom left.
  void push_quad(int layer, UiFill fill, const Corners& clip, const Corners& position,
                 const Corners& texture, std::uint32_t colour);

  // A quad of any shape under the same batch rule: the vertices c0, c1, c2, c0, c2, c3.
  void push_corners(int layer, UiFill fill, const Corners& clip, const std::array<UiVertex, 4>& corners);
};

// A clip rectangle as the corners a batch carries.
inline Corners corners_of(const Rect& r) { return {r.x, r.y, r.x + r.width, r.y + r.height}; }

}  // namespace ui
