// Inside the renderer: the present. It takes the frame as the renderer hands it over, the canvas's
// box and the overlay, chooses how this frame reaches this window (present_way.h) and carries that
// out, keeping what the ways keep from one present to the next: the overlay's kept pictures, and the
// uploads a canvas scaled on the processor is put in.
#pragma once

#include <webgpu/webgpu_cpp.h>

#include <cstdint>
#include <vector>

#include "player/kept_drawing.h"
#include "player/overlay_kept.h"
#include "player/present_box.h"
#include "player/present_way.h"
#include "player/processor_around.h"
#include "player/processor_lay.h"
#include "player/processor_quads.h"
#include "player/processor_window.h"
#include "player/scaled_canvas.h"
#include "render/gpu_context.h"
#include "render/pixel_uploads.h"

namespace player {

// The overlay as the renderer hands it to the present: its state (none without one), and what its
// quads are drawn with, by the GPU and on the processor.
struct HandedOverlay {
  const OverlayState* state = nullptr;
  wgpu::Buffer quads;
  wgpu::BindGroup sheet;
  SheetSampling sampling;
};

// The renderer's objects the present draws with, fixed for its life.
struct PresentObjects {
  wgpu::BindGroupLayout picture_layout, view_layout;
  wgpu::Sampler nearest;
  wgpu::BindGroup white;  // the one white pixel
};

class Presenter {
 public:
  Presenter() = default;
  // `window`: the window's format where it is known ahead (Undefined where not).
  Presenter(const render::GpuContext& gpu, PresentOptions options, PresentPipelines pipelines, KeptOverlay kept,
            PresentObjects objects, wgpu::TextureFormat window);

  // The overlay's quads as they go to the GPU, and everything to be drawn again (KeptOverlay).
  void note(std::span<const std::uint8_t> vertices, std::uint32_t under) { kept_.note(vertices, under); }
  void everything() { kept_.everything(); }

  // Records into the encoder what brings the frame into the window's picture `target` (of that
  // format and size), in the way present_way chooses for them.
  void present(const wgpu::CommandEncoder& encoder, const wgpu::Texture& target, wgpu::TextureFormat format,
               std::uint32_t width, std::uint32_t height, const HandedFrame& frame, const HandedOverlay& overlay);
  // Lays the frame into `window` on the processor, where it is a carried canvas whose pixels the
  // processor holds, copied there or scaled into its box (the page's colour around it): with no
  // quad of the overlay showing, or with the layer of those over it kept (drawn by the GPU where
  // it changed) and blended over it there. False for any other frame, which the GPU presents (the
  // window may then hold part of it).
  bool present_on_processor(const ProcessorWindow& window, const HandedFrame& frame, const HandedOverlay& overlay);
  // Whether presenting now would show the window exactly what the last present did: the kept
  // picture laid as it is.
  bool shows_as_last_present(wgpu::TextureFormat format, std::uint32_t width, std::uint32_t height,
                             const HandedFrame& frame, const OverlayState& overlay) const;

  // Whether the overlay's layer over the canvas was last drawn on the processor.
  bool layer_drawn_on_processor() const { return kept_.layer_drawn_on_processor(); }
  // The way the last present took.
  const PresentWay& last_way() const { return last_; }
  // Whether the present copies a carried canvas into the window (by the options and the adapter):
  // then the renderer keeps such a canvas's picture as the frame.
  bool copies_canvas() const { return options_.copying; }
  // The format the host's pictures are kept in: the window's, where the carried canvas is copied
  // into it.
  wgpu::TextureFormat host_picture_format() const { return host_picture_format_; }

 private:
  // What this present draws with, into the window's picture `target` (none where the processor
  // writes the window).
  KeptDrawing kept_drawing(wgpu::TextureFormat format, const HandedFrame& frame, const HandedOverlay& overlay,
                           const wgpu::Texture& target);
  // The page's view, for the overlay's quads, written.
  void write_view(const PresentLayout& layout);
  // The layout's GPU side: the page's view written, the canvas's picture bound.
  void bind_layout(PresentLayout& layout, const HandedFrame& frame, const OverlayState* overlay);
  PresentFacts facts(wgpu::TextureFormat format, bool takes_copies, const HandedFrame& frame,
                     const PresentLayout& layout, const OverlayState* overlay) const;
  // The overlay's quads over the canvas, drawn over what the window holds.
  void draw_quads_over_canvas(const wgpu::CommandEncoder& encoder, const PresentLayout& layout,
                              const KeptDrawing& drawing);
  // The carried canvas scaled into its box of the window (Way::scale), the quads around it drawn.
  void scale_canvas(const wgpu::CommandEncoder& encoder, const PresentLayout& layout, const KeptDrawing& drawing);
  // What the layer over the canvas is laid over on the processor, for that way.
  ProcessorLay::Under under_layer(Way way, const HandedFrame& frame, const PresentLayout& layout);

  render::GpuContext gpu_;
  PresentOptions options_;
  PresentPipelines pipelines_;
  KeptOverlay kept_;
  PresentObjects objects_;
  wgpu::Buffer view_buffer_;  // the page's view, for the overlay's quads
  wgpu::BindGroup view_group_;
  wgpu::TextureFormat host_picture_format_ = wgpu::TextureFormat::RGBA8Unorm;
  ScaledCanvas scaled_;  // made where the present copies the canvas
  ColourAround around_;  // the page's colour around a box the canvas is scaled into on the processor
  PresentWay last_;
};

}  // namespace player
