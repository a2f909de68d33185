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
#include "player/present_way.h"
#include "player/processor_lay.h"

namespace player {

class KeptOverlay {
 public:
  KeptOverlay() = default;
  // `keeping`: by the options and the adapter; `fill`: a buffer of one quad's vertices, the colour
  // the pass clears to.
  KeptOverlay(bool keeping, wgpu::Buffer fill) : keeping_(keeping), fill_vertices_(std::move(fill)) {}

  // The overlay's quads as they go to the GPU (OverlayChanges::note), noted while keeping.
  void note(std::span<const std::uint8_t> vertices, std::uint32_t under) {
    if (keeping_) changes_.note(vertices, under);
  }
  // Everything is to be drawn again (a new sheet picture).
  void everything() { changes_.everything(); }

  // What the kept pictures hold from the presents before, for this window, page and overlay.
  KeptFacts facts(const PresentLayout& layout, wgpu::TextureFormat format, const OverlayState& overlay) const;
  // The overlay's quads as last noted, and what changed since the last present.
  const OverlayChanges& changes() const { return changes_; }
  // Carries out one of the kept ways (present_way) into `target`: the kept picture brought up to
  // date (drawn whole, at its changed boxes, or not at all) and laid into it, or the layers over
  // and under the canvas, laid by a pass or on the processor over `under`; `frame` numbers the
  // canvas's picture. The way taken: the layers laid by a pass where the processor couldn't lay
  // them.
  Way present(const wgpu::CommandEncoder& encoder, const wgpu::TextureView& target, wgpu::TextureFormat format,
              const OverlayState& overlay, const PresentLayout& layout, std::uint64_t frame, const PresentWay& way,
              const ProcessorLay::Under& under, const KeptDrawing& drawing);
  // Carries out a way that lays the layers on the processor (laid_over_held, laid_over_scaled)
  // into a window's picture in the processor's memory that holds the canvas: the layer over the
  // canvas brought up to date (drawn here, from the sheet as `sampling` holds it, where the
  // processor draws its quads as the GPU does; else by the GPU and read back) and blended over the
  // window. False where the GPU didn't answer in time; the layers are up to date either way.
  bool present_on_processor(const ProcessorWindow& window, wgpu::TextureFormat format, const OverlayState& overlay,
                            const PresentLayout& layout, std::uint64_t frame, const PresentWay& way,
                            const SheetSampling& sampling, const KeptDrawing& drawing);
  // Whether the layer over the canvas was last drawn on the processor.
  bool layer_drawn_on_processor() const { return layers_.held(); }
  // Where present_on_processor blends the layer over the window (a few boxes around its quads).
  const std::vector<PixelBox>& laid_on_processor() const { return layers_.over_boxes(); }
  // The present went straight into the window, with the canvas's picture `frame` numbers: the
  // kept pictures no longer show what it does.
  void presented_straight(std::uint64_t frame) {
    if (picture_) picture_->current = false;
    layers_.stale();
    shown_frame_ = frame;
  }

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

  // Whether the kept picture is of this window and was drawn with this layout's page, sheet,
  // canvas box and clear, so that drawing its changed boxes brings it up to date.
  bool fits(const PresentLayout& layout, wgpu::TextureFormat format, const OverlayState& overlay) const;
  // Presents through the layers kept over and under the canvas.
  Way present_layered(const wgpu::CommandEncoder& encoder, const wgpu::TextureView& target,
                      wgpu::TextureFormat format, const OverlayState& overlay, const PresentLayout& layout,
                      const PresentWay& way, const ProcessorLay::Under& under, const KeptDrawing& drawing);
  void present_straight(const wgpu::CommandEncoder& encoder, const wgpu::TextureView& target,
                        const PresentLayout& layout, const KeptDrawing& drawing);
  // Writes the quad of the pass's colour into `fill_vertices_`.
  void write_fill(const PresentLayout& layout, const KeptDrawing& drawing);
  void draw_changed(const wgpu::RenderPassEncoder& pass, const PresentLayout& layout,
                    const std::vector<PixelBox>& changed, const KeptDrawing& drawing);

  bool keeping_ = false;
  wgpu::Buffer fill_vertices_;
  OverlayChanges changes_;
  std::optional<Picture> picture_;
  OverlayLayers layers_;
  std::optional<std::uint64_t> shown_frame_;  // the canvas's picture the last present showed
  bool changed_much_ = false;  // the last present drew everything again for what changed
};

}  // namespace player
