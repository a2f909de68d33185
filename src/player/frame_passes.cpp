// The passes of a frame, in their order: the sun's picture, the world, bloom and grade, what's
// written on the screen, and the bring-down; recorded in one encoder and submitted.
#include "player/labels.h"
#include "player/frame_renderer.h"
#include "player/frame_walk.h"

namespace player {

void FrameRenderer::record_passes(const Walk& walk, const PassPlan& plan, bool sun_pass,
                                  const std::vector<wgpu::RenderPipeline>& pipelines) {
  Targets& t = *targets_;
  const wgpu::Color clear{walk.view.fog_colour[0], walk.view.fog_colour[1], walk.view.fog_colour[2], 1.0};
  last_passes_.clear();
  wgpu::CommandEncoderDescriptor encoder_descriptor;
  encoder_descriptor.label = label::frame;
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
    descriptor.label = label::sun_picture;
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
    last_passes_.emplace_back(label::sun_picture);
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
    descriptor.label = label::world;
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
    last_passes_.emplace_back(label::world);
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
    full_pass(label::bloom_and_grade, target, op.keep, bloom_pipelines_[static_cast<int>(op.program)],
              op.offset, source);
  }

  if (!walk.ui.empty()) {
    wgpu::RenderPassColorAttachment colour;
    colour.view = t.picture_view;
    colour.loadOp = wgpu::LoadOp::Load;
    colour.storeOp = wgpu::StoreOp::Store;
    wgpu::RenderPassDescriptor descriptor;
    descriptor.label = label::ui;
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
    last_passes_.emplace_back(label::ui);
  }

  if (plan.bring_down)
    full_pass(label::brought_down, t.brought_down_view, false, bloom_pipelines_[3], *plan.bring_down,
              t.picture_source);

  const wgpu::CommandBuffer commands = encoder.Finish();
  gpu_.queue.Submit(1, &commands);
}

}  // namespace player
