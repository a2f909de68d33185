// Small makers of the renderer's GPU objects, so that each descriptor is written out once.
#pragma once

#include <webgpu/webgpu_cpp.h>

#include <cstdint>
#include <memory>
#include <optional>

namespace render {

wgpu::BindGroupLayout uniform_layout(const wgpu::Device& device, const char* label,
                                     std::uint64_t min_size, bool dynamic,
                                     wgpu::ShaderStage visibility);
// A filterable 2D texture at 0 and a filtering sampler at 1, for the fragment stage.
wgpu::BindGroupLayout picture_layout(const wgpu::Device& device, const char* label);
// One unfilterable 2D texture at 0, read by texel.
wgpu::BindGroupLayout texel_layout(const wgpu::Device& device, const char* label);
wgpu::PipelineLayout pipeline_layout(const wgpu::Device& device, const char* label,
                                     std::initializer_list<wgpu::BindGroupLayout> groups);
// One filter both ways, no mipmaps; by default the picture's edges are kept to.
wgpu::Sampler make_sampler(const wgpu::Device& device, const char* label, wgpu::FilterMode filter,
                           wgpu::AddressMode across = wgpu::AddressMode::ClampToEdge,
                           wgpu::AddressMode down = wgpu::AddressMode::ClampToEdge);
// A bind group for a picture layout: the view at 0 and, when one is given, the sampler at 1.
wgpu::BindGroup picture_group(const wgpu::Device& device, const wgpu::BindGroupLayout& layout, const char* label,
                              const wgpu::TextureView& view, const wgpu::Sampler& sampler = nullptr);
wgpu::Buffer make_buffer(const wgpu::Device& device, const char* label, std::uint64_t size,
                         wgpu::BufferUsage usage);
wgpu::Texture make_texture(const wgpu::Device& device, const char* label, std::uint32_t width,
                           std::uint32_t height, wgpu::TextureFormat format,
                           wgpu::TextureUsage usage, std::uint32_t samples = 1);
// The whole of a texture of four bytes a pixel written from `pixels`, rows packed.
void write_pixels(const wgpu::Queue& queue, const wgpu::Texture& texture, const void* pixels,
                  std::uint32_t width, std::uint32_t height);

// A render pipeline with one colour target, counter-clockwise front faces.
struct PipelineParts {
  const char* label = nullptr;
  wgpu::ShaderModule module = nullptr;
  wgpu::PipelineLayout layout = nullptr;
  const char* vertex_entry = nullptr;
  const char* fragment_entry = nullptr;
  const wgpu::VertexBufferLayout* buffer = nullptr;  // none: the program makes its vertices
  wgpu::TextureFormat format = wgpu::TextureFormat::RGBA8Unorm;
  const wgpu::BlendState* blend = nullptr;  // none: replace
  wgpu::PrimitiveTopology topology = wgpu::PrimitiveTopology::TriangleList;
  wgpu::CullMode cull = wgpu::CullMode::None;
  std::optional<wgpu::TextureFormat> depth = std::nullopt;  // none: no depth target
  bool depth_write = true;
  wgpu::CompareFunction depth_compare = wgpu::CompareFunction::LessEqual;
  std::uint32_t samples = 1;
};
wgpu::RenderPipeline make_pipeline(const wgpu::Device& device, const PipelineParts& parts);
// A pipeline the GPU layer makes on its own threads while the caller goes on; once its future
// has been waited on (or the instance's ProcessEvents found it ready), `pipeline` holds it, or
// nothing where it failed.
struct PipelineMaking {
  wgpu::Future future;
  wgpu::RenderPipeline pipeline = nullptr;
};
std::shared_ptr<PipelineMaking> make_pipeline_ahead(const wgpu::Device& device, const PipelineParts& parts);

// The colour target of a pass: cleared to `clear`, or with none what is there is kept; a
// multisampled view resolves into `resolve` when one is given.
struct ColourTarget {
  wgpu::TextureView view = nullptr;
  std::optional<wgpu::Color> clear = std::nullopt;
  wgpu::TextureView resolve = nullptr;
};
// Begins a render pass on one colour target and, when given, a depth target: cleared to 1 when
// the colour is cleared, else kept with it (a pass taken up again where an earlier one ended).
wgpu::RenderPassEncoder begin_pass(const wgpu::CommandEncoder& encoder, const char* label,
                                   const ColourTarget& colour, const wgpu::TextureView& depth = nullptr);

// The two vertex layouts of the stream: mesh vertices and quad vertices, 20 bytes each.
struct VertexLayouts {
  wgpu::VertexAttribute mesh_attributes[3];
  wgpu::VertexAttribute quad_attributes[3];
  wgpu::VertexBufferLayout mesh;
  wgpu::VertexBufferLayout quad;
  VertexLayouts();
  VertexLayouts(const VertexLayouts&) = delete;
  VertexLayouts& operator=(const VertexLayouts&) = delete;
};

inline constexpr wgpu::BlendState kPremultipliedBlend = {
    .color = {wgpu::BlendOperation::Add, wgpu::BlendFactor::One, wgpu::BlendFactor::OneMinusSrcAlpha},
    .alpha = {wgpu::BlendOperation::Add, wgpu::BlendFactor::One, wgpu::BlendFactor::OneMinusSrcAlpha}};
inline constexpr wgpu::BlendState kAddBlend = {
    .color = {wgpu::BlendOperation::Add, wgpu::BlendFactor::One, wgpu::BlendFactor::One},
    .alpha = {wgpu::BlendOperation::Add, wgpu::BlendFactor::One, wgpu::BlendFactor::One}};

}  // namespace render
