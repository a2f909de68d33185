#include "player/labels.h"
#include "player/frame_renderer.h"
#include "player/gpu_objects.h"
#include "render/error_scope.h"
#include "render/program.h"

namespace player {
namespace {

// A picture of one white pixel, bound where a draw names no picture (or nothing was cast).
wgpu::BindGroup one_pixel(const wgpu::Device& device, const wgpu::Queue& queue,
                          const wgpu::BindGroupLayout& layout, const wgpu::Sampler& sampler) {
  const wgpu::Texture texture =
      make_texture(device, label::one_pixel, 1, 1, wgpu::TextureFormat::RGBA8Unorm,
                   wgpu::TextureUsage::TextureBinding | wgpu::TextureUsage::CopyDst);
  const std::uint8_t white[4] = {255, 255, 255, 255};
  wgpu::TexelCopyTextureInfo destination;
  destination.texture = texture;
  wgpu::TexelCopyBufferLayout data;
  data.bytesPerRow = 4;
  data.rowsPerImage = 1;
  const wgpu::Extent3D size{1, 1, 1};
  queue.WriteTexture(&destination, white, 4, &data, &size);
  wgpu::BindGroupEntry entries[2];
  entries[0].binding = 0;
  entries[0].textureView = texture.CreateView();
  entries[1].binding = 1;
  entries[1].sampler = sampler;
  wgpu::BindGroupDescriptor descriptor;
  descriptor.label = label::one_pixel;
  descriptor.layout = layout;
  descriptor.entryCount = sampler ? 2 : 1;
  descriptor.entries = entries;
  return device.CreateBindGroup(&descriptor);
}

struct PipelineParts {
  const char* label = nullptr;
  const char* vertex_entry = nullptr;
  const char* fragment_entry = nullptr;
  const wgpu::VertexBufferLayout* buffer = nullptr;
  const wgpu::BlendState* blend = nullptr;
  std::optional<wgpu::TextureFormat> depth = std::nullopt;
  wgpu::PrimitiveTopology topology = wgpu::PrimitiveTopology::TriangleList;
};

wgpu::RenderPipeline fixed_pipeline(const wgpu::Device& device, const wgpu::ShaderModule& module,
                                    const wgpu::PipelineLayout& layout, const PipelineParts& parts) {
  wgpu::ColorTargetState target;
  target.format = wgpu::TextureFormat::RGBA8Unorm;
  target.blend = parts.blend;
  target.writeMask = wgpu::ColorWriteMask::All;
  wgpu::FragmentState fragment;
  fragment.module = module;
  fragment.entryPoint = parts.fragment_entry;
  fragment.targetCount = 1;
  fragment.targets = &target;
  wgpu::DepthStencilState depth;
  wgpu::RenderPipelineDescriptor descriptor;
  descriptor.label = parts.label;
  descriptor.layout = layout;
  descriptor.vertex.module = module;
  descriptor.vertex.entryPoint = parts.vertex_entry;
  descriptor.vertex.bufferCount = parts.buffer ? 1 : 0;
  descriptor.vertex.buffers = parts.buffer;
  descriptor.primitive.topology = parts.topology;
  descriptor.primitive.frontFace = wgpu::FrontFace::CCW;
  descriptor.primitive.cullMode = wgpu::CullMode::None;
  if (parts.depth) {
    depth.format = *parts.depth;
    depth.depthWriteEnabled = wgpu::OptionalBool::True;
    depth.depthCompare = wgpu::CompareFunction::LessEqual;
    descriptor.depthStencil = &depth;
  }
  descriptor.multisample.count = 1;
  descriptor.fragment = &fragment;
  return device.CreateRenderPipeline(&descriptor);
}

}  // namespace

Result<FrameRenderer> FrameRenderer::create(const render::GpuContext& gpu, RendererOptions options) {
  FrameRenderer r;
  r.gpu_ = gpu;
  r.gpu_.surface = nullptr;  // the window's own; the renderer draws only with the device
  r.options_ = options;
  const wgpu::Device& device = gpu.device;
  render::ValidationScope scope(gpu);

  const std::uint32_t alignment = gpu.limits.minUniformBufferOffsetAlignment;
  const auto both = wgpu::ShaderStage::Vertex | wgpu::ShaderStage::Fragment;
  r.frame_layout_ = uniform_layout(device, label::frame, kFrameBlock, true, both);
  r.draw_layout_ = uniform_layout(device, label::draw, kDrawBlock, true, both);
  r.picture_layout_ = picture_layout(device, label::picture);
  r.sun_layout_ = texel_layout(device, label::sun_picture);
  r.pass_layout_ = uniform_layout(device, label::pass, kPassBlock, true, wgpu::ShaderStage::Fragment);
  r.source_layout_ = picture_layout(device, label::source);

  r.frame_pipeline_layout_ = pipeline_layout(
      device, label::frame, {r.frame_layout_, r.draw_layout_, r.picture_layout_, r.sun_layout_});
  r.frame_module_ = TRY(render::compile_program(gpu, label::frame));
  r.sun_pipeline_layout_ = pipeline_layout(device, label::sun_picture, {r.frame_layout_, r.draw_layout_});
  const VertexLayouts vertices;
  r.cast_pipeline_ = fixed_pipeline(device, r.frame_module_, r.sun_pipeline_layout_,
                                    {.label = "vs_cast", .vertex_entry = "vs_cast", .fragment_entry = "fs_cast",
                                     .buffer = &vertices.mesh, .depth = wgpu::TextureFormat::Depth16Unorm});
  r.ui_pipeline_ = fixed_pipeline(device, r.frame_module_, r.frame_pipeline_layout_,
                                  {.label = "vs_ui", .vertex_entry = "vs_ui", .fragment_entry = "fs_ui",
                                   .buffer = &vertices.quad, .blend = &kPremultipliedBlend});

  r.bloom_module_ = TRY(render::compile_program(gpu, label::bloom));
  r.bloom_pipeline_layout_ = pipeline_layout(device, label::bloom, {r.pass_layout_, r.source_layout_});
  const char* bloom_entries[5] = {"fs_bright", "fs_blur", "fs_add", "fs_down", "fs_grade"};
  for (int k = 0; k < 5; ++k)
    r.bloom_pipelines_[k] = fixed_pipeline(
        device, r.bloom_module_, r.bloom_pipeline_layout_,
        {.label = bloom_entries[k], .vertex_entry = "vs", .fragment_entry = bloom_entries[k], .blend = k == 2 ? &kAddBlend : nullptr,
         .topology = wgpu::PrimitiveTopology::TriangleStrip});

  // The present program is compiled here so that a failure is an error text now, not a broken
  // pipeline at the first present; its pipelines still wait for the first window format.
  r.present_module_ = TRY(render::compile_program(gpu, label::present));

  r.linear_ = clamped_sampler(device, label::linear, wgpu::FilterMode::Linear);

  r.view_layout_ = uniform_layout(device, label::view, 16, false, wgpu::ShaderStage::Vertex);
  r.view_buffer_ = make_buffer(device, label::view, 16, wgpu::BufferUsage::Uniform | wgpu::BufferUsage::CopyDst);
  {
    wgpu::BindGroupEntry entry;
    entry.binding = 0;
    entry.buffer = r.view_buffer_;
    entry.size = 16;
    wgpu::BindGroupDescriptor descriptor;
    descriptor.label = label::view;
    descriptor.layout = r.view_layout_;
    descriptor.entryCount = 1;
    descriptor.entries = &entry;
    r.view_group_ = device.CreateBindGroup(&descriptor);
  }
  const auto vertex_usage = wgpu::BufferUsage::Vertex | wgpu::BufferUsage::CopyDst;
  const auto uniform_usage = wgpu::BufferUsage::Uniform | wgpu::BufferUsage::CopyDst;
  r.overlay_vertices_ = {make_buffer(device, label::overlay, 65536, vertex_usage), 65536};

  r.nearest_ = clamped_sampler(device, label::nearest, wgpu::FilterMode::Nearest);
  r.frames_ = {make_buffer(device, label::frames, 16384, uniform_usage), 16384, nullptr};
  r.draws_ = {make_buffer(device, label::draws, 65536, uniform_usage), 65536, nullptr};
  r.passes_ = {make_buffer(device, label::passes, 4096, uniform_usage), 4096, nullptr};
  r.resend_ = {make_buffer(device, label::resend, 1048576, vertex_usage), 1048576};
  r.ui_vertices_ = {make_buffer(device, label::ui, 65536, vertex_usage), 65536};

  r.default_picture_ = one_pixel(device, gpu.queue, r.picture_layout_, r.linear_);
  r.default_sun_ = one_pixel(device, gpu.queue, r.sun_layout_, nullptr);

  r.frame_stride_ = stride_for(kFrameBlock, alignment);
  r.draw_stride_ = stride_for(kDrawBlock, alignment);
  r.pass_stride_ = stride_for(kPassBlock, alignment);

  TRY(scope.close("the frame renderer couldn't be made"));
  return r;
}

wgpu::BindGroup FrameRenderer::source_group(const wgpu::TextureView& view, const char* label) const {
  wgpu::BindGroupEntry entries[2];
  entries[0].binding = 0;
  entries[0].textureView = view;
  entries[1].binding = 1;
  entries[1].sampler = linear_;
  wgpu::BindGroupDescriptor descriptor;
  descriptor.label = label;
  descriptor.layout = source_layout_;
  descriptor.entryCount = 2;
  descriptor.entries = entries;
  return gpu_.device.CreateBindGroup(&descriptor);
}

std::uint32_t FrameRenderer::picture_width() const { return targets_ ? targets_->width : 0; }
std::uint32_t FrameRenderer::picture_height() const { return targets_ ? targets_->height : 0; }

wgpu::TextureView FrameRenderer::output_view() const {
  if (!targets_) return nullptr;
  return targets_->brought_down ? targets_->brought_down_view : targets_->picture_view;
}

std::pair<std::uint32_t, std::uint32_t> FrameRenderer::glow_size() const {
  if (!glow_) return {0, 0};
  return {glow_->width, glow_->height};
}

}  // namespace player
