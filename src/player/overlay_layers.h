// Inside the renderer: the overlay's quads under the canvas and those over it, each kept as a
// picture of the window's size, for a software driver presenting a canvas with a new picture
// every frame under an overlay that changes little.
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
#include "player/pixel_boxes.h"
#include "player/processor_lay.h"
#include "player/processor_quads.h"
#include "player/present_box.h"

namespace player {

// The window is drawn as: the layer under the canvas (the pass's colour and the quads under it,
// opaque), the canvas's picture, the layer over it (premultiplied, clear where no quad is) blended
// over the two. A pixel's colour is then what blending each quad over the canvas gives, but for
// the rounding of see-through colours kept in the layer: a step a channel, two at the odd pixel
// where see-through quads lie over each other.
class OverlayLayers {
 public:
  // Whether the layers were drawn for this window, format, page, sheet and colour, and nothing
  // has drawn the window another way since, so that drawing their changed boxes brings them up
  // to date.
  bool fits(const PresentLayout& layout, wgpu::TextureFormat format, const std::string& sheet) const;
  // Brings the layers up to date: drawn whole when they don't fit or `changed` is none, else again
  // at the `changed` boxes only. `quad_boxes`: every quad's box; `fill`: a quad of the pass's colour.
  void draw(const wgpu::CommandEncoder& encoder, const PresentLayout& layout, wgpu::TextureFormat format,
            const std::string& sheet, std::span<const PageBox> quad_boxes,
            const std::optional<std::vector<PixelBox>>& changed, const wgpu::Buffer& fill,
            const KeptDrawing& drawing);
  // Lays the layers and the canvas into `target`: the layer under where the canvas doesn't cover
  // (the frame copied there instead where `copies_frame`: it covers the window pixel for pixel),
  // the layer over where it has quads.
  void lay(const wgpu::CommandEncoder& encoder, const wgpu::TextureView& target, const PresentLayout& layout,
           bool copies_frame, const KeptDrawing& drawing) const;
  // Lays the layer over the canvas into the window on the processor: the commands in `own` (the
  // layers' drawing) are submitted first, with the window under the layer: `frame` (its pixels
  // held by the processor, or its texture where it covers the window pixel for pixel), else the
  // layer under the canvas and the canvas drawn into a picture of the window's size. False, with
  // nothing put in `encoder`, where it couldn't.
  bool lay_on_processor(const wgpu::CommandEncoder& own, const wgpu::CommandEncoder& encoder,
                        const PresentLayout& layout, const ProcessorLay::Under& frame, const KeptDrawing& drawing);
  // Lays the layer over the canvas over what `window` holds (the canvas, covering it), on the
  // processor in place, the commands in `own` (the layers' drawing) submitted first. False where
  // it couldn't.
  bool lay_into(const wgpu::CommandEncoder& own, const ProcessorWindow& window, const KeptDrawing& drawing) {
    return processor_.lay_into({drawing.instance, drawing.device, drawing.queue}, own, over_.texture, over_boxes_,
                               window);
  }
  // Brings the layer over the canvas up to date in the processor's memory, as draw brings it up to
  // date on the GPU (the layer under the canvas is left: the canvas covers the window wherever
  // the processor lays it): drawn whole when the layers don't fit, `changed` is none or the
  // GPU drew them last, else again at the `changed` boxes only. `vertices`: the overlay's quads as
  // noted. False, with nothing drawn, where the processor can't draw a quad over the canvas as the
  // GPU does, or doesn't hold the sheet: then draw and lay_into serve.
  bool draw_held(const PresentLayout& layout, wgpu::TextureFormat format, const std::string& sheet,
                 std::span<const std::uint8_t> vertices, std::span<const PageBox> quad_boxes,
                 const std::optional<std::vector<PixelBox>>& changed, const SheetSampling& sampling);
  // Lays the layer draw_held keeps over what `window` (of the layers' size) holds, in place.
  void lay_held_into(const ProcessorWindow& window) const;
  // Whether the layer over the canvas was last drawn on the processor (draw_held).
  bool held() const { return held_current_; }
  // The window was drawn another way: the layers are drawn whole before they are laid again.
  void stale() { current_ = false; }

  // Where the layer over the canvas has quads (window pixels; at most a few boxes around them).
  const std::vector<PixelBox>& over_boxes() const { return over_boxes_; }

 private:
  struct Layer {
    wgpu::Texture texture;
    wgpu::TextureView view;
    wgpu::BindGroup shown;
  };
  void make(const PresentLayout& layout, wgpu::TextureFormat format, const KeptDrawing& drawing);
  void draw_whole(const wgpu::CommandEncoder& encoder, const PresentLayout& layout, const KeptDrawing& drawing);
  // The layer under the canvas where the canvas may not cover, and the canvas, into the pass.
  void draw_under(const wgpu::RenderPassEncoder& pass, const PresentLayout& layout, const KeptDrawing& drawing) const;
  void draw_changed(const wgpu::CommandEncoder& encoder, const PresentLayout& layout,
                    std::span<const PageBox> quad_boxes, const std::vector<PixelBox>& changed,
                    const wgpu::Buffer& fill, const KeptDrawing& drawing);
  // Where the layer over the canvas has quads after drawing it whole, or again at `changed`.
  void note_over_boxes(const PresentLayout& layout, std::span<const PageBox> quad_boxes);
  void note_over_boxes(const std::vector<PixelBox>& changed);
  // What the layers were drawn for, noted after drawing them.
  void drawn(const PresentLayout& layout, wgpu::TextureFormat format, const std::string& sheet);

  Layer under_, over_;
  wgpu::Texture clear_;  // a transparent picture of the window's size, copied over boxes to clear
  wgpu::Texture under_over_;  // what lies under the layer over the canvas, where the processor lays it
  std::uint32_t width_ = 0, height_ = 0;
  wgpu::TextureFormat format_ = wgpu::TextureFormat::Undefined;
  bool current_ = false;
  bool has_under_ = false;  // quads under the canvas were drawn into `under_`
  std::string sheet_;
  float page_width_ = 0, page_height_ = 0;
  std::array<std::uint8_t, 3> colour_{};
  std::vector<PixelBox> over_boxes_;
  ProcessorLay processor_;
  // Which of the layer's two forms was drawn last: the GPU's textures, or `held_` in the
  // processor's memory; the other is drawn whole before it serves again.
  bool gpu_current_ = false, held_current_ = false;
  HalfLayer held_;
};

// The window's parts the canvas leaves uncovered, as a few boxes: the window less the pixels whose
// centres lie inside the canvas's visible box (those the canvas surely draws).
std::vector<PixelBox> around_canvas(const PresentLayout& layout);

}  // namespace player
