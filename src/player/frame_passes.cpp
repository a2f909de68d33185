// The passes of a frame, in their order: the sun's picture, the world, bloom and grade, what's
// written on the screen, and the bring-down; recorded in one encoder and submitted.
#include "player/frame_renderer.h"
#include "player/frame_walk.h"
#include "render/gpu_objects.h"
#include "player/labels.h"

namespace player {

void FrameRenderer::record_passes(const Walk& walk, const PassPlan& plan, bool sun_pass,
                                  const std::vector<wgpu::RenderPipeline>& pipelines) {
  last_passes_.clear();
  wgpu::CommandEncoderDescriptor encoder_descriptor;
  encoder_descriptor.label = label::kFrame;
  const wgpu::CommandEncoder encoder = gpu_.device.CreateCommandEncoder(&encoder_descriptor);

  if (sun_pass) record_sun_pass(encoder, walk);
  const wgpu::BindGroup& sun_group = sun_pass ? sun_->bind_group : default_sun_;
  record_world_pass(encoder, walk, sun_group, pipelines);
  record_bloom_and_grade(encoder, plan);
  if (!walk.ui.empty()) record_ui_pass(encoder, walk, sun_group);
  if (plan.bring_down) record_bring_down(encoder, *plan.bring_down);

  const wgpu::CommandBuffer commands = encoder.Finish();
  gpu_.queue.Submit(1, &commands);
}

void FrameRenderer::set_vertices(const wgpu::RenderPassEncoder& pass, const wgpu::Buffer& own, std::uint32_t first,
                                 std::uint32_t count) const {
  const wgpu::Buffer& buffer = own ? own : resend_.buffer;
  pass.SetVertexBuffer(0, buffer, std::uint64_t{first} * stream::kVertexBytes,
                       std::uint64_t{count} * stream::kVertexBytes);
}

// The casters seen from the sun, into its picture: nearness, white where nothing is.
void FrameRenderer::record_sun_pass(const wgpu::CommandEncoder& encoder, const Walk& walk) {
  const render::ColourTarget colour{.view = sun_->view, .clear = wgpu::Color{1, 1, 1, 1}};
  const wgpu::RenderPassEncoder pass = render::begin_pass(encoder, label::kSunPicture, colour, sun_->depth_view);
  pass.SetPipeline(fixed_pipeline(kCastPipeline));
  for (const auto& caster : walk.casters) {
    if (caster.count == 0) continue;
    pass.SetBindGroup(0, frames_.bind_group, 1, &caster.frame_offset);
    pass.SetBindGroup(1, draws_.bind_group, 1, &caster.draw_offset);
    set_vertices(pass, caster.buffer, caster.first, caster.count);
    pass.Draw(caster.count, 1, 0, 0);
  }
  pass.End();
  last_passes_.emplace_back(label::kSunPicture);
}

// The world's draws in the page's order, on the fog colour, multisampled when the frame asks.
void FrameRenderer::record_world_pass(const wgpu::CommandEncoder& encoder, const Walk& walk,
                                      const wgpu::BindGroup& sun_group,
                                      const std::vector<wgpu::RenderPipeline>& pipelines) {
  const Targets& t = *targets_;
  const wgpu::Color fog{walk.view.fog_colour[0], walk.view.fog_colour[1], walk.view.fog_colour[2], 1.0};
  const render::ColourTarget colour =
      t.samples >= 2 ? render::ColourTarget{.view = t.multisampled_view, .clear = fog, .resolve = t.picture_view}
                     : render::ColourTarget{.view = t.picture_view, .clear = fog};
  const wgpu::RenderPassEncoder pass = render::begin_pass(encoder, label::kWorld, colour, t.depth_view);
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
    set_vertices(pass, draw.buffer, draw.first, draw.count);
    if (world_program(draw.kind).per_vertex_quads)
      pass.Draw(4, draw.count, 0, 0);
    else
      pass.Draw(draw.count, 1, 0, 0);
    if (draw.picture) pass.SetBindGroup(2, default_picture_);
  }
  pass.End();
  last_passes_.emplace_back(label::kWorld);
}

void FrameRenderer::record_full_pass(const wgpu::CommandEncoder& encoder, const char* label,
                                     const wgpu::TextureView& target, bool keep, const wgpu::RenderPipeline& pipeline,
                                     std::uint32_t offset, const wgpu::BindGroup& source) {
  const std::optional<wgpu::Color> clear = keep ? std::nullopt : std::optional(wgpu::Color{0, 0, 0, 1});
  const wgpu::RenderPassEncoder pass = render::begin_pass(encoder, label, {.view = target, .clear = clear});
  pass.SetPipeline(pipeline);
  pass.SetBindGroup(0, passes_.bind_group, 1, &offset);
  pass.SetBindGroup(1, source);
  pass.Draw(4, 1, 0, 0);
  pass.End();
  last_passes_.emplace_back(label);
}

// The plan's passes over the picture and the glow pair, each copying the picture first when it
// reads what it writes.
void FrameRenderer::record_bloom_and_grade(const wgpu::CommandEncoder& encoder, const PassPlan& plan) {
  const Targets& t = *targets_;
  for (const auto& op : plan.ops) {
    if (op.copy_first) {
      wgpu::TexelCopyTextureInfo from;
      from.texture = t.picture;
      wgpu::TexelCopyTextureInfo to;
      to.texture = t.copy;
      const wgpu::Extent3D size{t.scaled_width, t.scaled_height, 1};
      encoder.CopyTextureToTexture(&from, &to, &size);
    }
    // Numbered as PassTexture: the picture, the copy (a source) or the brought-down picture (a
    // target), then the glow pair.
    const wgpu::TextureView& target = op.target == 0   ? t.picture_view
                                      : op.target == 1 ? t.brought_down_view
                                                       : glow_->view[op.target - 2];
    const wgpu::BindGroup& source = op.source == 0   ? t.picture_source
                                    : op.source == 1 ? t.copy_source
                                                     : glow_->source[op.source - 2];
    record_full_pass(encoder, label::kBloomAndGrade, target, op.keep, bloom_pipeline(op.program),
                     op.offset, source);
  }
}

// What is written on the screen, over the picture.
void FrameRenderer::record_ui_pass(const wgpu::CommandEncoder& encoder, const Walk& walk,
                                   const wgpu::BindGroup& sun_group) {
  const wgpu::RenderPassEncoder pass = render::begin_pass(encoder, label::kUi, {.view = targets_->picture_view});
  pass.SetPipeline(fixed_pipeline(kUiPipeline));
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
  last_passes_.emplace_back(label::kUi);
}

// A picture drawn larger than the canvas, brought down to the canvas size.
void FrameRenderer::record_bring_down(const wgpu::CommandEncoder& encoder, std::uint32_t offset) {
  record_full_pass(encoder, label::kBroughtDown, targets_->brought_down_view, false,
                   bloom_pipeline(BloomProgram::down), offset, targets_->picture_source);
}

}  // namespace player
