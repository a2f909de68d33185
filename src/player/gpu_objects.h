// Small makers of the renderer's fixed GPU objects.
#pragma once

#include <webgpu/webgpu_cpp.h>

#include <cstdint>

namespace player {

wgpu::BindGroupLayout uniform_layout(const wgpu::Device& device, const char* label,
                                     std::uint64_t min_size, bool dynamic,
                                     wgpu::ShaderStage visibility);
// A filterable 2D texture at 0 and a filtering sampler at 1, for the fragment stage.
wgpu::BindGroupLayout picture_layout(const wgpu::Device& device, const char* label);
// One unfilterable 2D texture at 0, read by texel.
wgpu::BindGroupLayout texel_layout(const wgpu::Device& device, const char* label);
// A bind group of `picture_layout`'s kind: the view at 0 and the sampler at 1.
wgpu::BindGroup sampled_group(const wgpu::Device& device, const wgpu::BindGroupLayout& layout, const char* label,
                              const wgpu::TextureView& view, const wgpu::Sampler& sampler);
wgpu::PipelineLayout pipeline_layout(const wgpu::Device& device, const char* label,
                                     std::initializer_list<wgpu::BindGroupLayout> groups);
wgpu::Sampler clamped_sampler(const wgpu::Device& device, const char* label, wgpu::FilterMode filter);
wgpu::Buffer make_buffer(const wgpu::Device& device, const char* label, std::uint64_t size,
                         wgpu::BufferUsage usage);
wgpu::Texture make_texture(const wgpu::Device& device, const char* label, std::uint32_t width,
                           std::uint32_t height, wgpu::TextureFormat format,
                           wgpu::TextureUsage usage, std::uint32_t samples = 1);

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

}  // namespace player
