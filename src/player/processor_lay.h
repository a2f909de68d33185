// Inside the renderer: the overlay's kept layer laid over a frame that covers the window, on the
// processor. A software driver shades a sampled pass at some 11 ns a pixel; reading the frame back,
// blending the layer over it here (a few instructions a pixel, the layer read back only where it
// changed) and copying the result into the window costs a fraction of that.
#pragma once

#include <webgpu/webgpu_cpp.h>

#include <cstdint>
#include <span>
#include <vector>

#include "player/pixel_boxes.h"
#include "render/pixel_uploads.h"

namespace player {

// Premultiplied `layer` pixels laid over opaque `under` ones by source-over, into `out`: each
// channel l + d (255 - l.a) / 255, the product rounded to nearest (the blend a GPU does in bytes).
void lay_row_over(const std::uint8_t* layer, const std::uint8_t* under, std::uint8_t* out, std::uint32_t pixels);

class ProcessorLay {
 public:
  // What the layer's pixels are read back from and blended with.
  struct Gpu {
    wgpu::Instance instance;
    wgpu::Device device;
    wgpu::Queue queue;
  };
  // The layer's pixels changed everywhere, or in `places`: read back at the next lay.
  void changed_whole();
  void changed(std::span<const PixelBox> places);

  // Lays `layer` (clear outside `boxes`) over `frame`, both the window's size and format, into
  // `target`: the commands already in `own` (the layer's drawing) are submitted with copies of
  // the frame and of the layer's changed places into buffers, waited for, the layer blended over
  // the frame here, and the result copied into `target` by a command of `encoder`. False, with
  // nothing put in `encoder`, where the GPU didn't answer in time (the layer is read whole next).
  bool lay(const Gpu& gpu, const wgpu::CommandEncoder& own, const wgpu::CommandEncoder& encoder,
           const wgpu::Texture& frame, const wgpu::Texture& layer, const std::vector<PixelBox>& boxes,
           const wgpu::Texture& target);

 private:
  bool make_buffers(const wgpu::Device& device, std::uint32_t width, std::uint32_t height);

  wgpu::Buffer frame_read_, layer_read_;  // rows padded for copies; the layer's stays mapped while it holds
  std::uint32_t width_ = 0, height_ = 0;
  bool unread_whole_ = true;
  std::vector<PixelBox> unread_;
  render::PixelUploads uploads_;
  bool uploads_made_ = false;
};

}  // namespace player
