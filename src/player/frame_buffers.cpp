// The uniform and vertex buffers a frame writes, grown to the next power of two and never shrunk.
#include "player/frame_renderer.h"
#include "render/gpu_objects.h"

namespace player {
namespace {

std::unexpected<std::string> too_large(const char* label, std::uint64_t bytes, std::uint64_t limit) {
  return fail("the frame's {} need {} bytes, more than the GPU allows ({})", label, bytes, limit);
}

}  // namespace

Result<void> FrameRenderer::write_uniforms(UniformSlot& slot, const Bytes& bytes,
                                           const wgpu::BindGroupLayout& layout,
                                           std::uint32_t block, const char* label) {
  TRY(make_uniform_room(slot, bytes.size(), layout, block, label));
  if (!bytes.empty()) gpu_.queue.WriteBuffer(slot.buffer, 0, bytes.data(), bytes.size());
  return {};
}

Result<void> FrameRenderer::make_uniform_room(UniformSlot& slot, std::uint64_t bytes,
                                              const wgpu::BindGroupLayout& layout, std::uint32_t block,
                                              const char* label) {
  if (slot.size < bytes) {
    const std::uint64_t size = grown_size(slot.size, bytes);
    if (size > gpu_.limits.maxBufferSize) return too_large(label, bytes, gpu_.limits.maxBufferSize);
    slot.buffer =
        render::make_buffer(gpu_.device, label, size, wgpu::BufferUsage::Uniform | wgpu::BufferUsage::CopyDst);
    slot.size = size;
    slot.bind_group = nullptr;
  }
  if (!slot.bind_group) {
    wgpu::BindGroupEntry entry;
    entry.binding = 0;
    entry.buffer = slot.buffer;
    entry.offset = 0;
    entry.size = block;
    wgpu::BindGroupDescriptor descriptor;
    descriptor.label = label;
    descriptor.layout = layout;
    descriptor.entryCount = 1;
    descriptor.entries = &entry;
    slot.bind_group = gpu_.device.CreateBindGroup(&descriptor);
  }
  return {};
}

Result<void> FrameRenderer::write_vertices(VertexSlot& slot, std::span<const std::uint8_t> bytes, const char* label) {
  const std::size_t padded = (bytes.size() + 3) / 4 * 4;
  if (slot.size < bytes.size()) {
    const std::uint64_t size = grown_size(slot.size, bytes.size());
    if (size > gpu_.limits.maxBufferSize)
      return too_large(label, bytes.size(), gpu_.limits.maxBufferSize);
    slot.buffer = render::make_buffer(gpu_.device, label, size, wgpu::BufferUsage::Vertex | wgpu::BufferUsage::CopyDst);
    slot.size = size;
  }
  if (bytes.empty()) return {};
  if (padded == bytes.size()) {
    gpu_.queue.WriteBuffer(slot.buffer, 0, bytes.data(), bytes.size());
  } else {
    Bytes copy(bytes.begin(), bytes.end());
    copy.resize(padded, 0);
    gpu_.queue.WriteBuffer(slot.buffer, 0, copy.data(), copy.size());
  }
  return {};
}

}  // namespace player
