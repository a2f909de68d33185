// The uniform and vertex buffers a frame writes, grown to the next power of two (or the largest
// the GPU allows) and never shrunk.
#include <algorithm>
#include <cstdio>

#include "common/format.h"
#include "player/frame_renderer.h"
#include "player/frame_walk.h"
#include "player/labels.h"
#include "render/gpu_objects.h"

namespace player {
namespace {

// Makes room on the GPU for what a frame writes, then queues the bytes.
// leave_out_what_no_buffer_holds trims the walk first, so that oversized vertex data costs some
// draws and not the whole frame. The uniform and vertex writers then replace a slot's buffer only
// when it is too small, and report a need past the device's limit as an error.
std::unexpected<std::string> too_large(const char* label, std::uint64_t bytes, std::uint64_t limit) {
  return fail("the frame's {} need {} bytes, more than the GPU allows ({})", label, bytes, limit);
}

// The size a slot of `current` bytes grows to for `needed` (no more than `limit`), within `limit`.
std::uint64_t grown_within(std::uint64_t current, std::uint64_t needed, std::uint64_t limit) {
  // Callers have already refused a need past the limit, so cutting the grown size to the limit
  // still leaves room for it.
  return std::min(grown_size(current, needed), limit);
}

}  // namespace

void FrameRenderer::leave_out_what_no_buffer_holds(Walk& walk) {
  const std::uint64_t limit = gpu_.limits.maxBufferSize;
  // Counted in whole vertices: were the limit 100 bytes and a vertex 32, 3 would fit, a draw with
  // first 2 and count 2 would end at 4 and go, and the bytes would be cut to 96.
  const std::uint64_t vertices = limit / stream::kVertexBytes;
  std::string said;
  std::size_t left_out = 0;
  // Summed in 64 bits, so that a large first and count can't wrap round to a small end.
  const auto past = [&](const auto& draw) { return std::uint64_t{draw.first} + draw.count > vertices; };
  if (walk.resend_bytes.size() > limit) {
    said = too_large(label::kResend, walk.resend_bytes.size(), limit).error();
    // A draw with a buffer of its own reads nothing from the resend bytes, so it stays.
    const auto sent_again_past = [&](const auto& draw) { return !draw.buffer && past(draw); };
    left_out += std::erase_if(walk.world, sent_again_past) + std::erase_if(walk.casters, sent_again_past);
    walk.resend_bytes.resize(vertices * stream::kVertexBytes);
  }
  if (walk.ui_bytes.size() > limit) {
    said = too_large(label::kUi, walk.ui_bytes.size(), limit).error();
    left_out += std::erase_if(walk.ui, past);
    walk.ui_bytes.resize(vertices * stream::kVertexBytes);
  }
  // The draws are left out of every such frame, but the message is printed once in the renderer's
  // life.
  if (said.empty() || said_left_out_) return;
  common::println(stderr, "{}; what fits was drawn, {} draws left out", said, left_out);
  said_left_out_ = true;
}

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
  // A new buffer starts without the old one's contents, so whatever is to be drawn must be written
  // after this.
  if (slot.size < bytes) {
    if (bytes > gpu_.limits.maxBufferSize) return too_large(label, bytes, gpu_.limits.maxBufferSize);
    const std::uint64_t size = grown_within(slot.size, bytes, gpu_.limits.maxBufferSize);
    slot.buffer =
        render::make_buffer(gpu_.device, label, size, wgpu::BufferUsage::Uniform | wgpu::BufferUsage::CopyDst);
    slot.size = size;
    // The old group still names the replaced buffer; clearing it makes the step below build one
    // for the new buffer.
    slot.bind_group = nullptr;
  }
  if (!slot.bind_group) {
    wgpu::BindGroupEntry entry;
    entry.binding = 0;
    entry.buffer = slot.buffer;
    entry.offset = 0;
    // The group shows a single block, and the dynamic offset given at bind time slides it along
    // the buffer.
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
  // WebGPU takes writes only in multiples of 4 bytes, so 10 bytes become 12 and 8 stay 8.
  const std::size_t padded = (bytes.size() + 3) / 4 * 4;
  if (slot.size < bytes.size()) {
    if (bytes.size() > gpu_.limits.maxBufferSize) return too_large(label, bytes.size(), gpu_.limits.maxBufferSize);
    const std::uint64_t size = grown_within(slot.size, bytes.size(), gpu_.limits.maxBufferSize);
    slot.buffer = render::make_buffer(gpu_.device, label, size, wgpu::BufferUsage::Vertex | wgpu::BufferUsage::CopyDst);
    slot.size = size;
  }
  if (bytes.empty()) return {};
  if (padded == bytes.size()) {
    gpu_.queue.WriteBuffer(slot.buffer, 0, bytes.data(), bytes.size());
  } else {
    // The span can't be read past its end, so the zero padding goes on a copy.
    Bytes copy(bytes.begin(), bytes.end());
    copy.resize(padded, 0);
    gpu_.queue.WriteBuffer(slot.buffer, 0, copy.data(), copy.size());
  }
  return {};
}

}  // namespace player
