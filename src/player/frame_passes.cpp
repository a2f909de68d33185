// The passes of a frame, in their order: the sun's picture, the world, bloom and grade, what's
// written on the screen, and the bring-down; recorded into one encoder and submitted, or into
// several submissions when the frame has more draws than one takes.
#include <algorithm>
#include <optional>

#include "common/invariant.h"
#include "player/frame_renderer.h"
#include "player/frame_walk.h"
#include "render/gpu_objects.h"
#include "player/labels.h"

namespace player {

// Records a frame's passes and submits them. record_passes runs them in order around one Part,
// which carries the encoder, the uniform blocks its draws bind and the draws it may still take.
// record_in_parts spends that allowance and, when it runs out with draws remaining, submits the
// part and takes the same pass up again in a new one. The parts share the frame and draw buffers,
// so make_room_for_parts has to size them for the same walk before recording starts. A
// draws_per_submission option of 0 means the built-in number.
std::uint32_t FrameRenderer::draws_per_submission() const {
  return options_.draws_per_submission != 0 ? options_.draws_per_submission : kDrawsPerSubmission;
}

// Sized for the largest part, not the whole frame: with 2500 draws, 1000 to a submission and 3
// frame blocks, there is room for 1000 draw blocks and 3 frame blocks. Growing happens here
// because recording has no way to report a failure, and because a buffer replaced halfway would
// leave recorded commands bound to the old one.
Result<void> FrameRenderer::make_room_for_parts(const Walk& walk) {
  const std::uint64_t draws = walk.casters.size() + walk.world.size() + walk.ui.size();
  // At least 1, so that a frame without draws still asks for a block's room.
  const std::uint64_t part_draws = std::clamp<std::uint64_t>(draws, 1, draws_per_submission());
  // A part binds a frame block for each of its draws at most, and the first for what's written.
  const std::uint64_t frame_blocks = std::max<std::uint64_t>(walk.frame_blocks.size() / frame_stride_, 1);
  TRY(make_uniform_room(frames_, std::min(frame_blocks, part_draws + 1) * frame_stride_, frame_layout_,
                        kFrameBlock, label::kFrames));
  return make_uniform_room(draws_, part_draws * draw_stride_, draw_layout_, kDrawBlock, label::kDraws);
}

// Starts with the full allowance of draws. The offsets its blocks hand out hold for this part
// only.
FrameRenderer::Part FrameRenderer::begin_part(const Walk& walk) const {
  wgpu::CommandEncoderDescriptor descriptor;
  descriptor.label = label::kFrame;
  return Part{gpu_.device.CreateCommandEncoder(&descriptor),
              PartBlocks(walk.frame_blocks, frame_stride_, walk.draw_blocks, draw_stride_), draws_per_submission()};
}

void FrameRenderer::submit_part(Part& part) {
  // make_room_for_parts sized the buffers for any part of this frame.
  if (part.blocks.frames.size() > frames_.size || part.blocks.draws.size() > draws_.size)
    common::broken_invariant("a part of the frame has more uniform blocks than its buffers hold");
  // Queue writes land before the submission that follows them and after those before.
  if (!part.blocks.frames.empty())
    gpu_.queue.WriteBuffer(frames_.buffer, 0, part.blocks.frames.data(), part.blocks.frames.size());
  // The blocks are gathered while the draws are recorded, so they can only be written now, after
  // recording and before the submission that reads them.
  if (!part.blocks.draws.empty())
    gpu_.queue.WriteBuffer(draws_.buffer, 0, part.blocks.draws.data(), part.blocks.draws.size());
  // Finish ends the encoder, so nothing more can be recorded into this part; next_part puts a new
  // one in its place.
  const wgpu::CommandBuffer commands = part.encoder.Finish();
  gpu_.queue.Submit(1, &commands);
  ++last_submissions_;
}

void FrameRenderer::next_part(Part& part, const Walk& walk) {
  submit_part(part);
  part = begin_part(walk);
}

void FrameRenderer::record_passes(const Walk& walk, const PassPlan& plan, bool sun_pass,
                                  const std::vector<wgpu::RenderPipeline>& pipelines) {
  last_passes_.clear();
  last_submissions_ = 0;
  // One part runs through all the passes, so a small sun pass and the world can share a
  // submission.
  Part part = begin_part(walk);
  if (sun_pass) record_sun_pass(part, walk);
  // The world and screen pipelines are given a sun group either way, so the default one stands in
  // when no sun pass runs.
  const wgpu::BindGroup& sun_group = sun_pass ? sun_->bind_group : default_sun_;
  // Recorded even with no world draws, because this pass clears the picture to the fog colour.
  record_world_pass(part, walk, sun_group, pipelines);
  // These passes don't count against the part's draws and are never split. The encoder is read
  // from the part here, after the world pass, which may have replaced it.
  record_bloom_and_grade(part.encoder, plan);
  if (!walk.ui.empty()) record_ui_pass(part, walk, sun_group);
  if (plan.bring_down) record_bring_down(part.encoder, *plan.bring_down);
  submit_part(part);
}

// With 5 draws and 2 to a part, starting on a fresh part, this makes three passes of 2, 2 and 1
// draws. The last part is left open with 1 draw to spare for whatever pass comes next.
template <typename Draw, typename Begin, typename Record>
void FrameRenderer::record_in_parts(Part& part, const Walk& walk, const std::vector<Draw>& draws,
                                    const Begin& begin, const Record& record) {
  // Kept outside the loop, so a new part goes on at the draw where the last one stopped.
  std::size_t k = 0;
  bool first = true;
  // The body runs at least once, so begin's clear happens even with no draws, or when the part
  // arrives with no draws left.
  do {
    const wgpu::RenderPassEncoder pass = begin(part.encoder, first);
    // A new pass has no groups bound, so this starts empty and the first draw of each pass binds
    // its frame block.
    std::optional<std::uint32_t> bound_frame;
    for (; k < draws.size() && part.draws_left > 0; ++k) {
      const Draw& draw = draws[k];
      // An empty draw is skipped before it uses up the allowance or a block.
      if (draw.count == 0) continue;
      --part.draws_left;
      // Compared by the walk's offset, not the part's, so a run of draws sharing a frame block
      // binds it once.
      if (draw.frame_offset != bound_frame) {
        const std::uint32_t offset = part.blocks.frame(draw.frame_offset);
        pass.SetBindGroup(0, frames_.bind_group, 1, &offset);
        bound_frame = draw.frame_offset;
      }
      bind_draw_block(pass, part.blocks.draw(draw.draw_offset));
      record(pass, k);
    }
    pass.End();
    // A part used up exactly by the last draw isn't submitted here; the next pass to need room
    // does that, or the end of the frame.
    if (k < draws.size()) next_part(part, walk);
    first = false;
  } while (k < draws.size());
}

// A null `own` means the vertices were sent again this frame and lie in the shared resend buffer.
// The range is bound from `first`, so the draw that follows counts its vertices or instances from
// 0.
void FrameRenderer::set_vertices(const wgpu::RenderPassEncoder& pass, const wgpu::Buffer& own, std::uint32_t first,
                                 std::uint32_t count) const {
  const wgpu::Buffer& buffer = own ? own : resend_.buffer;
  pass.SetVertexBuffer(0, buffer, std::uint64_t{first} * stream::kVertexBytes,
                       std::uint64_t{count} * stream::kVertexBytes);
}

void FrameRenderer::draw_mesh(const wgpu::RenderPassEncoder& pass, const wgpu::Buffer& own, std::uint64_t indices_at,
                              std::uint32_t first, std::uint32_t count) const {
  // Indices lie after the vertices in a mesh's buffer, so an offset of 0 can stand for having
  // none.
  if (indices_at == 0) {
    set_vertices(pass, own, first, count);
    pass.Draw(count, 1, 0, 0);
    return;
  }
  // The vertices fill the bytes before indices_at and the indices follow in the same buffer. Here
  // `first` and `count` number indices, not vertices, and `own` must be a real buffer, as the
  // resend buffer isn't used.
  pass.SetVertexBuffer(0, own, 0, indices_at);
  pass.SetIndexBuffer(own, wgpu::IndexFormat::Uint32, indices_at);
  pass.DrawIndexed(count, 1, first, 0, 0);
}

// Without draw groups, one bind group serves every block through its dynamic offset. With them,
// each block has a group with its offset built in, made when first bound and kept for later parts
// and frames.
void FrameRenderer::bind_draw_block(const wgpu::RenderPassEncoder& pass, std::uint32_t offset) {
  if (!draw_groups_) {
    pass.SetBindGroup(1, draws_.bind_group, 1, &offset);
    return;
  }
  // Cached groups point into the buffer they were made for, so a grown buffer drops them all.
  // Holding a reference to the old buffer keeps its handle from being reused by a new one, which
  // would make this comparison miss the change.
  if (draw_block_groups_buffer_.Get() != draws_.buffer.Get()) {
    draw_block_groups_.clear();
    draw_block_groups_buffer_ = draws_.buffer;
  }
  // Offsets are whole strides: with a stride of 256, offset 512 is block 2.
  const std::size_t k = offset / draw_stride_;
  if (draw_block_groups_.size() <= k) draw_block_groups_.resize(k + 1);
  if (!draw_block_groups_[k]) {
    wgpu::BindGroupEntry entry;
    entry.binding = 0;
    entry.buffer = draws_.buffer;
    entry.offset = offset;
    entry.size = kDrawBlock;
    wgpu::BindGroupDescriptor descriptor;
    descriptor.label = label::kDraws;
    descriptor.layout = draw_layout_;
    descriptor.entryCount = 1;
    descriptor.entries = &entry;
    draw_block_groups_[k] = gpu_.device.CreateBindGroup(&descriptor);
  }
  pass.SetBindGroup(1, draw_block_groups_[k]);
}

// The casters seen from the sun, into its picture: nearness, white where nothing is.
void FrameRenderer::record_sun_pass(Part& part, const Walk& walk) {
  const auto begin = [&](const wgpu::CommandEncoder& encoder, bool first) {
    // Cleared only when the pass first begins; a clear in a later part would wipe the casters
    // already drawn.
    const std::optional<wgpu::Color> white = first ? std::optional(wgpu::Color{1, 1, 1, 1}) : std::nullopt;
    const wgpu::RenderPassEncoder pass =
        render::begin_pass(encoder, label::kSunPicture, {.view = sun_->view, .clear = white}, sun_->depth_view);
    pass.SetPipeline(fixed_pipeline(kCastPipeline));
    return pass;
  };
  record_in_parts(part, walk, walk.casters, begin, [&](const wgpu::RenderPassEncoder& pass, std::size_t k) {
    const CasterDraw& caster = walk.casters[k];
    draw_mesh(pass, caster.buffer, caster.indices_at, caster.first, caster.count);
  });
  last_passes_.emplace_back(label::kSunPicture);
}

// The world's draws in the page's order, on the fog colour, multisampled when the frame asks.
void FrameRenderer::record_world_pass(Part& part, const Walk& walk, const wgpu::BindGroup& sun_group,
                                      const std::vector<wgpu::RenderPipeline>& pipelines) {
  const Targets& t = *targets_;
  const wgpu::Color fog{walk.view.fog_colour[0], walk.view.fog_colour[1], walk.view.fog_colour[2], 1.0};
  // Shared by both lambdas below: begin forgets it, and each draw compares against it.
  std::optional<WorldPipelineKey> last_key;
  const auto begin = [&](const wgpu::CommandEncoder& encoder, bool first) {
    const std::optional<wgpu::Color> clear = first ? std::optional(fog) : std::nullopt;
    // With 2 samples or more, drawing goes to the multisampled texture and each part's pass
    // resolves into the picture; otherwise the picture is drawn to directly.
    const render::ColourTarget colour =
        t.samples >= 2 ? render::ColourTarget{.view = t.multisampled_view, .clear = clear, .resolve = t.picture_view}
                       : render::ColourTarget{.view = t.picture_view, .clear = clear};
    const wgpu::RenderPassEncoder pass = render::begin_pass(encoder, label::kWorld, colour, t.depth_view);
    pass.SetBindGroup(2, default_picture_);
    pass.SetBindGroup(3, sun_group);
    // A new pass has no pipeline set, so its first draw must set one even if its key matches the
    // last part's.
    last_key.reset();
    return pass;
  };
  record_in_parts(part, walk, walk.world, begin, [&](const wgpu::RenderPassEncoder& pass, std::size_t k) {
    const WorldDraw& draw = walk.world[k];
    const auto key = world_pipeline_key(draw.kind, draw.through, t.samples);
    // `pipelines` runs parallel to walk.world, one for each draw, so both must have the same
    // length and order. Draws with equal keys in a row keep the pipeline already set.
    if (key != last_key) pass.SetPipeline(pipelines[k]);
    last_key = key;
    if (draw.picture) pass.SetBindGroup(2, picture_group(*draw.picture));
    if (world_program(draw.kind).per_vertex_quads) {
      set_vertices(pass, draw.buffer, draw.first, draw.count);
      // Each vertex is an instance drawn with 4 corners, so a count of 10 makes 10 quads.
      pass.Draw(4, draw.count, 0, 0);
    } else {
      draw_mesh(pass, draw.buffer, draw.indices_at, draw.first, draw.count);
    }
    // Puts the default back, so that a following draw without a picture doesn't show this one's.
    if (draw.picture) pass.SetBindGroup(2, default_picture_);
  });
  last_passes_.emplace_back(label::kWorld);
}

// No vertex buffer is bound: the pipeline gets only the numbers of 4 corners. `offset` picks the
// pass's block in passes_, which has to be written before the frame is submitted. Without `keep`,
// the target starts as opaque black.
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
    // A texture can't be sampled while it is being drawn to, so the pass reads a copy instead. The
    // copy is recorded between passes, as the encoder doesn't allow it inside one.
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
void FrameRenderer::record_ui_pass(Part& part, const Walk& walk, const wgpu::BindGroup& sun_group) {
  // `first` is ignored because this pass never clears: it always draws over what the picture
  // holds.
  const auto begin = [&](const wgpu::CommandEncoder& encoder, bool) {
    const wgpu::RenderPassEncoder pass = render::begin_pass(encoder, label::kUi, {.view = targets_->picture_view});
    pass.SetPipeline(fixed_pipeline(kUiPipeline));
    pass.SetBindGroup(3, sun_group);
    // The whole buffer is bound once for the pass, so each draw passes its own first vertex to
    // Draw, unlike the meshes, whose range is bound from `first`.
    pass.SetVertexBuffer(0, ui_vertices_.buffer);
    return pass;
  };
  record_in_parts(part, walk, walk.ui, begin, [&](const wgpu::RenderPassEncoder& pass, std::size_t k) {
    const UiDraw& ui = walk.ui[k];
    pass.SetBindGroup(2, picture_group(ui.sheet));
    pass.Draw(ui.count, 1, ui.first, 0);
  });
  last_passes_.emplace_back(label::kUi);
}

// A picture drawn larger than the canvas, brought down to the canvas size.
void FrameRenderer::record_bring_down(const wgpu::CommandEncoder& encoder, std::uint32_t offset) {
  // Reads the picture and writes another texture, so no copy is needed first.
  record_full_pass(encoder, label::kBroughtDown, targets_->brought_down_view, false,
                   bloom_pipeline(BloomProgram::down), offset, targets_->picture_source);
}

}  // namespace player
