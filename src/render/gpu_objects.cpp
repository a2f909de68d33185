/*
 * Turns short argument lists into filled WebGPU descriptors and hands them to the device, queue or
 * encoder. The layouts fix which binding numbers a shader sees, the groups and pipelines are then
 * made to match them, and a pass is begun on views of the textures. Descriptors and what they
 * point to are locals, so they need to last only for the creating call. Buffers and textures also
 * raise two shared atomic counters, which can be read from outside. Pipelines come either finished
 * from the call or through a future that the caller waits on.
 */
#include "render/gpu_objects.h"

#include <atomic>
#include <vector>

#include "render/objects_made.h"

namespace render {
namespace {

// Counted for objects_made(); the renderer and the studio's painter make theirs on one thread,
// a read-back's may come from another.
std::atomic<std::uint64_t> buffers_made{0}, textures_made{0};

}  // namespace

// The counters are only ever raised, so these are totals of makes since the program started, not
// of objects still alive. The two loads are separate: a make on another thread may fall between
// them, so compare the numbers only when such work is quiet.
ObjectsMade objects_made() {
  return {buffers_made.load(std::memory_order_relaxed), textures_made.load(std::memory_order_relaxed)};
}

wgpu::BindGroupLayout uniform_layout(const wgpu::Device& device, const char* label,
                                     std::uint64_t min_size, bool dynamic,
                                     wgpu::ShaderStage visibility) {
  wgpu::BindGroupLayoutEntry entry;
  entry.binding = 0;
  entry.visibility = visibility;
  entry.buffer.type = wgpu::BufferBindingType::Uniform;
  // With a dynamic offset, every SetBindGroup for this group must pass one offset, so one buffer
  // can serve many draws.
  entry.buffer.hasDynamicOffset = dynamic;
  entry.buffer.minBindingSize = min_size;
  wgpu::BindGroupLayoutDescriptor descriptor;
  descriptor.label = label;
  descriptor.entryCount = 1;
  descriptor.entries = &entry;
  return device.CreateBindGroupLayout(&descriptor);
}

wgpu::BindGroupLayout picture_layout(const wgpu::Device& device, const char* label) {
  wgpu::BindGroupLayoutEntry entries[2];
  entries[0].binding = 0;
  entries[0].visibility = wgpu::ShaderStage::Fragment;
  entries[0].texture.sampleType = wgpu::TextureSampleType::Float;
  entries[0].texture.viewDimension = wgpu::TextureViewDimension::e2D;
  entries[1].binding = 1;
  entries[1].visibility = wgpu::ShaderStage::Fragment;
  // A filtering sampler may only be paired with a filterable texture, hence Float above; change
  // one and the other must follow.
  entries[1].sampler.type = wgpu::SamplerBindingType::Filtering;
  wgpu::BindGroupLayoutDescriptor descriptor;
  descriptor.label = label;
  descriptor.entryCount = 2;
  descriptor.entries = entries;
  return device.CreateBindGroupLayout(&descriptor);
}

wgpu::BindGroupLayout texel_layout(const wgpu::Device& device, const char* label) {
  wgpu::BindGroupLayoutEntry entry;
  entry.binding = 0;
  entry.visibility = wgpu::ShaderStage::Fragment;
  // Admits formats that can't be filtered by default, such as 32-bit floats. No sampler is bound
  // here, so the shader has to load texels by integer coordinate.
  entry.texture.sampleType = wgpu::TextureSampleType::UnfilterableFloat;
  entry.texture.viewDimension = wgpu::TextureViewDimension::e2D;
  wgpu::BindGroupLayoutDescriptor descriptor;
  descriptor.label = label;
  descriptor.entryCount = 1;
  descriptor.entries = &entry;
  return device.CreateBindGroupLayout(&descriptor);
}

wgpu::PipelineLayout pipeline_layout(const wgpu::Device& device, const char* label,
                                     std::initializer_list<wgpu::BindGroupLayout> groups) {
  // The order of the list gives the group numbers: the first layout is group 0 in the shader, the
  // second group 1. The copies hold a reference to each layout until the call is done.
  const std::vector<wgpu::BindGroupLayout> list(groups);
  wgpu::PipelineLayoutDescriptor descriptor;
  descriptor.label = label;
  descriptor.bindGroupLayoutCount = list.size();
  descriptor.bindGroupLayouts = list.data();
  return device.CreatePipelineLayout(&descriptor);
}

wgpu::Sampler make_sampler(const wgpu::Device& device, const char* label, wgpu::FilterMode filter,
                           wgpu::AddressMode across, wgpu::AddressMode down) {
  wgpu::SamplerDescriptor descriptor;
  descriptor.label = label;
  descriptor.addressModeU = across;
  descriptor.addressModeV = down;
  descriptor.addressModeW = wgpu::AddressMode::ClampToEdge;
  descriptor.magFilter = filter;
  descriptor.minFilter = filter;
  descriptor.mipmapFilter = wgpu::MipmapFilterMode::Nearest;
  descriptor.lodMinClamp = 0;
  descriptor.lodMaxClamp = 32;
  descriptor.maxAnisotropy = 1;
  return device.CreateSampler(&descriptor);
}

wgpu::BindGroup picture_group(const wgpu::Device& device, const wgpu::BindGroupLayout& layout, const char* label,
                              const wgpu::TextureView& view, const wgpu::Sampler& sampler) {
  wgpu::BindGroupEntry entries[2];
  entries[0].binding = 0;
  entries[0].textureView = view;
  entries[1].binding = 1;
  entries[1].sampler = sampler;
  wgpu::BindGroupDescriptor descriptor;
  descriptor.label = label;
  descriptor.layout = layout;
  // The entry count must equal that of the layout. Without a sampler only entry 0 is passed, which
  // fits texel_layout; a layout from picture_layout needs both.
  descriptor.entryCount = sampler ? 2 : 1;
  descriptor.entries = entries;
  return device.CreateBindGroup(&descriptor);
}

wgpu::Buffer make_buffer(const wgpu::Device& device, const char* label, std::uint64_t size,
                         wgpu::BufferUsage usage) {
  wgpu::BufferDescriptor descriptor;
  descriptor.label = label;
  descriptor.size = size;
  descriptor.usage = usage;
  // Relaxed order is enough, as nothing but the number itself is shared through the counter. It
  // counts the request, before the outcome is known.
  buffers_made.fetch_add(1, std::memory_order_relaxed);
  return device.CreateBuffer(&descriptor);
}

wgpu::Texture make_texture(const wgpu::Device& device, const char* label, std::uint32_t width,
                           std::uint32_t height, wgpu::TextureFormat format,
                           wgpu::TextureUsage usage, std::uint32_t samples) {
  wgpu::TextureDescriptor descriptor;
  descriptor.label = label;
  // WebGPU refuses a texture with a side of 0, so 0 x 600 becomes 1 x 600. Callers that size other
  // things from the same numbers must allow for that.
  descriptor.size = {width == 0 ? 1 : width, height == 0 ? 1 : height, 1};
  descriptor.format = format;
  descriptor.usage = usage;
  descriptor.sampleCount = samples;
  descriptor.mipLevelCount = 1;
  descriptor.dimension = wgpu::TextureDimension::e2D;
  textures_made.fetch_add(1, std::memory_order_relaxed);
  return device.CreateTexture(&descriptor);
}

void write_pixels(const wgpu::Queue& queue, const wgpu::Texture& texture, const void* pixels,
                  std::uint32_t width, std::uint32_t height) {
  wgpu::TexelCopyTextureInfo destination;
  destination.texture = texture;
  wgpu::TexelCopyBufferLayout layout;
  // Rows are packed: 1920 x 1080 gives 7680 bytes a row and 8294400 in all. A queue write doesn't
  // need rows aligned to 256 bytes, as a copy from a buffer would.
  layout.bytesPerRow = width * 4;
  layout.rowsPerImage = height;
  const wgpu::Extent3D size{width, height, 1};
  // The size is widened before multiplying, so the total isn't cut to 32 bits. The bytes are
  // copied during the call; the caller may free them afterwards.
  queue.WriteTexture(&destination, pixels, std::size_t{width} * height * 4, &layout, &size);
}

namespace {

// Calls `use` with the descriptor the parts make, while what it points into lives.
template <typename Use>
auto with_pipeline_descriptor(const PipelineParts& parts, const Use& use) {
  wgpu::ColorTargetState target;
  target.format = parts.format;
  target.blend = parts.blend;
  target.writeMask = wgpu::ColorWriteMask::All;
  wgpu::FragmentState fragment;
  fragment.module = parts.module;
  fragment.entryPoint = parts.fragment_entry;
  fragment.targetCount = 1;
  fragment.targets = &target;
  wgpu::RenderPipelineDescriptor descriptor;
  descriptor.label = parts.label;
  descriptor.layout = parts.layout;
  descriptor.vertex.module = parts.module;
  descriptor.vertex.entryPoint = parts.vertex_entry;
  descriptor.vertex.bufferCount = parts.buffer ? 1 : 0;
  descriptor.vertex.buffers = parts.buffer;
  descriptor.primitive.topology = parts.topology;
  descriptor.primitive.frontFace = wgpu::FrontFace::CCW;
  descriptor.primitive.cullMode = parts.cull;
  // Declared outside the condition because the descriptor keeps its address until `use` has run.
  wgpu::DepthStencilState depth;
  if (parts.depth) {
    depth.format = *parts.depth;
    depth.depthWriteEnabled = parts.depth_write ? wgpu::OptionalBool::True : wgpu::OptionalBool::False;
    depth.depthCompare = parts.depth_compare;
    descriptor.depthStencil = &depth;
  }
  // Must equal the sample count of the attachments in the pass where the pipeline is set.
  descriptor.multisample.count = parts.samples;
  descriptor.fragment = &fragment;
  return use(descriptor);
}

}  // namespace

wgpu::RenderPipeline make_pipeline(const wgpu::Device& device, const PipelineParts& parts) {
  return with_pipeline_descriptor(parts, [&](const wgpu::RenderPipelineDescriptor& descriptor) {
    return device.CreateRenderPipeline(&descriptor);
  });
}

// The callback shares ownership of the result, so it has somewhere to write even when the caller
// has dropped its own pointer. The descriptor's locals may go as soon as the request returns,
// while the making still runs.
std::shared_ptr<PipelineMaking> make_pipeline_ahead(const wgpu::Device& device, const PipelineParts& parts) {
  auto making = std::make_shared<PipelineMaking>();
  making->future = with_pipeline_descriptor(parts, [&](const wgpu::RenderPipelineDescriptor& descriptor) {
    // Its callback also runs in the instance's ProcessEvents: a pipeline begun and never asked
    // for (its owner dropped first) is let go of at the next one, rather than held by the GPU
    // layer, its compiled programs with it, until the instance ends.
    return device.CreateRenderPipelineAsync(
        &descriptor, wgpu::CallbackMode::AllowProcessEvents,
        [making](wgpu::CreatePipelineAsyncStatus status, wgpu::RenderPipeline pipeline, wgpu::StringView) {
          // On failure the pipeline stays null and the message is dropped, so the caller has to
          // test for null after waiting.
          if (status == wgpu::CreatePipelineAsyncStatus::Success) making->pipeline = std::move(pipeline);
        });
  });
  return making;
}

wgpu::RenderPassEncoder begin_pass(const wgpu::CommandEncoder& encoder, const char* label,
                                   const ColourTarget& colour, const wgpu::TextureView& depth) {
  wgpu::RenderPassColorAttachment attachment;
  attachment.view = colour.view;
  attachment.resolveTarget = colour.resolve;
  attachment.loadOp = colour.clear ? wgpu::LoadOp::Clear : wgpu::LoadOp::Load;
  // Stored even when resolved, so that a later pass without a clear can load the samples and go on
  // drawing.
  attachment.storeOp = wgpu::StoreOp::Store;
  if (colour.clear) attachment.clearValue = *colour.clear;
  wgpu::RenderPassDepthStencilAttachment depth_attachment;
  depth_attachment.view = depth;
  // Depth follows the colour's choice. A first pass with a clear colour starts at depth 1; a
  // second without one loads both, so its shapes are still hidden by those of the first.
  depth_attachment.depthLoadOp = colour.clear ? wgpu::LoadOp::Clear : wgpu::LoadOp::Load;
  depth_attachment.depthStoreOp = wgpu::StoreOp::Store;
  // 1 is the far end of the depth range, so with the default LessEqual test the first fragment at
  // a pixel passes.
  depth_attachment.depthClearValue = 1.0f;
  wgpu::RenderPassDescriptor descriptor;
  descriptor.label = label;
  descriptor.colorAttachmentCount = 1;
  descriptor.colorAttachments = &attachment;
  // Linked only when a view is given; a pass without depth accepts only pipelines made without a
  // depth format.
  if (depth) descriptor.depthStencilAttachment = &depth_attachment;
  return encoder.BeginRenderPass(&descriptor);
}

// Both layouts point into this object's own attribute arrays, which is why it can't be copied: a
// copy would point into the original. It must outlive each pipeline call that is given one of its
// layouts.
VertexLayouts::VertexLayouts() {
  // Offsets add up the sizes before them: three floats take 12 bytes, then two fields of four
  // bytes each, 12 + 4 + 4 = 20. The quad has 8 + 8 + 4 = 20. A changed field means changing later
  // offsets, the stride, the code that writes the vertices and the shader's locations together.
  mesh_attributes[0] = {.format = wgpu::VertexFormat::Float32x3, .offset = 0, .shaderLocation = 0};
  mesh_attributes[1] = {.format = wgpu::VertexFormat::Snorm8x4, .offset = 12, .shaderLocation = 1};
  mesh_attributes[2] = {.format = wgpu::VertexFormat::Unorm8x4, .offset = 16, .shaderLocation = 2};
  quad_attributes[0] = {.format = wgpu::VertexFormat::Float32x2, .offset = 0, .shaderLocation = 0};
  quad_attributes[1] = {.format = wgpu::VertexFormat::Float32x2, .offset = 8, .shaderLocation = 1};
  quad_attributes[2] = {.format = wgpu::VertexFormat::Unorm8x4, .offset = 16, .shaderLocation = 2};
  mesh.stepMode = wgpu::VertexStepMode::Vertex;
  mesh.arrayStride = 20;
  mesh.attributeCount = 3;
  mesh.attributes = mesh_attributes;
  quad.stepMode = wgpu::VertexStepMode::Vertex;
  quad.arrayStride = 20;
  quad.attributeCount = 3;
  quad.attributes = quad_attributes;
}

}  // namespace render
