// Inside the renderer: how a frame reaches the window, chosen once from plain facts (no GPU object
// is asked anything) as a value the presenter carries out.
#pragma once

#include <webgpu/webgpu_cpp.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "player/overlay_changes.h"
#include "player/pixel_boxes.h"
#include "player/present_box.h"

namespace player {

// The ways a frame reaches the window.
enum class Way {
  pass,          // the pass "shown" draws the page whole: the overlay under, the canvas, the overlay over
  copy,          // the frame copied into a window of its size, the overlay's quads over the canvas drawn over it
  scale,         // the carried canvas scaled on the processor into its box and copied there, the quads around drawn
  kept_whole,    // the kept picture of the window drawn whole, then laid into the window
  kept_changed,  // the kept picture drawn again at `boxes`, then laid into the window
  kept_as_is,    // the kept picture laid into the window as it is
  let_go,        // everything changed twice running: drawn by the pass, the kept pictures let go
  // The layers kept over and under a canvas with a new picture, drawn again at `boxes` (whole where
  // there are none), then the layer over laid over the canvas: by a pass (the canvas copied under it
  // where it covers the window, else drawn over the layer under), or on the processor over the
  // carried canvas's held pixels, over them scaled to the window there, over the frame read back, or
  // over the layer under and the canvas drawn into a picture and read back.
  layered,
  laid_over_held,
  laid_over_scaled,
  laid_over_frame,
  laid_over_drawn,
};

// How this frame reaches this window.
struct PresentWay {
  Way way = Way::pass;
  // The boxes drawn again: the kept picture's (kept_changed; empty for kept_as_is) or the layers'
  // (the layered ways); none where they are drawn whole.
  std::optional<std::vector<PixelBox>> boxes = std::nullopt;
  // Everything changed (past half the window): a second such present in a row lets the kept
  // pictures go.
  bool changed_much = false;
  // The frame covers the window pixel for pixel and goes there by a copy (copy; the layered way
  // under its layer).
  bool copies_frame = false;
};

// What the kept pictures of the overlay hold from the presents before.
struct KeptFacts {
  // The kept picture is of this window's size and format, shows what the window showed last, and
  // was drawn with this page, sheet, canvas box and colour.
  bool picture_fits = false;
  std::optional<std::uint64_t> picture_frame;  // the canvas's picture it was drawn with; none: no picture
  std::optional<std::uint64_t> shown_frame;    // the canvas's picture the last present showed
  bool changed_much = false;  // the last present through them drew everything again for what changed
  bool layers_fit = false;    // the layers are of this window, format, page, sheet and colour, and current
};

// The options that shape the present, with the adapter's part in them.
struct PresentOptions {
  bool keeping = false;         // the overlay kept as a picture of the window (OverlayKeeping)
  bool layering = false;        // kept as layers over and under a canvas with a new picture
  bool copying = false;         // the frame copied into a window it covers (CanvasCopies)
  bool processor_lays = false;  // the layer over the canvas laid on the processor where copies go
};

struct PresentFacts {
  // The frame as the renderer hands it over: drawn or not, a carried canvas's picture or the
  // passes', its format and size, the bytes of the carried canvas's pixels the processor holds
  // (its texture's byte order), and the number of its picture (new with each drawn frame).
  struct Frame {
    bool drawn = false;
    bool carried = false;
    wgpu::TextureFormat format = wgpu::TextureFormat::Undefined;
    std::uint32_t width = 0, height = 0;
    std::size_t held_bytes = 0;
    std::uint64_t number = 0;
  } frame = {};
  // The window's size, the page, the canvas's box and the overlay's vertices under it and in all.
  PresentLayout layout = {};
  struct Window {
    wgpu::TextureFormat format = wgpu::TextureFormat::Undefined;
    bool takes_copies = false;
    // The window is a picture in the processor's memory that holds the overlay's sheet too: the
    // layer over the canvas is drawn and blended there, with no copy and no wait for the GPU.
    bool in_memory = false;
  } window = {};
  // The overlay (none without one) and its quads as last noted, with what changed since the last
  // present (what drawing them again costs).
  const OverlayState* overlay = nullptr;
  const OverlayChanges* changes = nullptr;
  KeptFacts kept = {};
  PresentOptions options = {};
};

PresentWay present_way(const PresentFacts& facts);

// The overlay's side of a way, as the overlay's tests read it: straight into the window (the pass,
// a copy, a scale, or the kept pictures let go), into the picture of it the renderer keeps (whole,
// at some boxes, or not at all) then laid into the window, or, under a canvas with a new picture,
// as layers kept over and under the canvas (drawn again at `boxes`, whole when there are none)
// laid with the canvas into the window.
struct PresentedOverlay {
  enum class How { straight, kept_whole, kept_changed, kept_as_is, layered };
  How how = How::straight;
  std::vector<PixelBox> boxes = {};  // kept_changed, layered: where it drew again
};
PresentedOverlay presented_overlay(const PresentWay& way);

}  // namespace player
