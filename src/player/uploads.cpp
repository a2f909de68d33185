// The page's meshes and pictures made into GPU objects, and where each draw finds its vertices
// (the pictures themselves are kept by picture_store.cpp). What they hold counts in the page's
// memory, charged on the page's thread as its takes hand them over (js/renderer_charge.h).
#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "common/format.h"
#include "player/frame_renderer.h"
#include "render/gpu_objects.h"

namespace player {
namespace {

// The smallest buffer a still mesh gets (an empty mesh included), and how many bytes of buffers
// let go of are kept for later meshes.
constexpr std::uint64_t kSmallestMeshBuffer = 16;
constexpr std::uint64_t kSpareMeshBytes = std::uint64_t{64} << 20;

}  // namespace

std::vector<std::uint32_t> shared_vertex_indices(std::span<const std::uint8_t> vertices) {
  constexpr std::size_t kBack = 5;
  const std::size_t count = vertices.size() / stream::kVertexBytes;
  std::vector<std::uint32_t> indices(count);
  std::size_t shared = 0;
  for (std::size_t i = 0; i < count; ++i) {
    indices[i] = static_cast<std::uint32_t>(i);
    const std::uint8_t* v = vertices.data() + i * stream::kVertexBytes;
    for (std::size_t back = 1; back <= kBack && back <= i; ++back) {
      if (std::memcmp(v, v - back * stream::kVertexBytes, stream::kVertexBytes) == 0) {
        indices[i] = indices[i - back];
        ++shared;
        break;
      }
    }
  }
  if (shared * 4 < count) return {};
  return indices;
}

Result<MeshSlice> mesh_for_draw(ResendMap& resend, const std::string& name,
                                const std::unordered_map<std::string, UploadedMesh>& meshes,
                                Bytes& resend_bytes) {
  const auto found = meshes.find(name);
  if (found == meshes.end()) return fail("no mesh {} (never sent, or let go)", name);
  const UploadedMesh& mesh = found->second;
  if (mesh.buffer) return MeshSlice{mesh.buffer, 0, mesh.count, mesh.indices_at};
  const auto key = std::make_pair(name, mesh.generation);
  if (const auto sent = resend.find(key); sent != resend.end())
    return MeshSlice{nullptr, sent->second, mesh.count};
  const auto first = static_cast<std::uint32_t>(resend_bytes.size() / stream::kVertexBytes);
  resend_bytes.insert(resend_bytes.end(), mesh.bytes.begin(), mesh.bytes.end());
  resend.emplace(key, first);
  return MeshSlice{nullptr, first, mesh.count};
}

Result<void> FrameRenderer::upload_mesh(const std::string& name, std::span<const std::uint8_t> vertices, bool dynamic) {
  const std::size_t bytes = vertices.size() / stream::kVertexBytes * stream::kVertexBytes;
  const std::uint64_t limit = gpu_.limits.maxBufferSize;
  // Counts are 32-bit; a mesh of more vertices than that, or more bytes than a buffer may hold,
  // is refused rather than drawn wrong.
  if (bytes > limit)
    return fail("mesh {} of {} bytes is larger than the GPU allows ({})", name, bytes, limit);
  const auto count = static_cast<std::uint32_t>(bytes / stream::kVertexBytes);
  UploadedMesh& entry = meshes_[name];
  if (dynamic) {
    if (entry.buffer) let_go_of_mesh_buffer(std::move(entry.buffer));
    entry.buffer = nullptr;
    entry.bytes.assign(vertices.begin(), vertices.begin() + static_cast<std::ptrdiff_t>(bytes));
    entry.count = count;
    entry.generation += 1;
    return {};
  }
  if (entry.buffer) let_go_of_mesh_buffer(std::move(entry.buffer));
  const std::vector<std::uint32_t> indices = shared_vertex_indices(vertices.first(bytes));
  const std::uint64_t index_bytes = indices.size() * sizeof(std::uint32_t);
  wgpu::Buffer buffer = mesh_buffer(name, bytes + index_bytes);
  if (bytes > 0) {
    // Queue writes take multiples of 4 bytes; 20-byte vertices always are.
    gpu_.queue.WriteBuffer(buffer, 0, vertices.data(), bytes);
  }
  if (index_bytes > 0) gpu_.queue.WriteBuffer(buffer, bytes, indices.data(), index_bytes);
  entry = UploadedMesh{{}, std::move(buffer), count, entry.generation + 1, index_bytes > 0 ? bytes : 0};
  return {};
}

void FrameRenderer::forget_mesh(const std::string& name) {
  const auto found = meshes_.find(name);
  if (found == meshes_.end()) return;
  if (found->second.buffer) let_go_of_mesh_buffer(std::move(found->second.buffer));
  meshes_.erase(found);
}

wgpu::Buffer FrameRenderer::mesh_buffer(const std::string& name, std::uint64_t bytes) {
  const std::uint64_t needed = std::max<std::uint64_t>(bytes, kSmallestMeshBuffer);
  // A spare up to twice the size needed, so a small mesh doesn't hold a large buffer.
  if (const auto spare = spare_meshes_.lower_bound(needed);
      spare != spare_meshes_.end() && spare->first <= 2 * needed) {
    wgpu::Buffer buffer = std::move(spare->second);
    spare_mesh_bytes_ -= spare->first;
    spare_meshes_.erase(spare);
    return buffer;
  }
  return render::make_buffer(gpu_.device, name.c_str(), needed,
                             wgpu::BufferUsage::Vertex | wgpu::BufferUsage::Index | wgpu::BufferUsage::CopyDst);
}

void FrameRenderer::let_go_of_mesh_buffer(wgpu::Buffer buffer) { released_meshes_.push_back(std::move(buffer)); }

void FrameRenderer::spare_released_meshes() {
  for (wgpu::Buffer& buffer : released_meshes_) {
    const std::uint64_t size = buffer.GetSize();
    spare_meshes_.emplace(size, std::move(buffer));
    spare_mesh_bytes_ += size;
  }
  released_meshes_.clear();
  // The largest spares go first once the store holds more than it may.
  while (spare_mesh_bytes_ > kSpareMeshBytes && !spare_meshes_.empty()) {
    const auto largest = std::prev(spare_meshes_.end());
    spare_mesh_bytes_ -= largest->first;
    spare_meshes_.erase(largest);
  }
}

Result<void> FrameRenderer::upload_picture(const stream::Picture& picture) {
  const std::uint32_t limit = gpu_.limits.maxTextureDimension2D;
  if (picture.width > limit || picture.height > limit)
    return fail("picture {} of {}×{} is larger than the GPU allows ({} a side)", picture.name,
                picture.width, picture.height, limit);
  // Said once: a page past the bound usually goes on asking, a picture a frame or thousands at once.
  // The host's pictures in the window's byte order where the carried canvas is copied into it.
  const wgpu::TextureFormat format = picture.host ? presenter_.host_picture_format() : wgpu::TextureFormat::RGBA8Unorm;
  stream::SharedBytes* as_kept = picture.name == carried_name() ? &frame_.pixels : nullptr;
  // The carried canvas's pixels wait in their upload buffer: a present that copies it into the
  // window copies them from there, and its texture is written only when something samples it.
  const bool held = presenter_.copies_canvas() && picture.name == carried_name();
  if (auto kept = pictures_.keep(picture, format, as_kept, held); !kept && !said_pictures_refused_) {
    page_errors_.push_back(
        common::format("{}; the pictures refused show white until the page lets some go", kept.error()));
    said_pictures_refused_ = true;
  }
  return {};
}

wgpu::BindGroup FrameRenderer::picture_group(const std::string& name) {
  wgpu::BindGroup group = pictures_.group(name);
  return group ? group : default_picture_;
}

}  // namespace player
