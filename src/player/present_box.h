// Where the present pass lays the canvas picture and the page overlay in the window.
#pragma once

#include <webgpu/webgpu_cpp.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "stream/draw_record.h"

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
// Whether the box is exactly a window of `width` × `height`.
bool covers_window(const CanvasBox& box, std::uint32_t width, std::uint32_t height);

// Whether nearest sampling `texels` over `pixels` puts some pixel's centre exactly on a texel's
// edge, where the GPU's rounding picks the texel: then only the GPU's sampling shows what it shows.
bool nearest_ties(std::uint32_t texels, std::uint32_t pixels);

// The format the carried canvas is kept in to be copied into a window of `window`'s: that format
// where it is one of 8-bit RGBA or BGRA, else RGBA (and the canvas is sampled there).
wgpu::TextureFormat copied_format(wgpu::TextureFormat window);

// What the present pass keeps of the page overlay.
struct OverlayState {
  std::string sheet;
  std::optional<stream::CanvasPlace> canvas;
  float page_width = 0, page_height = 0;
  std::uint32_t vertex_count = 0;
  std::uint32_t under_canvas = 0;
  // The colour of a quad covering the whole page, drawn as the pass's clear (see shown_quads).
  std::optional<std::array<std::uint8_t, 3>> backdrop;
  bool hides_canvas = false;
};

// Where the present pass draws into a window of its size.
struct PresentLayout {
  std::uint32_t width = 0, height = 0;
  float page_width = 0, page_height = 0;
  std::optional<CanvasBox> canvas;  // where the canvas's picture goes; none when it isn't drawn
  wgpu::BindGroup shown;            // the canvas's picture
  std::array<std::uint8_t, 3> clear{};
  std::uint32_t under = 0, count = 0;  // the overlay's vertices under the canvas, and all
};

// Where the present pass draws into a window of that size: the page's overlay (none without one)
// and, where a frame was drawn, the canvas's box.
PresentLayout present_layout(const OverlayState* overlay, bool drawn, std::uint32_t width, std::uint32_t height);

}  // namespace player
