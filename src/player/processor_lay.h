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
#include "player/processor_window.h"
#include "render/pixel_uploads.h"

namespace player {

struct HandedFrame;
class ScaledCanvas;

// The layer over the canvas is kept in half floats: kept in bytes, each see-through quad's blend
// within it would be rounded, and the layer's blend over the canvas rounded again, up to two steps
// from the quads blended over the canvas one by one.
inline constexpr wgpu::TextureFormat kOverLayerFormat = wgpu::TextureFormat::RGBA16Float;

// A half float's value.
float from_half(std::uint16_t h);

// Premultiplied `layer` pixels (red, green, blue, alpha in half floats) laid over `under` ones (four
// bytes, blue first where `blue_first`) by source-over, into `out`: each channel 255 l + d (1 - l.a),
// rounded to nearest.
void lay_row_over(const std::uint16_t* layer, const std::uint8_t* under, std::uint8_t* out, bool blue_first,
                  std::uint32_t pixels);

class ProcessorLay {
 public:
  // What the layer's pixels are read back from and blended with.
  struct Gpu {
    wgpu::Instance instance;
    wgpu::Device device;
    wgpu::Queue queue;
  };
  // What the layer is laid over: a frame of the window's size and format, read back within the
  // layer's boxes and copied into the window; or, where the processor holds its pixels (the
  // window's size and byte order, rows of four bytes a pixel, none between), those, put into the
  // window from where they wait: the carried canvas as it was handed over, or the canvas scaled
  // into the window.
  struct Under {
    wgpu::Texture frame = {};
    std::span<const std::uint8_t> pixels = {};
    const HandedFrame* carried = nullptr;
    ScaledCanvas* scaled = nullptr;
  };
  // The layer's pixels changed everywhere, or in `boxes`: read back at the next lay.
  void changed_whole();
  void changed(std::span<const PixelBox> boxes);

  // Lays `layer` (clear outside `boxes`) over the frame, both the window's size and format, into
  // `target`: the commands already in `own` (the layer's drawing) are submitted with copies of
  // the frame within the boxes (unless its pixels are given) and of the layer's changed boxes
  // into buffers, waited for where anything was copied, the layer blended over the frame here,
  // and by commands of `encoder` the frame copied into `target` and the blended boxes over it.
  // False, with nothing put in `encoder`, where the GPU didn't answer in time (the layer is read
  // whole next) or no upload buffer was free.
  bool lay(const Gpu& gpu, const wgpu::CommandEncoder& own, const wgpu::CommandEncoder& encoder, const Under& under,
           const wgpu::Texture& layer, const std::vector<PixelBox>& boxes, const wgpu::Texture& target);
  // Lays `layer` (clear outside `boxes`, the window's size) over what `window` holds (the canvas
  // put there), in place: the commands in `own` (the layer's drawing) are submitted with copies of
  // its changed boxes into a buffer, waited for, and the layer blended over the window here. False
  // where the GPU didn't answer in time (the layer is read whole next), with the window as it was.
  bool lay_into(const Gpu& gpu, const wgpu::CommandEncoder& own, const wgpu::Texture& layer,
                const std::vector<PixelBox>& boxes, const ProcessorWindow& window);

 private:
  bool make_buffers(const wgpu::Device& device, std::uint32_t width, std::uint32_t height);
  // The layer's changed boxes copied into its buffer by `own`, `own` submitted, and the buffer
  // mapped: its pixels (rows padded for copies), or none where the GPU didn't answer in time (then
  // it is read whole next).
  const std::uint16_t* read_layer(const Gpu& gpu, const wgpu::CommandEncoder& own, const wgpu::Texture& layer);

  wgpu::Buffer frame_read_, layer_read_;  // rows padded for copies; the layer's stays mapped while it holds
  std::uint32_t width_ = 0, height_ = 0;
  bool unread_whole_ = true;
  std::vector<PixelBox> unread_;
  render::PixelUploads uploads_;
  bool uploads_made_ = false;
};

}  // namespace player
