// Inside the renderer: the present. It takes the frame as the renderer hands it over, the canvas's
// box and the overlay, chooses how this frame reaches this window (present_way.h) and carries that
// out, keeping what the ways keep from one present to the next: the overlay's kept pictures, and the
// region a canvas scaled on the processor is put in.
#pragma once

#include <webgpu/webgpu_cpp.h>

#include <cstdint>
#include <vector>

#include "player/kept_drawing.h"
#include "player/overlay_kept.h"
#include "player/present_box.h"
#include "player/present_way.h"
#include "player/processor_lay.h"
#include "render/gpu_context.h"
#include "render/pixel_uploads.h"

namespace player {

// The overlay as the renderer hands it to the present: its state (none without one), and what its
// quads are drawn with.
struct HandedOverlay {
  const OverlayState* state = nullptr;
  wgpu::Buffer quads;
  wgpu::BindGroup sheet, view;
};

// The renderer's objects the present draws with, fixed for its life.
struct PresentObjects {
  wgpu::BindGroupLayout picture_layout;
  wgpu::Sampler nearest;
  wgpu::BindGroup white;  // the one white pixel
};

class Presenter {
 public:
  Presenter() = default;
  Presenter(const render::GpuContext& gpu, PresentOptions options, PresentPipelines pipelines, KeptOverlay kept,
            PresentObjects objects);

  // The overlay's quads as they go to the GPU, and everything to be drawn again (KeptOverlay).
  void note(std::span<const std::uint8_t> vertices, std::uint32_t under) { kept_.note(vertices, under); }
  void everything() { kept_.everything(); }

  // Records into the encoder what brings the frame into the window's picture `target` (of that
  // format), in the way present_way chooses for them.
  void present(const wgpu::CommandEncoder& encoder, const wgpu::Texture& target, wgpu::TextureFormat format,
               const HandedFrame& frame, const PresentLayout& layout, const HandedOverlay& overlay);
  // Whether presenting now would show the window exactly what the last present did: the kept
  // picture laid as it is.
  bool shows_as_last_present(wgpu::TextureFormat format, const HandedFrame& frame, const PresentLayout& layout,
                             const OverlayState& overlay) const;

  // The way the last present took.
  const PresentWay& last_way() const { return last_; }

 private:
  PresentFacts facts(wgpu::TextureFormat format, bool takes_copies, const HandedFrame& frame,
                     const PresentLayout& layout, const OverlayState* overlay) const;
  // The overlay's quads over the canvas, drawn over what the window holds.
  void draw_quads_over_canvas(const wgpu::CommandEncoder& encoder, const PresentLayout& layout,
                              const KeptDrawing& drawing);
  // The carried canvas scaled into its box of the window (Way::scale), the quads around it drawn.
  void scale_canvas(const wgpu::CommandEncoder& encoder, const PresentLayout& layout, const KeptDrawing& drawing);
  // The carried canvas scaled into a region of `scaled_uploads_` its box's size, and that region put
  // into its box of `target`.
  render::PixelUploads::Region scale_into_region(const HandedFrame& frame, const PresentLayout& layout);
  void put_scaled(const wgpu::CommandEncoder& encoder, const wgpu::Texture& target, const PresentLayout& layout);
  // What the layer over the canvas is laid over on the processor, for that way.
  ProcessorLay::Under under_layer(Way way, const HandedFrame& frame, const PresentLayout& layout,
                                  const wgpu::Texture& target);

  render::GpuContext gpu_;
  PresentOptions options_;
  PresentPipelines pipelines_;
  KeptOverlay kept_;
  PresentObjects objects_;
  render::PixelUploads scaled_uploads_;  // the scaled canvas's pixels on their way
  std::vector<std::uint32_t> scaled_columns_;  // the canvas's column under each of the box's
  wgpu::Texture scaled_canvas_;  // where the scaled pixels wait when no upload buffer was free
  PresentWay last_;
};

}  // namespace player
