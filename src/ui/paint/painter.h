// The interface painter: draws a frame's draw list (both layers, layer 1 last) into a target
// texture with one render pass on the GPU, boxes and letters from the font atlas and pictures the
// screens supply, each batch cut to its clip by a scissor; and reads a drawn picture back as RGB
// bytes for a shot. Offers `UiPainter` (`create`, `draw`), `UiPicture`, `read_back`, and the pure
// arithmetic of ui/paint/plan.h.
#pragma once

#include <webgpu/webgpu_cpp.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "common/result.h"
#include "render/gpu_context.h"
#include "ui/draw_list.h"
#include "ui/font.h"
#include "ui/paint/plan.h"

namespace ui::paint {

// A picture that picture batches may sample: nearest sampling when set, linear when clear.
struct UiPicture {
  wgpu::TextureView view;
  bool nearest = true;
};

// Red, green and blue bytes of a colour to clear the target to.
using ClearColour = std::array<std::uint8_t, 3>;

class UiPainter {
 public:
  // Makes the layouts, the "ui" program, samplers, the atlas and the view uniform; pipelines come
  // with the first frame drawn into each target format. Fails with the program's compile error,
  // or "the interface painter: {}" with the GPU layer's text.
  static Result<UiPainter> create(const render::GpuContext& gpu, const PixelFont& font);

  // Records one render pass into the encoder, for the caller to submit before drawing again: the
  // view and the vertices are written to the queue at once. Clears the target first when a clear
  // colour is given, else draws over what it holds. A batch naming a picture not in `pictures`
  // is skipped; so is every batch of a list too large for one GPU buffer. Reports nothing.
  void draw(const render::GpuContext& gpu, const wgpu::CommandEncoder& encoder, const wgpu::TextureView& target,
            wgpu::TextureFormat format, std::uint32_t width, std::uint32_t height, const DrawList& list,
            std::span<const UiPicture> pictures, std::optional<ClearColour> clear);

  // What the painter keeps, for tests and benchmarks.
  std::size_t pipeline_formats() const { return pipelines_.size(); }
  std::optional<std::uint64_t> vertex_buffer_bytes() const { return vertex_bytes_; }

 private:
  struct Pipelines {
    wgpu::TextureFormat format = wgpu::TextureFormat::Undefined;
    wgpu::RenderPipeline atlas;
    wgpu::RenderPipeline picture;
  };
  const Pipelines& pipelines_for(const render::GpuContext& gpu, wgpu::TextureFormat format);

  std::vector<Pipelines> pipelines_;
  wgpu::BindGroupLayout picture_layout_;
  wgpu::BindGroupLayout view_layout_;
  wgpu::PipelineLayout pipeline_layout_;
  wgpu::ShaderModule shader_;
  wgpu::Sampler nearest_;
  wgpu::Sampler linear_;
  wgpu::Texture atlas_;
  wgpu::BindGroup atlas_group_;
  wgpu::Buffer view_buffer_;
  wgpu::BindGroup view_group_;
  wgpu::Buffer vertices_;
  std::optional<std::uint64_t> vertex_bytes_;
};

// The texture's top left width × height texels (RGBA 8-bit, made with copy-source usage) as RGB
// bytes, rows top to bottom without gaps. Waits for the GPU. Fails with "the GPU didn't finish:
// {}", "couldn't read the GPU's buffer: {}", "receiving on a closed channel", or, for a zero
// side, "a {}×{} picture has no pixels to read".
Result<std::vector<std::uint8_t>> read_back(const render::GpuContext& gpu, const wgpu::Texture& texture,
                                            std::uint32_t width, std::uint32_t height);

}  // namespace ui::paint
