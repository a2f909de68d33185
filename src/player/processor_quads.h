// Inside the renderer: the overlay's quads drawn on the processor into a layer kept in memory, as
// the present's pass draws them into the layer over the canvas (kOverLayerFormat) on a software
// driver. Where the window is written on the processor, drawing a HUD's changed boxes there costs
// microseconds; the driver's draw, its read back and the wait for it cost a good part of a frame.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "player/overlay_quads.h"
#include "player/pixel_boxes.h"

namespace player {

// The overlay's sheet as the present samples it: its alpha (the quads' shading reads nothing
// else of it) and its sampler's filter, its edges clamped. No alpha where the processor doesn't
// hold it, or the sheet is sampled across its edges.
struct SheetSampling {
  const SheetAlpha* alpha = nullptr;
  bool nearest = false;
};

// Where a pixel's centre samples the sheet along one side: two texels and the second's share in
// 1/256 (for nearest sampling, one texel and no share).
struct SheetSample {
  std::uint32_t first = 0, second = 0, share = 0;
};

// A layer of the window's size in the processor's memory: premultiplied red, green, blue and
// alpha in half floats, rows of `width` pixels with nothing between them.
struct HalfLayer {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint16_t> halves;
  // draw_quads' rooms for a row's samples and alphas, kept for their room
  std::vector<SheetSample> across;
  std::vector<std::uint8_t> alphas;

  // Of that size, clear (kept as it is where it has it).
  void make(std::uint32_t w, std::uint32_t h);
  // The pixels of `box` (within the layer) made clear.
  void clear(const PixelBox& box);
  const std::uint16_t* row(std::uint32_t y) const { return halves.data() + std::size_t{y} * width * 4; }
};

// Whether the processor draws the quads of vertices [first, end) as the pass does: each a
// rectangle along the page's sides (corners 0, 1, 2, 0, 2, 3, as the page host writes them) of
// finite places, its sheet place along the same sides, its corners of one colour. A vertex range
// past the bytes answers no.
bool processor_draws(std::span<const std::uint8_t> vertices, std::uint32_t first, std::uint32_t end);

// Draws the quads of vertices [first, end) (processor_draws) into `layer` within `box`, in order,
// as the pass draws them into a layer of that size over a page of `page_width` × `page_height`
// scissored to `box`: the pixels whose centres a quad covers by the driver's rule for edges, each
// the sheet's alpha sampled at the centre's place times the colour, premultiplied, blended
// source-over and kept in half floats.
void draw_quads(HalfLayer& layer, std::span<const std::uint8_t> vertices, std::uint32_t first, std::uint32_t end,
                const PixelBox& box, float page_width, float page_height, const SheetSampling& sheet);

}  // namespace player
