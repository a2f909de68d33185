#include <algorithm>
#include <cmath>
#include <format>

#include "player/frame_renderer.h"
#include "player/gpu_objects.h"
#include "render/error_scope.h"

namespace player {
namespace {

struct WorldDraw {
  wgpu::Buffer buffer;  // none: "vertices sent again"
  std::uint32_t first = 0, count = 0;
  std::uint32_t frame_offset = 0, draw_offset = 0;
  bool through = false;
  ProgramKind kind = ProgramKind::still;
  std::optional<std::string> picture;
};

struct CasterDraw {
  wgpu::Buffer buffer;
  std::uint32_t first = 0, count = 0;
  std::uint32_t frame_offset = 0, draw_offset = 0;
};

struct UiDraw {
  std::string sheet;
  std::uint32_t first = 0, count = 0;
  std::uint32_t draw_offset = 0;
};

// What one call of draw_frame collects while it walks the records.
struct Walk {
  bool begun = false;
  stream::Begin view;
  stream::Air air;
  ShadowState shadows;
  bool shadows_seen = false;
  bool through = false;
  bool frame_current = false;
  std::uint32_t frame_offset = 0;
  Bytes frame_blocks, draw_blocks, pass_blocks, resend_bytes, ui_bytes;
  ResendMap resend;
  std::vector<WorldDraw> world;
  std::vector<CasterDraw> casters;
  std::vector<UiDraw> ui;
  std::vector<PostStep> post;
};

template <class... F>
struct Visit : F... {
  using F::operator()...;
};

}  // namespace

Result<void> FrameRenderer::check_side(std::uint64_t width, std::uint64_t height,
                                       const std::string& what) const {
  const std::uint32_t limit = gpu_.limits.maxTextureDimension2D;
  if (width > limit || height > limit)
    return fail("{} of {}×{} is larger than the GPU allows ({} a side)", what, width, height, limit);
  return {};
}

Result<void> FrameRenderer::make_targets(std::uint32_t width, std::uint32_t height, std::uint32_t samples) {
  const std::uint32_t scale = options_.scale == 0 ? 1 : options_.scale;
  const std::uint64_t scaled_w = std::uint64_t{width} * scale, scaled_h = std::uint64_t{height} * scale;
  if (auto checked = check_side(scaled_w, scaled_h, std::format("the canvas drawn at {}×", scale)); !checked)
    return checked;
  const auto sw = static_cast<std::uint32_t>(scaled_w), sh = static_cast<std::uint32_t>(scaled_h);
  if (targets_ && targets_->scaled_width == sw && targets_->scaled_height == sh &&
      targets_->width == width && targets_->height == height && targets_->samples == samples)
    return {};
  const wgpu::Device& device = gpu_.device;
  const auto format = wgpu::TextureFormat::RGBA8Unorm;
  using U = wgpu::TextureUsage;
  Targets t;
  t.scaled_width = sw;
  t.scaled_height = sh;
  t.width = width;
  t.height = height;
  t.samples = samples;
  t.picture = make_texture(device, "picture", sw, sh, format, U::RenderAttachment | U::TextureBinding | U::CopySrc);
  t.picture_view = t.picture.CreateView();
  if (samples >= 2) {
    t.multisampled = make_texture(device, "multisampled", sw, sh, format, U::RenderAttachment, samples);
    t.multisampled_view = t.multisampled.CreateView();
  }
  t.depth = make_texture(device, "depth", sw, sh, wgpu::TextureFormat::Depth32Float, U::RenderAttachment, samples);
  t.depth_view = t.depth.CreateView();
  t.copy = make_texture(device, "copy", sw, sh, format, U::CopyDst | U::TextureBinding);
  if (scale >= 2) {
    t.brought_down = make_texture(device, "brought down", width, height, format,
                                  U::RenderAttachment | U::TextureBinding | U::CopySrc);
    t.brought_down_view = t.brought_down.CreateView();
  }
  t.picture_source = source_group(t.picture_view, "source");
  t.copy_source = source_group(t.copy.CreateView(), "source");
  targets_ = std::move(t);
  return {};
}

Result<void> FrameRenderer::make_glow(std::uint32_t width, std::uint32_t height) {
  if (glow_ && glow_->width == width && glow_->height == height) return {};
  if (auto checked = check_side(width, height, "the glow"); !checked) return checked;
  Glow g;
  g.width = width;
  g.height = height;
  for (int k = 0; k < 2; ++k) {
    g.texture[k] = make_texture(gpu_.device, "glow", width, height, wgpu::TextureFormat::RGBA8Unorm,
                                wgpu::TextureUsage::RenderAttachment | wgpu::TextureUsage::TextureBinding);
    g.view[k] = g.texture[k].CreateView();
    g.source[k] = source_group(g.view[k], "source");
  }
  glow_ = std::move(g);
  return {};
}

Result<void> FrameRenderer::make_sun(std::uint32_t side) {
  if (sun_ && sun_->side == side) return {};
  if (auto checked = check_side(side, side, "the sun's picture"); !checked) return checked;
  Sun s;
  s.side = side;
  s.texture = make_texture(gpu_.device, "the sun's picture", side, side, wgpu::TextureFormat::RGBA8Unorm,
                           wgpu::TextureUsage::RenderAttachment | wgpu::TextureUsage::TextureBinding);
  s.view = s.texture.CreateView();
  s.depth = make_texture(gpu_.device, "the sun's picture, depth", side, side,
                         wgpu::TextureFormat::Depth16Unorm, wgpu::TextureUsage::RenderAttachment);
  s.depth_view = s.depth.CreateView();
  wgpu::BindGroupEntry entry;
  entry.binding = 0;
  entry.textureView = s.view;
  wgpu::BindGroupDescriptor descriptor;
  descriptor.label = "the sun's picture";
  descriptor.layout = sun_layout_;
  descriptor.entryCount = 1;
  descriptor.entries = &entry;
  s.bind_group = gpu_.device.CreateBindGroup(&descriptor);
  sun_ = std::move(s);
  return {};
}

Result<void> FrameRenderer::write_uniforms(UniformSlot& slot, const Bytes& bytes,
                                           const wgpu::BindGroupLayout& layout,
                                           std::uint32_t block, const char* label) {
  if (slot.size < bytes.size()) {
    const std::uint64_t size = grown_size(slot.size, bytes.size());
    if (size > gpu_.limits.maxBufferSize)
      return fail("the frame's {} need {} bytes, more than the GPU allows ({})", label, bytes.size(),
                  gpu_.limits.maxBufferSize);
    slot.buffer = make_buffer(gpu_.device, label, size, wgpu::BufferUsage::Uniform | wgpu::BufferUsage::CopyDst);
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
  if (!bytes.empty()) gpu_.queue.WriteBuffer(slot.buffer, 0, bytes.data(), bytes.size());
  return {};
}

Result<void> FrameRenderer::write_vertices(VertexSlot& slot, const Bytes& bytes, const char* label) {
  const std::size_t padded = (bytes.size() + 3) / 4 * 4;
  if (slot.size < bytes.size()) {
    const std::uint64_t size = grown_size(slot.size, bytes.size());
    if (size > gpu_.limits.maxBufferSize)
      return fail("the frame's {} need {} bytes, more than the GPU allows ({})", label, bytes.size(),
                  gpu_.limits.maxBufferSize);
    slot.buffer = make_buffer(gpu_.device, label, size, wgpu::BufferUsage::Vertex | wgpu::BufferUsage::CopyDst);
    slot.size = size;
  }
  if (bytes.empty()) return {};
  if (padded == bytes.size()) {
    gpu_.queue.WriteBuffer(slot.buffer, 0, bytes.data(), bytes.size());
  } else {
    Bytes copy(bytes);
    copy.resize(padded, 0);
    gpu_.queue.WriteBuffer(slot.buffer, 0, copy.data(), copy.size());
  }
  return {};
}

Result<void> FrameRenderer::draw_frame(std::span<const stream::DrawRecord> records) {
  render::ValidationScope scope(gpu_);
  auto drawn = draw_frame_walk(records);
  auto closed = scope.close("the GPU refused the frame");
  if (!drawn) return drawn;
  return closed;
}

Result<void> FrameRenderer::draw_frame_walk(std::span<const stream::DrawRecord> records) {
  // Before the walk: the canvas of the last Frame record, and the targets when a view begins.
  bool any_begin = false;
  for (const auto& record : records) {
    if (const auto* frame = std::get_if<stream::Frame>(&record)) {
      canvas_width_ = frame->canvas_width;
      canvas_height_ = frame->canvas_height;
      antialias_ = frame->antialias;
    }
    any_begin = any_begin || std::holds_alternative<stream::Begin>(record);
  }
  const std::uint32_t samples = options_.samples != 0 ? options_.samples : antialias_ ? 4 : 1;
  const std::uint32_t scale = options_.scale == 0 ? 1 : options_.scale;
  const std::uint32_t sun_factor = options_.sun_factor == 0 ? 1 : options_.sun_factor;
  if (any_begin) {
    const std::uint32_t width = options_.fixed_width != 0 ? options_.fixed_width : canvas_width_;
    const std::uint32_t height = options_.fixed_height != 0 ? options_.fixed_height : canvas_height_;
    if (width == 0 || height == 0) return fail("a frame began before the canvas was given a size");
    if (auto made = make_targets(width, height, samples); !made) return made;
  }
  const std::uint32_t target_w = targets_ ? targets_->scaled_width : 0;
  const std::uint32_t target_h = targets_ ? targets_->scaled_height : 0;

  Walk walk;
  const auto pack_frame = [&] {
    if (walk.frame_current) return;
    walk.frame_offset = pack_frame_uniforms(target_w, target_h, frame_stride_, walk.view, walk.air,
                                            walk.shadows, walk.frame_blocks);
    walk.frame_current = true;
  };
  const auto world_draw = [&](ProgramKind kind, const std::string& mesh, const stream::Matrix& m,
                              const Vec4& tint, const Vec4& extra,
                              std::optional<std::string> picture,
                              std::optional<std::pair<std::uint32_t, std::uint32_t>> range) -> Result<void> {
    if (!walk.begun) return fail("a draw before the frame began");
    if (!walk.post.empty()) return {};  // drawn after a bloom or grade: left out
    pack_frame();
    auto slice = mesh_for_draw(walk.resend, mesh, meshes_, walk.resend_bytes);
    if (!slice) return std::unexpected(std::move(slice.error()));
    if (range) {
      const std::uint32_t skip = std::min(range->first, slice->count);
      slice->first += skip;
      slice->count = std::min(range->second, slice->count - skip);
    }
    if (slice->count == 0) return {};
    const auto draw_offset = pack_draw_uniforms(draw_stride_, m, tint, extra, walk.draw_blocks);
    walk.world.push_back({slice->buffer, slice->first, slice->count, walk.frame_offset, draw_offset,
                          walk.through, kind, std::move(picture)});
    return {};
  };
  const auto model = [](const std::optional<stream::Matrix>& m) { return m ? *m : kIdentity; };

  for (const auto& record : records) {
    auto step = std::visit(
        Visit{
            [&](const stream::Frame&) -> Result<void> { return {}; },
            [&](const stream::Begin& begin) -> Result<void> {
              walk.view = begin;
              walk.begun = true;
              walk.frame_current = false;
              return {};
            },
            [&](const stream::Air& air) -> Result<void> {
              walk.air = air;
              walk.air.flip = 0;  // mirror images are not drawn
              walk.frame_current = false;
              return {};
            },
            [&](const stream::Still& still) -> Result<void> {
              return world_draw(walk.shadows.shaded ? ProgramKind::still_shaded : ProgramKind::still,
                                still.mesh, kIdentity, {1, 1, 1, 1}, {0, 0, 0, 0}, std::nullopt, std::nullopt);
            },
            [&](const stream::Lit& lit) -> Result<void> {
              return world_draw(ProgramKind::lit, lit.mesh, model(lit.model), {lit.r, lit.g, lit.b, lit.glow},
                                {0, 0, 0, 0}, std::nullopt, std::nullopt);
            },
            [&](const stream::Moved& moved) -> Result<void> {
              return world_draw(ProgramKind::moved, moved.mesh, model(moved.model),
                                {moved.r, moved.g, moved.b, moved.glow}, {moved.rim, 0, 0, 0},
                                std::nullopt, std::nullopt);
            },
            [&](const stream::Dome& dome) -> Result<void> {
              return world_draw(ProgramKind::dome, dome.mesh, kIdentity, {1, 1, 1, 1},
                                {0, 0, dome.turn, 0}, dome.picture, std::nullopt);
            },
            [&](const stream::Fx& fx) -> Result<void> {
              double size = static_cast<double>(fx.dot_size) * target_h / walk.view.view_height;
              if (!std::isfinite(size)) size = 0;  // a view of no height
              return world_draw(fx.as_points ? ProgramKind::dots : ProgramKind::fx, fx.mesh, kIdentity,
                                {1, 1, 1, 1}, {0, static_cast<float>(size), 0, 0}, std::nullopt,
                                std::pair{fx.first_vertex, fx.vertex_count});
            },
            [&](const stream::Through& through) -> Result<void> {
              walk.through = through.on;
              return {};
            },
            [&](const stream::Bloom& bloom) -> Result<void> {
              walk.post.emplace_back(bloom);
              return {};
            },
            [&](const stream::Grade& grade) -> Result<void> {
              walk.post.emplace_back(grade);
              return {};
            },
            [&](const stream::Shadows& shadows) -> Result<void> {
              const std::uint64_t side = std::uint64_t{shadows.side} * sun_factor;
              walk.shadows.side = side > 0xffffffffu ? 0xffffffffu : static_cast<std::uint32_t>(side);
              walk.shadows.dark = shadows.dark;
              walk.shadows.bias = shadows.bias;
              walk.shadows.k = shadows.k;
              walk.shadows.sun_view_projection = shadows.sun_view_projection;
              walk.shadows.one_over_side = walk.shadows.side == 0 ? 0.0f : 1.0f / static_cast<float>(walk.shadows.side);
              walk.shadows.shaded = false;
              walk.shadows_seen = true;
              walk.frame_current = false;
              return {};
            },
            [&](const stream::ShadowsOff&) -> Result<void> {
              walk.shadows.shaded = false;
              return {};
            },
            [&](const stream::Caster& caster) -> Result<void> {
              // The sun's picture is drawn before the view begins: a Shadows record is enough.
              if (!walk.begun && !walk.shadows_seen) return fail("a caster before the frame began");
              pack_frame();
              auto slice = mesh_for_draw(walk.resend, caster.mesh, meshes_, walk.resend_bytes);
              if (!slice) return std::unexpected(std::move(slice.error()));
              const auto draw_offset =
                  pack_draw_uniforms(draw_stride_, model(caster.model), {1, 1, 1, 1}, {0, 0, 0, 0}, walk.draw_blocks);
              walk.casters.push_back({slice->buffer, slice->first, slice->count, walk.frame_offset, draw_offset});
              return {};
            },
            [&](const stream::ShadowsDone& done) -> Result<void> {
              walk.shadows.shaded = done.on && walk.shadows.side != 0;
              return {};
            },
            [&](const stream::Unsupported&) -> Result<void> { return {}; },
            [&](const stream::Mesh& mesh) -> Result<void> {
              return upload_mesh(mesh.name, mesh.vertices, mesh.dynamic);
            },
            [&](const stream::Free& free) -> Result<void> {
              forget_mesh(free.mesh);
              return {};
            },
            [&](const stream::Picture& picture) -> Result<void> { return upload_picture(picture); },
            [&](const stream::Unpicture& unpicture) -> Result<void> {
              forget_picture(unpicture.name);
              return {};
            },
            [&](const stream::Ui& ui) -> Result<void> {
              // Never more vertices than the record brought bytes for.
              const std::uint64_t wanted = std::uint64_t{ui.vertex_count} * stream::kVertexBytes;
              const std::size_t usable = ui.vertices.size() / stream::kVertexBytes * stream::kVertexBytes;
              const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(wanted, usable));
              const auto first = static_cast<std::uint32_t>(walk.ui_bytes.size() / stream::kVertexBytes);
              walk.ui_bytes.insert(walk.ui_bytes.end(), ui.vertices.begin(),
                                   ui.vertices.begin() + static_cast<std::ptrdiff_t>(take));
              const auto draw_offset = pack_draw_uniforms(draw_stride_, kIdentity, ui.view, {0, 0, 0, 0}, walk.draw_blocks);
              walk.ui.push_back({ui.sheet, first, static_cast<std::uint32_t>(take / stream::kVertexBytes), draw_offset});
              return {};
            },
            [&](const stream::Overlay& overlay) -> Result<void> {
              const std::uint64_t wanted = std::uint64_t{overlay.vertex_count} * stream::kVertexBytes;
              const std::size_t usable = overlay.vertices.size() / stream::kVertexBytes * stream::kVertexBytes;
              const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(wanted, usable));
              const Bytes bytes(overlay.vertices.begin(), overlay.vertices.begin() + static_cast<std::ptrdiff_t>(take));
              if (auto written = write_vertices(overlay_vertices_, bytes, "what the page shows over the canvas"); !written)
                return written;
              const auto count = static_cast<std::uint32_t>(take / stream::kVertexBytes);
              overlay_ = OverlayState{overlay.sheet, overlay.canvas, overlay.page_width, overlay.page_height,
                                      count, std::min(overlay.under_canvas, count)};
              return {};
            },
        },
        record);
    if (!step) return step;
  }

  if (!walk.begun) return {};
  Targets& t = *targets_;
  const wgpu::Color clear{walk.view.fog_colour[0], walk.view.fog_colour[1], walk.view.fog_colour[2], 1.0};
  if (walk.frame_blocks.empty()) walk.frame_blocks.resize(frame_stride_, 0);
  if (walk.draw_blocks.empty()) walk.draw_blocks.resize(draw_stride_, 0);
  const PassPlan plan = plan_passes(walk.post, t.scaled_width, t.scaled_height, scale, pass_stride_, walk.pass_blocks);
  if (walk.pass_blocks.empty()) walk.pass_blocks.resize(pass_stride_, 0);
  if (plan.needs_glow)
    if (auto made = make_glow(plan.glow_width, plan.glow_height); !made) return made;
  const bool sun_pass = !walk.casters.empty() && walk.shadows.side != 0;
  if (sun_pass)
    if (auto made = make_sun(walk.shadows.side); !made) return made;

  if (auto w = write_uniforms(frames_, walk.frame_blocks, frame_layout_, kFrameBlock, "frames"); !w) return w;
  if (auto w = write_uniforms(draws_, walk.draw_blocks, draw_layout_, kDrawBlock, "draws"); !w) return w;
  if (auto w = write_uniforms(passes_, walk.pass_blocks, pass_layout_, kPassBlock, "passes"); !w) return w;
  if (auto w = write_vertices(resend_, walk.resend_bytes, "vertices sent again"); !w) return w;
  if (auto w = write_vertices(ui_vertices_, walk.ui_bytes, "what's written on the screen"); !w) return w;

  std::vector<wgpu::RenderPipeline> pipelines;
  pipelines.reserve(walk.world.size());
  for (const auto& draw : walk.world) {
    auto pipeline = world_pipeline(world_pipeline_key(draw.kind, draw.through, t.samples));
    if (!pipeline) return std::unexpected(std::move(pipeline.error()));
    pipelines.push_back(*pipeline);
  }

  last_passes_.clear();
  wgpu::CommandEncoderDescriptor encoder_descriptor;
  encoder_descriptor.label = "frame";
  const wgpu::CommandEncoder encoder = gpu_.device.CreateCommandEncoder(&encoder_descriptor);
  const auto slice_of = [&](const wgpu::Buffer& own, std::uint32_t first, std::uint32_t count,
                            const wgpu::RenderPassEncoder& pass) {
    const wgpu::Buffer& buffer = own ? own : resend_.buffer;
    pass.SetVertexBuffer(0, buffer, std::uint64_t{first} * stream::kVertexBytes,
                         std::uint64_t{count} * stream::kVertexBytes);
  };

  if (sun_pass) {
    wgpu::RenderPassColorAttachment colour;
    colour.view = sun_->view;
    colour.loadOp = wgpu::LoadOp::Clear;
    colour.storeOp = wgpu::StoreOp::Store;
    colour.clearValue = {1, 1, 1, 1};
    wgpu::RenderPassDepthStencilAttachment depth;
    depth.view = sun_->depth_view;
    depth.depthLoadOp = wgpu::LoadOp::Clear;
    depth.depthStoreOp = wgpu::StoreOp::Store;
    depth.depthClearValue = 1.0f;
    wgpu::RenderPassDescriptor descriptor;
    descriptor.label = "the sun's picture";
    descriptor.colorAttachmentCount = 1;
    descriptor.colorAttachments = &colour;
    descriptor.depthStencilAttachment = &depth;
    const wgpu::RenderPassEncoder pass = encoder.BeginRenderPass(&descriptor);
    pass.SetPipeline(cast_pipeline_);
    for (const auto& caster : walk.casters) {
      if (caster.count == 0) continue;
      pass.SetBindGroup(0, frames_.bind_group, 1, &caster.frame_offset);
      pass.SetBindGroup(1, draws_.bind_group, 1, &caster.draw_offset);
      slice_of(caster.buffer, caster.first, caster.count, pass);
      pass.Draw(caster.count, 1, 0, 0);
    }
    pass.End();
    last_passes_.emplace_back("the sun's picture");
  }
  const wgpu::BindGroup& sun_group = sun_pass ? sun_->bind_group : default_sun_;

  {
    wgpu::RenderPassColorAttachment colour;
    if (t.samples >= 2) {
      colour.view = t.multisampled_view;
      colour.resolveTarget = t.picture_view;
    } else {
      colour.view = t.picture_view;
    }
    colour.loadOp = wgpu::LoadOp::Clear;
    colour.storeOp = wgpu::StoreOp::Store;
    colour.clearValue = clear;
    wgpu::RenderPassDepthStencilAttachment depth;
    depth.view = t.depth_view;
    depth.depthLoadOp = wgpu::LoadOp::Clear;
    depth.depthStoreOp = wgpu::StoreOp::Store;
    depth.depthClearValue = 1.0f;
    wgpu::RenderPassDescriptor descriptor;
    descriptor.label = "the world";
    descriptor.colorAttachmentCount = 1;
    descriptor.colorAttachments = &colour;
    descriptor.depthStencilAttachment = &depth;
    const wgpu::RenderPassEncoder pass = encoder.BeginRenderPass(&descriptor);
    pass.SetBindGroup(2, default_picture_);
    pass.SetBindGroup(3, sun_group);
    std::optional<WorldPipelineKey> last_key;
    for (std::size_t k = 0; k < walk.world.size(); ++k) {
      const auto& draw = walk.world[k];
      const auto key = world_pipeline_key(draw.kind, draw.through, t.samples);
      if (key != last_key) pass.SetPipeline(pipelines[k]);
      last_key = key;
      pass.SetBindGroup(0, frames_.bind_group, 1, &draw.frame_offset);
      pass.SetBindGroup(1, draws_.bind_group, 1, &draw.draw_offset);
      if (draw.picture) pass.SetBindGroup(2, picture_group(*draw.picture));
      slice_of(draw.buffer, draw.first, draw.count, pass);
      if (draw.kind == ProgramKind::dots)
        pass.Draw(4, draw.count, 0, 0);
      else
        pass.Draw(draw.count, 1, 0, 0);
      if (draw.picture) pass.SetBindGroup(2, default_picture_);
    }
    pass.End();
    last_passes_.emplace_back("the world");
  }

  const auto full_pass = [&](const char* label, const wgpu::TextureView& target, bool keep,
                             const wgpu::RenderPipeline& pipeline, std::uint32_t offset,
                             const wgpu::BindGroup& source) {
    wgpu::RenderPassColorAttachment colour;
    colour.view = target;
    colour.loadOp = keep ? wgpu::LoadOp::Load : wgpu::LoadOp::Clear;
    colour.storeOp = wgpu::StoreOp::Store;
    colour.clearValue = {0, 0, 0, 1};
    wgpu::RenderPassDescriptor descriptor;
    descriptor.label = label;
    descriptor.colorAttachmentCount = 1;
    descriptor.colorAttachments = &colour;
    const wgpu::RenderPassEncoder pass = encoder.BeginRenderPass(&descriptor);
    pass.SetPipeline(pipeline);
    pass.SetBindGroup(0, passes_.bind_group, 1, &offset);
    pass.SetBindGroup(1, source);
    pass.Draw(4, 1, 0, 0);
    pass.End();
    last_passes_.emplace_back(label);
  };
  for (const auto& op : plan.ops) {
    if (op.copy_first) {
      wgpu::TexelCopyTextureInfo from;
      from.texture = t.picture;
      wgpu::TexelCopyTextureInfo to;
      to.texture = t.copy;
      const wgpu::Extent3D size{t.scaled_width, t.scaled_height, 1};
      encoder.CopyTextureToTexture(&from, &to, &size);
    }
    const wgpu::TextureView& target = op.target == 0 ? t.picture_view
                                      : op.target == 1 ? t.brought_down_view
                                                       : glow_->view[op.target - 2];
    const wgpu::BindGroup& source = op.source == 0 ? t.picture_source
                                    : op.source == 1 ? t.copy_source
                                                     : glow_->source[op.source - 2];
    full_pass("bloom and grade", target, op.keep, bloom_pipelines_[static_cast<int>(op.program)],
              op.offset, source);
  }

  if (!walk.ui.empty()) {
    wgpu::RenderPassColorAttachment colour;
    colour.view = t.picture_view;
    colour.loadOp = wgpu::LoadOp::Load;
    colour.storeOp = wgpu::StoreOp::Store;
    wgpu::RenderPassDescriptor descriptor;
    descriptor.label = "what's written on the screen";
    descriptor.colorAttachmentCount = 1;
    descriptor.colorAttachments = &colour;
    const wgpu::RenderPassEncoder pass = encoder.BeginRenderPass(&descriptor);
    pass.SetPipeline(ui_pipeline_);
    const std::uint32_t zero = 0;
    pass.SetBindGroup(0, frames_.bind_group, 1, &zero);
    pass.SetBindGroup(3, sun_group);
    pass.SetVertexBuffer(0, ui_vertices_.buffer);
    for (const auto& ui : walk.ui) {
      if (ui.count == 0) continue;
      pass.SetBindGroup(1, draws_.bind_group, 1, &ui.draw_offset);
      pass.SetBindGroup(2, picture_group(ui.sheet));
      pass.Draw(ui.count, 1, ui.first, 0);
    }
    pass.End();
    last_passes_.emplace_back("what's written on the screen");
  }

  if (plan.bring_down)
    full_pass("brought down", t.brought_down_view, false, bloom_pipelines_[3], *plan.bring_down,
              t.picture_source);

  const wgpu::CommandBuffer commands = encoder.Finish();
  gpu_.queue.Submit(1, &commands);
  return {};
}

}  // namespace player
