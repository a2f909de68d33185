// Inside the renderer: the carried canvas scaled on the processor into its box of the window (the
// present's Way::scale, and the pixels a layer is laid over in Way::laid_over_scaled).
#pragma once

#include <webgpu/webgpu_cpp.h>

#include <cstdint>
#include <vector>

#include "player/kept_drawing.h"
#include "player/present_box.h"
#include "render/gpu_context.h"
#include "render/pixel_uploads.h"

namespace player {

class ScaledCanvas {
 public:
  ScaledCanvas() = default;
  explicit ScaledCanvas(const render::GpuContext& gpu);

  // The carried canvas's held pixels scaled into a region of `uploads_` the size of its box in the
  // layout.
  render::PixelUploads::Region scale(const HandedFrame& frame, const PresentLayout& layout);
  // The same into `into`, rows `into.stride` bytes apart from its box's top left pixel (a
  // window's picture in the processor's memory); nothing is left to put.
  void scale_into(const HandedFrame& frame, const PresentLayout& layout, render::PixelUploads::Region into);
  // That region put into its box of `target`.
  void put(const wgpu::CommandEncoder& encoder, const wgpu::Texture& target);

 private:
  wgpu::Device device_;
  render::PixelUploads uploads_;  // the scaled canvas's pixels on their way
  std::vector<std::uint32_t> columns_;  // the canvas's column under each of the box's
  std::uint32_t left_ = 0, top_ = 0, across_ = 0, down_ = 0;  // the box last scaled into
  wgpu::Texture texture_;  // where the scaled pixels wait when no upload buffer was free
};

}  // namespace player
