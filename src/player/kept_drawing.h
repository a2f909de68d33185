// Inside the renderer: what the present draws the page and its kept pictures with, and the frame
// as the renderer hands it over.
#pragma once

#include <webgpu/webgpu_cpp.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "player/picture_store.h"
#include "player/pixel_boxes.h"
#include "player/present_box.h"
#include "render/gpu_context.h"
#include "render/pipeline_table.h"
#include "stream/draw_record.h"

namespace player {

// The frame as the renderer hands it to the present, a value made as each frame is drawn: its
// picture and a view of it (a carried canvas's, held here so that the page letting the picture go
// leaves the frame as it was drawn; or the passes', brought down where drawn finer), and for a
// carried canvas the pixels its texture holds that the processor holds too (blue first: the take's
// own bytes, shared, where it was filled in that order; none where they aren't), with the store its
// latest pixels may wait in, unwritten into its texture until something samples it.
struct HandedFrame {
  wgpu::Texture texture;  // none before a frame was drawn
  wgpu::TextureView view;
  bool carried = false;
  stream::SharedBytes pixels = {};
  PictureStore* store = nullptr;        // given as the frame is handed over
  const std::string* canvas = nullptr;  // the carried canvas's picture's name in the store
  std::uint64_t number = 0;  // the canvas's picture: new with each drawn frame

  // Writes the carried canvas's waiting pixels into its texture, before anything samples it.
  void settle() const {
    if (store != nullptr) store->settle(*canvas);
  }
  // The frame copied into `target` (where it covers it pixel for pixel): from the carried canvas's
  // waiting pixels where they wait, else from its texture.
  void copy_into(const wgpu::CommandEncoder& encoder, const wgpu::Texture& target) const;
};

// The present program's pipelines for a window format: a picture shown, the overlay's quads over
// what is there, or a kept layer of them (premultiplied) laid over what is there.
enum class PresentProgram { shown, over, laid };

// The present program's pipelines, each made when first asked for (or begun ahead) and kept.
class PresentPipelines {
 public:
  PresentPipelines() = default;
  PresentPipelines(render::GpuContext gpu, wgpu::ShaderModule module, wgpu::PipelineLayout shown_layout,
                   wgpu::PipelineLayout over_layout)
      : gpu_(std::move(gpu)), module_(std::move(module)), shown_layout_(std::move(shown_layout)),
        over_layout_(std::move(over_layout)) {}
  // Begins making a window format's pipelines, and that of the layer over a canvas, on the GPU
  // layer's threads.
  void begin(wgpu::TextureFormat format);
  wgpu::RenderPipeline get(wgpu::TextureFormat format, PresentProgram program);

 private:
  template <typename Make>
  auto with_parts(wgpu::TextureFormat format, PresentProgram program, const Make& make) const;

  render::GpuContext gpu_;
  wgpu::ShaderModule module_;
  wgpu::PipelineLayout shown_layout_, over_layout_;
  render::PipelineTable<std::pair<wgpu::TextureFormat, PresentProgram>> table_;
};

// What one present draws the page and its kept pictures with: the GPU's objects, the pipelines
// for the window's format, the overlay's (its sheet, the page's view, its vertices), the frame, and
// the window's picture.
struct KeptDrawing {
  wgpu::Instance instance;
  wgpu::Device device;
  wgpu::Queue queue;
  wgpu::BindGroupLayout picture_layout;
  wgpu::Sampler nearest;
  PresentPipelines* pipelines = nullptr;
  wgpu::TextureFormat format = wgpu::TextureFormat::Undefined;  // the window's
  wgpu::BindGroup white, sheet, view;  // the one white pixel, the overlay's sheet, the page's view
  wgpu::Buffer quads;                  // the overlay's vertices
  const HandedFrame* frame = nullptr;
  wgpu::Texture target;  // the window's picture

  // The present program's pipelines: a picture laid, quads over, a kept layer of quads laid over,
  // and quads over into the layer over a canvas (kOverLayerFormat).
  wgpu::RenderPipeline shown() const { return pipelines->get(format, PresentProgram::shown); }
  wgpu::RenderPipeline over() const { return pipelines->get(format, PresentProgram::over); }
  wgpu::RenderPipeline laid() const { return pipelines->get(format, PresentProgram::laid); }
  wgpu::RenderPipeline over_layer() const;
};

// The overlay's vertices from `first` to `end` drawn over the whole window.
void draw_overlay_quads(const wgpu::RenderPassEncoder& pass, const PresentLayout& layout, const KeptDrawing& drawing,
                        std::uint32_t first, std::uint32_t end);
// The canvas's picture in its box, within `within` (the part of it that shows, when none); its
// waiting pixels written into its texture first.
void draw_canvas(const wgpu::RenderPassEncoder& pass, const PresentLayout& layout, const KeptDrawing& drawing,
                 const std::optional<PixelBox>& within);
// Everything the pass shows, drawn whole: the overlay under, the canvas, the overlay over.
void draw_page(const wgpu::RenderPassEncoder& pass, const PresentLayout& layout, const KeptDrawing& drawing);

}  // namespace player
