// Inside the renderer: the window's picture of the page a software driver keeps from one present
// to the next, drawn again only where the overlay's quads or the canvas's picture changed.
#pragma once

#include <webgpu/webgpu_cpp.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "player/kept_drawing.h"
#include "player/overlay_changes.h"
#include "player/overlay_layers.h"
#include "player/pixel_boxes.h"
#include "player/present_box.h"

namespace player {

// How the last present drew the page overlay: straight into the window, into the picture of it
// the renderer keeps (whole, at some places, or not at all) then laid into the window, or, under a
// canvas with a new picture, as layers kept over and under the canvas (drawn again at `places`,
// whole when there are none) laid with the canvas into the window.
struct PresentedOverlay {
  enum class How { straight, kept_whole, kept_places, kept_as_is, layered };
  How how = How::straight;
  std::vector<PixelBox> places;  // kept_places, layered: where it drew again
};

class KeptOverlay {
 public:
  KeptOverlay() = default;
  // `keeping`: by the options and the adapter; `layering`: whether the quads under a canvas with a
  // new picture are kept as layers apart from it; `fill`: a buffer of one quad's vertices, the
  // colour the pass clears to.
  KeptOverlay(bool keeping, bool layering, wgpu::Buffer fill)
      : keeping_(keeping), layering_(layering), fill_vertices_(std::move(fill)) {}

  // The overlay's quads as they go to the GPU (OverlayChanges::note), noted while keeping.
  void note(std::span<const std::uint8_t> vertices, std::uint32_t under) {
    if (keeping_) changes_.note(vertices, under);
  }
  // Everything is to be drawn again (a new sheet picture).
  void everything() { changes_.everything(); }

  // Whether the present goes through the kept pictures: kept for this format and overlay, and
  // drawing the quads costs more than laying the picture (or, under a canvas with a new picture
  // than the one `frame` numbers, the layers; `processor_lays`: the layer over the canvas would be
  // blended on the processor over the canvas's pixels, held there, covering the window).
  bool serves(wgpu::TextureFormat format, const OverlayState& overlay, const PresentLayout& layout,
              std::uint64_t frame, bool processor_lays = false) const;
  // Whether presenting now would show the window exactly what the last present did.
  bool shows_as_last_present(wgpu::TextureFormat format, const OverlayState& overlay, const PresentLayout& layout,
                             std::uint64_t frame) const;
  // Brings the kept picture up to date (drawn whole, at its changed places, or not at all) and
  // lays it into `target`; `frame` numbers the canvas's picture.
  void present(const wgpu::CommandEncoder& encoder, const wgpu::TextureView& target, wgpu::TextureFormat format,
               const OverlayState& overlay, const PresentLayout& layout, std::uint64_t frame,
               const KeptDrawing& drawing);
  // The present went straight into the window, with the canvas's picture `frame` numbers: the
  // kept pictures no longer show what it does.
  void presented_straight(std::uint64_t frame) {
    if (picture_) picture_->current = false;
    layers_.stale();
    shown_frame_ = frame;
    last_present_ = {};
  }

  const PresentedOverlay& last_present() const { return last_present_; }

 private:
  // The window's picture of the page and what it was drawn with; anything else draws it again whole.
  struct Picture {
    wgpu::Texture texture;
    wgpu::TextureView view;
    wgpu::BindGroup shown;
    std::uint32_t width = 0, height = 0;
    wgpu::TextureFormat format = wgpu::TextureFormat::Undefined;
    bool current = false;  // it shows what the window showed last
    std::string sheet;
    float page_width = 0, page_height = 0;
    std::optional<CanvasBox> canvas;
    std::array<std::uint8_t, 3> clear{};
    std::uint64_t frame = 0;
  };

  bool keeps(wgpu::TextureFormat format, const OverlayState& overlay) const;
  // Whether drawing the overlay's quads costs more than laying a kept picture of them into the
  // window, so that keeping it pays.
  bool fills_window(const PresentLayout& layout) const;
  // Whether the canvas has a new picture and drawing the overlay's quads costs more than laying
  // the layers kept over and under it.
  bool layers_pay(const PresentLayout& layout, std::uint64_t frame, bool processor_lays) const;
  // What drawing the quads costs, in pixels filled, counted up to `enough`.
  double quads_cost(const PresentLayout& layout, double enough) const;
  // Whether the kept picture is of this window and was drawn with this layout's page, sheet,
  // canvas box and clear, so that drawing its changed places brings it up to date.
  bool fits(const PresentLayout& layout, wgpu::TextureFormat format, const OverlayState& overlay) const;
  // The places to draw again into the kept picture; none when it is to be drawn whole.
  std::optional<std::vector<PixelBox>> places_changed(const PresentLayout& layout, std::uint64_t frame) const;
  // The places where the overlay's quads changed, and the canvas's box with them when it has a new
  // picture; none past half the window.
  std::optional<std::vector<PixelBox>> changed(const PresentLayout& layout, bool new_canvas) const;
  // Presents through the layers kept over and under the canvas.
  void present_layered(const wgpu::CommandEncoder& encoder, const wgpu::TextureView& target,
                       wgpu::TextureFormat format, const OverlayState& overlay, const PresentLayout& layout,
                       const KeptDrawing& drawing);
  void present_straight(const wgpu::CommandEncoder& encoder, const wgpu::TextureView& target,
                        const PresentLayout& layout, const KeptDrawing& drawing);
  // Writes the quad of the pass's colour into `fill_vertices_`.
  void write_fill(const PresentLayout& layout, const KeptDrawing& drawing);
  void draw_places(const wgpu::RenderPassEncoder& pass, const PresentLayout& layout,
                   const std::vector<PixelBox>& places, const KeptDrawing& drawing);

  bool keeping_ = false;
  bool layering_ = false;
  wgpu::Buffer fill_vertices_;
  OverlayChanges changes_;
  std::optional<Picture> picture_;
  OverlayLayers layers_;
  std::optional<std::uint64_t> shown_frame_;  // the canvas's picture the last present showed
  bool changed_much_ = false;  // the last present drew everything again for what changed
  PresentedOverlay last_present_;
};

}  // namespace player
