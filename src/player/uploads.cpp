// The page's meshes and pictures made into GPU objects, and where each draw finds its vertices.
#include <algorithm>
#include <format>
#include <iterator>

#include "player/labels.h"
#include "player/frame_renderer.h"
#include "render/gpu_objects.h"

namespace player {
namespace {

// The smallest buffer a still mesh gets (an empty mesh included), and how many bytes of buffers
// let go of are kept for later meshes.
constexpr std::uint64_t kSmallestMeshBuffer = 16;
constexpr std::uint64_t kSpareMeshBytes = std::uint64_t{64} << 20;

}  // namespace

Result<MeshSlice> mesh_for_draw(ResendMap& resend, const std::string& name,
                                const std::unordered_map<std::string, UploadedMesh>& meshes,
                                Bytes& resend_bytes) {
  const auto found = meshes.find(name);
  if (found == meshes.end()) return fail("no mesh {} (never sent, or let go)", name);
  const UploadedMesh& mesh = found->second;
  if (mesh.buffer) return MeshSlice{mesh.buffer, 0, mesh.count};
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
  wgpu::Buffer buffer = mesh_buffer(name, bytes);
  if (bytes > 0) {
    // Queue writes take multiples of 4 bytes; 20-byte vertices always are.
    gpu_.queue.WriteBuffer(buffer, 0, vertices.data(), bytes);
  }
  entry = UploadedMesh{{}, std::move(buffer), count, entry.generation + 1};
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
  return render::make_buffer(gpu_.device, name.c_str(), needed, wgpu::BufferUsage::Vertex | wgpu::BufferUsage::CopyDst);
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
  // A picture sent again as it was made (a 2D canvas carried each time it changes) keeps its
  // texture and bind group; only its pixels are written.
  const auto kept = pictures_.find(picture.name);
  const bool same = kept != pictures_.end() && kept->second.texture && kept->second.width == picture.width &&
                    kept->second.height == picture.height && kept->second.repeat_across == picture.repeat_across &&
                    kept->second.repeat_down == picture.repeat_down &&
                    kept->second.nearest == picture.nearest_magnification;
  const wgpu::Texture texture =
      same ? kept->second.texture
           : render::make_texture(gpu_.device, label::kPicture, picture.width, picture.height,
                                  wgpu::TextureFormat::RGBA8Unorm,
                                  wgpu::TextureUsage::CopyDst | wgpu::TextureUsage::TextureBinding);
  const std::uint64_t bytes = std::uint64_t{picture.width} * 4 * picture.height;
  if (bytes > 0 && bytes <= picture.pixels.size()) {
    wgpu::TexelCopyTextureInfo destination;
    destination.texture = texture;
    wgpu::TexelCopyBufferLayout layout;
    layout.offset = 0;
    layout.bytesPerRow = picture.width * 4;
    layout.rowsPerImage = picture.height;
    const wgpu::Extent3D size{picture.width, picture.height, 1};
    gpu_.queue.WriteTexture(&destination, picture.pixels.data(), static_cast<std::size_t>(bytes), &layout, &size);
  }
  if (same) return {};
  // Pictures have one level: a mipmapped minification is sampled like the magnification.
  const auto filter = picture.nearest_magnification ? wgpu::FilterMode::Nearest : wgpu::FilterMode::Linear;
  const auto edge = [](bool repeat) { return repeat ? wgpu::AddressMode::Repeat : wgpu::AddressMode::ClampToEdge; };
  const wgpu::Sampler sampler =
      render::make_sampler(gpu_.device, label::kPicture, filter, edge(picture.repeat_across), edge(picture.repeat_down));
  pictures_[picture.name] = UploadedPicture{
      render::picture_group(gpu_.device, picture_layout_, label::kPicture, texture.CreateView(), sampler), texture,
      picture.width, picture.height, picture.repeat_across, picture.repeat_down, picture.nearest_magnification};
  return {};
}

wgpu::BindGroup FrameRenderer::picture_group(const std::string& name) const {
  const auto found = pictures_.find(name);
  return found == pictures_.end() ? default_picture_ : found->second.bind_group;
}

}  // namespace player
