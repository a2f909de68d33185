/*
 * Replays a draw list on the GPU in one render pass. Creation builds what doesn't depend on the
 * frame: layouts, shader, samplers, the atlas texture and the view uniform. Drawing fetches the
 * pipelines for the target's format, uploads the view and the vertices, then records a draw call
 * for each batch that has something to show. The vertex buffer and the pipelines are kept between
 * frames and added to on demand, while picture bind groups are made anew in each draw. Reading
 * back uses no painter state.
 */
#include "ui/paint/painter.h"

#include <utility>

#include "render/gpu_objects.h"
#include "render/error_scope.h"
#include "render/program.h"
#include "render/read_back.h"

namespace ui::paint {
namespace {

constexpr std::uint32_t kAtlasSide = static_cast<std::uint32_t>(font::kAtlasSide);

wgpu::RenderPipeline ui_pipeline(const wgpu::Device& device, const wgpu::PipelineLayout& layout,
                                 const wgpu::ShaderModule& shader, const char* fragment_entry,
                                 wgpu::TextureFormat format) {
  // Has to live until make_pipeline returns, since the description holds a pointer into it.
  const render::VertexLayouts vertex_layouts;
  return render::make_pipeline(device, {.label = "ui",
                                        .module = shader,
                                        .layout = layout,
                                        .vertex_entry = "vs",
                                        .fragment_entry = fragment_entry,
                                        .buffer = &vertex_layouts.quad,
                                        .format = format,
                                        .blend = &render::kPremultipliedBlend});
}

}  // namespace

Result<UiPainter> UiPainter::create(const render::GpuContext& gpu, const PixelFont& font) {
  const wgpu::Device& device = gpu.device;
  UiPainter painter;
  // WebGPU reports a bad description through an error scope and not by return value, so the scope
  // opens before the first object is made and closes after the last.
  render::ValidationScope scope(gpu);
  painter.picture_layout_ = render::picture_layout(device, "ui picture");
  // 16 bytes are the four floats that draw writes; the buffer and its binding below must keep the
  // same size.
  painter.view_layout_ = render::uniform_layout(device, "ui view", 16, false, wgpu::ShaderStage::Vertex);
  // The order sets the group numbers that draw binds: the picture or atlas is 0, the view is 1.
  painter.pipeline_layout_ = render::pipeline_layout(device, "ui", {painter.picture_layout_, painter.view_layout_});
  painter.shader_ = TRY(render::compile_program(gpu, "ui", "src/ui/paint"));
  painter.nearest_ = render::make_sampler(device, "ui", wgpu::FilterMode::Nearest);
  painter.linear_ = render::make_sampler(device, "ui", wgpu::FilterMode::Linear);
  painter.atlas_ = render::make_texture(device, "ui atlas", kAtlasSide, kAtlasSide, wgpu::TextureFormat::RGBA8Unorm,
                                        wgpu::TextureUsage::CopyDst | wgpu::TextureUsage::TextureBinding);
  std::vector<std::uint8_t> texels;
  texels.reserve(std::size_t{kAtlasSide} * kAtlasSide * 4);
  // Each coverage byte becomes four: red, green and blue carry it and alpha stays 255. In all that
  // is 128 × 128 × 4 = 65,536 bytes.
  for (std::uint8_t lit : font::atlas(font)) texels.insert(texels.end(), {lit, lit, lit, 255});
  render::write_pixels(gpu.queue, painter.atlas_, texels.data(), kAtlasSide, kAtlasSide);
  painter.atlas_group_ =
      render::picture_group(device, painter.picture_layout_, "ui atlas", painter.atlas_.CreateView(), painter.nearest_);

  painter.view_buffer_ =
      render::make_buffer(device, "ui view", 16, wgpu::BufferUsage::Uniform | wgpu::BufferUsage::CopyDst);
  wgpu::BindGroupEntry view_entry;
  view_entry.binding = 0;
  view_entry.buffer = painter.view_buffer_;
  view_entry.size = 16;
  wgpu::BindGroupDescriptor view_group;
  view_group.label = "ui view";
  view_group.layout = painter.view_layout_;
  view_group.entryCount = 1;
  view_group.entries = &view_entry;
  painter.view_group_ = device.CreateBindGroup(&view_group);
  TRY(scope.close("the interface painter"));
  return painter;
}

// The reference points into the vector, whose entries may move when another format is added, so it
// must not be kept past the next call.
const UiPainter::Pipelines& UiPainter::pipelines_for(const render::GpuContext& gpu, wgpu::TextureFormat format) {
  for (const Pipelines& entry : pipelines_)
    if (entry.format == format) return entry;
  return pipelines_.emplace_back(Pipelines{
      format, ui_pipeline(gpu.device, pipeline_layout_, shader_, "fs_atlas", format),
      ui_pipeline(gpu.device, pipeline_layout_, shader_, "fs_picture", format)});
}

void UiPainter::draw(const render::GpuContext& gpu, const wgpu::CommandEncoder& encoder,
                     const wgpu::TextureView& target, wgpu::TextureFormat format, std::uint32_t width,
                     std::uint32_t height, const DrawList& list, std::span<const UiPicture> pictures,
                     std::optional<ClearColour> clear) {
  const Pipelines& pipelines = pipelines_for(gpu, format);
  // Scale and offset from window pixels to clip space, with y flipped. At width 800, x 400 gives
  // 400 × 2 / 800 - 1 = 0 and x 800 gives 1.
  const float view[4] = {2.0f / static_cast<float>(width), -2.0f / static_cast<float>(height), -1, 1};
  // Queue writes take effect ahead of commands submitted later, so a second draw before the submit
  // would replace the view and vertices of the first pass too.
  gpu.queue.WriteBuffer(view_buffer_, 0, view, sizeof view);

  // The joined vertices, layer 0's then layer 1's, written straight from the two layers.
  const std::vector<UiVertex>& base = list.layers[0].vertices;
  const std::vector<UiVertex>& over = list.layers[1].vertices;
  const std::uint64_t bytes = (base.size() + over.size()) * sizeof(UiVertex);
  // A list no GPU buffer can hold draws nothing rather than fail the device.
  const bool fits = bytes <= gpu.limits.maxBufferSize;
  if (fits) {
    if (const auto grown = grown_vertex_buffer(vertex_bytes_, bytes)) {
      // The old buffer is only let go: a pass recorded earlier may still hold it.
      vertices_ = render::make_buffer(gpu.device, "ui quads", *grown,
                                      wgpu::BufferUsage::Vertex | wgpu::BufferUsage::CopyDst);
      // Kept in step with vertices_, because the next frame decides from this size whether the
      // buffer must grow.
      vertex_bytes_ = grown;
    }
    if (!base.empty()) gpu.queue.WriteBuffer(vertices_, 0, base.data(), base.size() * sizeof(UiVertex));
    // Layer 1 follows layer 0 directly: after 12 vertices it starts at byte 240. The batches drawn
    // below have to count their first vertex in this joined order.
    if (!over.empty())
      gpu.queue.WriteBuffer(vertices_, base.size() * sizeof(UiVertex), over.data(), over.size() * sizeof(UiVertex));
  }

  // Keeps the order of the pictures, since a batch's picture number indexes this list. It must not
  // change once batches are being drawn, as the loop holds pointers to its elements.
  std::vector<wgpu::BindGroup> picture_groups;
  picture_groups.reserve(pictures.size());
  for (const UiPicture& picture : pictures) {
    picture_groups.push_back(render::picture_group(gpu.device, picture_layout_, "ui picture", picture.view,
                                                   picture.nearest ? nearest_ : linear_));
  }

  render::ColourTarget colour{.view = target};
  if (clear) colour.clear = wgpu::Color{(*clear)[0] / 255.0, (*clear)[1] / 255.0, (*clear)[2] / 255.0, 1.0};
  // The pass is begun even when there is nothing to draw, so that a requested clear still happens.
  const wgpu::RenderPassEncoder pass = render::begin_pass(encoder, "ui", colour);
  if (fits && vertices_) {
    pass.SetBindGroup(1, view_group_);
    pass.SetVertexBuffer(0, vertices_);
    // Pipeline and group are set only when they change: most batches differ only in their clip.
    const wgpu::RenderPipeline* pipeline = nullptr;
    const wgpu::BindGroup* group = nullptr;
    for (const UiBatch& batch : join_batches(list)) {
      const std::optional<Scissor> scissor = scissor_for(batch.clip, width, height);
      if (batch.count == 0 || !scissor) continue;
      const bool atlas = batch.fill.kind == UiFill::Atlas;
      if (!atlas && batch.fill.picture >= picture_groups.size()) continue;
      const wgpu::RenderPipeline& wanted_pipeline = atlas ? pipelines.atlas : pipelines.picture;
      const wgpu::BindGroup& wanted_group = atlas ? atlas_group_ : picture_groups[batch.fill.picture];
      // Compares addresses, not handles; the null start makes the first drawn batch set both
      // pipeline and group.
      if (pipeline != &wanted_pipeline) pass.SetPipeline(*(pipeline = &wanted_pipeline));
      if (group != &wanted_group) pass.SetBindGroup(0, *(group = &wanted_group));
      pass.SetScissorRect(scissor->x, scissor->y, scissor->width, scissor->height);
      pass.Draw(batch.count, 1, batch.first, 0);
    }
  }
  pass.End();
}

Result<std::vector<std::uint8_t>> read_back(const render::GpuContext& gpu, const wgpu::Texture& texture,
                                            std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0) return fail("a {}×{} picture has no pixels to read", width, height);
  render::FrameImage image =
      TRY(render::read_texture(gpu, texture, width, height, {.buffer = "ui readback", .encoder = "ui read"}));
  // The pixels are a member of a local, which a return doesn't move by itself; without std::move
  // they would be copied.
  return std::move(image.pixels);
}

}  // namespace ui::paint
