/*
 * Keeps meshes and pictures by name for the renderer, and makes the pipelines that draw the world.
 * upload_mesh either fills a vertex buffer or, for a dynamic mesh, holds the bytes in memory;
 * mesh_for_draw later turns the name into that buffer or into a place among the bytes sent again.
 * upload_picture stores a texture with its bind group, and picture_group looks it up, falling back
 * to a default where an unknown mesh would be an error. world_pipeline_key folds a draw's state
 * into a key, under which world_pipeline makes a pipeline once and keeps it.
 */
#include <format>

#include "player/labels.h"
#include "player/frame_renderer.h"
#include "player/gpu_objects.h"

namespace player {

// A slice with a null buffer tells the caller that its vertices lie in `resend_bytes`, starting at
// vertex `first`. The bytes are appended once for each name and generation, so repeated draws
// share them, while a mesh uploaded again between two draws gets a second copy and the earlier
// draw keeps its own.
Result<MeshSlice> mesh_for_draw(ResendMap& resend, const std::string& name,
                                const std::unordered_map<std::string, KeptMesh>& meshes,
                                Bytes& resend_bytes) {
  const auto found = meshes.find(name);
  if (found == meshes.end()) return fail("no mesh {} (never sent, or let go)", name);
  const KeptMesh& mesh = found->second;
  if (mesh.buffer) return MeshSlice{mesh.buffer, 0, mesh.count};
  const auto key = std::make_pair(name, mesh.generation);
  if (const auto sent = resend.find(key); sent != resend.end())
    return MeshSlice{nullptr, sent->second, mesh.count};
  // Must be taken before the bytes are appended. With 600 bytes already gathered and 20-byte
  // vertices, this mesh starts at vertex 30. The division is exact as long as whole vertices are
  // appended, which upload_mesh sees to by trimming.
  const auto first = static_cast<std::uint32_t>(resend_bytes.size() / stream::kVertexBytes);
  resend_bytes.insert(resend_bytes.end(), mesh.bytes.begin(), mesh.bytes.end());
  resend.emplace(key, first);
  return MeshSlice{nullptr, first, mesh.count};
}

Result<void> FrameRenderer::upload_mesh(const std::string& name, const Bytes& vertices, bool dynamic) {
  // Drops a trailing part of a vertex: 50 bytes at 20 a vertex become 40 bytes, or 2 vertices.
  const std::size_t bytes = vertices.size() / stream::kVertexBytes * stream::kVertexBytes;
  const std::uint64_t limit = gpu_.limits.maxBufferSize;
  // Counts are 32-bit; a mesh of more vertices than that, or more bytes than a buffer may hold,
  // is refused rather than drawn wrong.
  if (bytes > limit)
    return fail("mesh {} of {} bytes is larger than the GPU allows ({})", name, bytes, limit);
  const auto count = static_cast<std::uint32_t>(bytes / stream::kVertexBytes);
  // Looked up only after the size check, so a refused upload neither adds an entry nor disturbs
  // the mesh kept under that name.
  KeptMesh& entry = meshes_[name];
  if (dynamic) {
    // The null buffer is what sends mesh_for_draw down the path that copies the bytes, even if
    // this name was a static mesh before.
    entry.buffer = nullptr;
    entry.bytes.assign(vertices.begin(), vertices.begin() + static_cast<std::ptrdiff_t>(bytes));
    entry.count = count;
    // A new generation keeps mesh_for_draw from reusing a copy of the older bytes.
    entry.generation += 1;
    return {};
  }
  // Each static upload gets a new buffer. Queue writes land before commands submitted later, so
  // writing into the old one would change draws already gathered from it. An empty mesh still gets
  // 16 bytes, so its buffer isn't null and it isn't taken for a dynamic one.
  wgpu::Buffer buffer = make_buffer(gpu_.device, name.c_str(), bytes == 0 ? 16 : bytes,
                                    wgpu::BufferUsage::Vertex | wgpu::BufferUsage::CopyDst);
  if (bytes > 0) {
    // Queue writes take multiples of 4 bytes; 20-byte vertices always are.
    gpu_.queue.WriteBuffer(buffer, 0, vertices.data(), bytes);
  }
  entry = KeptMesh{{}, std::move(buffer), count, entry.generation + 1};
  return {};
}

Result<void> FrameRenderer::upload_picture(const stream::Picture& picture) {
  const std::uint32_t limit = gpu_.limits.maxTextureDimension2D;
  if (picture.width > limit || picture.height > limit)
    return fail("picture {} of {}×{} is larger than the GPU allows ({} a side)", picture.name,
                picture.width, picture.height, limit);
  // A picture sent again as it was made (a 2D canvas carried each time it changes) keeps its
  // texture and bind group; only its pixels are written.
  const auto kept = pictures_.find(picture.name);
  // Size is fixed in the texture, and wrapping and filter in the sampler, so a change in one of
  // them calls for a new bind group.
  const bool same = kept != pictures_.end() && kept->second.texture && kept->second.width == picture.width &&
                    kept->second.height == picture.height && kept->second.repeat_across == picture.repeat_across &&
                    kept->second.repeat_down == picture.repeat_down &&
                    kept->second.nearest == picture.nearest_magnification;
  const wgpu::Texture texture =
      same ? kept->second.texture
           : make_texture(gpu_.device, label::picture, picture.width, picture.height, wgpu::TextureFormat::RGBA8Unorm,
                          wgpu::TextureUsage::CopyDst | wgpu::TextureUsage::TextureBinding);
  const std::uint64_t bytes = std::uint64_t{picture.width} * 4 * picture.height;
  // With too few pixels nothing is written: a kept texture goes on showing its earlier picture,
  // and a new one reads as zeros. A 640×480 picture needs 1228800 bytes.
  if (bytes > 0 && bytes <= picture.pixels.size()) {
    wgpu::TexelCopyTextureInfo destination;
    destination.texture = texture;
    wgpu::TexelCopyBufferLayout layout;
    layout.offset = 0;
    // Rows are tightly packed. Queue writes don't need the 256-byte row alignment that copies from
    // a buffer do.
    layout.bytesPerRow = picture.width * 4;
    layout.rowsPerImage = picture.height;
    const wgpu::Extent3D size{picture.width, picture.height, 1};
    gpu_.queue.WriteTexture(&destination, picture.pixels.data(), static_cast<std::size_t>(bytes), &layout, &size);
  }
  if (same) return {};
  // Pictures have one level: a mipmapped minification is sampled like the magnification.
  const auto filter = picture.nearest_magnification ? wgpu::FilterMode::Nearest : wgpu::FilterMode::Linear;
  wgpu::SamplerDescriptor sampler;
  sampler.label = label::picture;
  sampler.addressModeU = picture.repeat_across ? wgpu::AddressMode::Repeat : wgpu::AddressMode::ClampToEdge;
  sampler.addressModeV = picture.repeat_down ? wgpu::AddressMode::Repeat : wgpu::AddressMode::ClampToEdge;
  sampler.addressModeW = wgpu::AddressMode::ClampToEdge;
  sampler.magFilter = filter;
  sampler.minFilter = filter;
  sampler.mipmapFilter = wgpu::MipmapFilterMode::Nearest;
  sampler.lodMinClamp = 0;
  sampler.lodMaxClamp = 32;
  sampler.maxAnisotropy = 1;
  wgpu::BindGroupEntry entries[2];
  entries[0].binding = 0;
  // The view and the sampler aren't stored by themselves; the bind group keeps them alive.
  entries[0].textureView = texture.CreateView();
  entries[1].binding = 1;
  entries[1].sampler = gpu_.device.CreateSampler(&sampler);
  wgpu::BindGroupDescriptor descriptor;
  descriptor.label = label::picture;
  descriptor.layout = picture_layout_;
  descriptor.entryCount = 2;
  descriptor.entries = entries;
  pictures_[picture.name] = KeptPicture{gpu_.device.CreateBindGroup(&descriptor), texture, picture.width, picture.height,
                                        picture.repeat_across, picture.repeat_down, picture.nearest_magnification};
  return {};
}

wgpu::BindGroup FrameRenderer::picture_group(const std::string& name) const {
  const auto found = pictures_.find(name);
  return found == pictures_.end() ? default_picture_ : found->second.bind_group;
}

// `through` counts only for kinds 0 to 3. It is dropped for the others, so draws that differ in it
// alone share one pipeline.
WorldPipelineKey world_pipeline_key(ProgramKind kind, bool through, std::uint32_t samples) {
  const auto k = static_cast<std::uint8_t>(kind);
  return {k, static_cast<std::uint8_t>(k <= 3 && through ? 1 : 0), samples};
}

Result<wgpu::RenderPipeline> FrameRenderer::world_pipeline(const WorldPipelineKey& key) {
  if (const auto found = world_pipelines_.find(key); found != world_pipelines_.end())
    return found->second;
  struct Program {
    const char* vertex;
    const char* fragment;
  };
  // Indexed by the number of the ProgramKind, so the order here must follow that enum, and the
  // bound below must follow the table's length.
  static constexpr Program kPrograms[7] = {{"vs_still", "fs"},    {"vs_still", "fs_shade"},
                                           {"vs_lit", "fs"},      {"vs_moved", "fs"},
                                           {"vs_dome", "fs_dome"}, {"vs_fx", "fs_fx"},
                                           {"vs_dot", "fs_dot"}};
  if (key.kind > 6) return fail("no world program {}", key.kind);
  const Program& program = kPrograms[key.kind];
  const bool solid = key.kind <= 3;
  const bool see_through = key.kind >= 5;
  const bool through = key.through != 0;

  // The descriptor points at this and the other locals below, so they must live until
  // CreateRenderPipeline is called.
  VertexLayouts vertices;
  // Kind 6 steps one vertex record for each instance, and each instance is drawn as a triangle
  // strip.
  if (key.kind == 6) vertices.mesh.stepMode = wgpu::VertexStepMode::Instance;
  wgpu::ColorTargetState target;
  target.format = wgpu::TextureFormat::RGBA8Unorm;
  target.blend = see_through ? &kPremultipliedBlend : nullptr;
  target.writeMask = wgpu::ColorWriteMask::All;
  wgpu::FragmentState fragment;
  fragment.module = frame_module_;
  fragment.entryPoint = program.fragment;
  fragment.targetCount = 1;
  fragment.targets = &target;
  wgpu::DepthStencilState depth;
  depth.format = wgpu::TextureFormat::Depth32Float;
  // Only solid draws that aren't `through` write depth. Kinds 5 and 6 are tested against it but
  // leave it unchanged, so they don't hide what is drawn after them.
  depth.depthWriteEnabled = solid && !through ? wgpu::OptionalBool::True : wgpu::OptionalBool::False;
  // Kind 4 and solid `through` draws pass whatever depth is there, so what they cover depends on
  // the order of drawing.
  depth.depthCompare = (solid && through) || key.kind == 4 ? wgpu::CompareFunction::Always
                                                           : wgpu::CompareFunction::LessEqual;
  wgpu::RenderPipelineDescriptor descriptor;
  descriptor.label = program.vertex;
  descriptor.layout = frame_pipeline_layout_;
  descriptor.vertex.module = frame_module_;
  descriptor.vertex.entryPoint = program.vertex;
  descriptor.vertex.bufferCount = 1;
  descriptor.vertex.buffers = &vertices.mesh;
  descriptor.primitive.topology = key.kind == 6 ? wgpu::PrimitiveTopology::TriangleStrip
                                                : wgpu::PrimitiveTopology::TriangleList;
  descriptor.primitive.frontFace = wgpu::FrontFace::CCW;
  descriptor.primitive.cullMode = key.kind == 4 || key.kind == 6 ? wgpu::CullMode::None : wgpu::CullMode::Back;
  descriptor.depthStencil = &depth;
  // Must equal the sample count of the pass's attachments, which is why the key carries it.
  descriptor.multisample.count = key.samples;
  descriptor.multisample.mask = 0xFFFFFFFF;
  descriptor.multisample.alphaToCoverageEnabled = false;
  descriptor.fragment = &fragment;
  wgpu::RenderPipeline pipeline = gpu_.device.CreateRenderPipeline(&descriptor);
  world_pipelines_.emplace(key, pipeline);
  return pipeline;
}

}  // namespace player
