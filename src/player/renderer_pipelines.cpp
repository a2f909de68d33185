// The renderer's pipelines: the world pass's, one for each program in the program table and
// way of drawing; and the fixed ones (the sun's casters, what's written on the screen, the bloom
// passes). (The present's are the presenter's, presenter.cpp.) Each is made the first time it is
// drawn with and kept. A renderer asked to begins those a first frame most likely needs ahead,
// on the GPU layer's own threads, while the page makes that frame.
#include "player/frame_renderer.h"
#include "render/gpu_objects.h"

namespace player {

// `through` counts only for a solid program: for the others both values give the same key, so that
// one pipeline isn't made and kept twice.
WorldPipelineKey world_pipeline_key(ProgramKind kind, bool through, std::uint32_t samples) {
  return {kind, static_cast<std::uint8_t>(world_program(kind).solid && through ? 1 : 0), samples};
}

// Describes a world pipeline and hands the description to `make`, so one begun ahead and one made
// at a draw can't differ. The parts point at `vertices`, a local, so `make` has to be done with
// them when it returns.
template <typename Make>
auto FrameRenderer::with_world_parts(const WorldPipelineKey& key, const Make& make) const {
  // A solid program writes depth and tests LessEqual. Seen through, it writes none and passes the
  // test everywhere, so it shows over what is nearer and hides nothing drawn later. A program that
  // isn't solid never writes depth, but is still tested unless it belongs behind everything.
  const WorldProgram& program = world_program(key.kind);
  const bool see_through = program.solid && key.through != 0;
  render::VertexLayouts vertices;
  // Stepped by instance, a vertex record stays the same for all the corners of one instance, so
  // each record can be spread into a quad.
  if (program.per_vertex_quads) vertices.mesh.stepMode = wgpu::VertexStepMode::Instance;
  return make(render::PipelineParts{
      .label = program.vertex_entry,
      .module = frame_module_,
      .layout = frame_pipeline_layout_,
      .vertex_entry = program.vertex_entry,
      .fragment_entry = program.fragment_entry,
      .buffer = &vertices.mesh,
      .format = frame_format_,
      .blend = program.blended ? &render::kPremultipliedBlend : nullptr,
      .topology = program.topology,
      .cull = program.cull,
      .depth = wgpu::TextureFormat::Depth32Float,
      .depth_write = program.solid && !see_through,
      .depth_compare = see_through || program.behind_everything ? wgpu::CompareFunction::Always
                                                                : wgpu::CompareFunction::LessEqual,
      .samples = key.samples});
}

// A number that is neither the casters' nor the screen's is taken as a bloom pass without a check,
// so `which` must lie in the fixed range.
template <typename Make>
auto FrameRenderer::with_fixed_parts(int which, const Make& make) const {
  const render::VertexLayouts vertices;
  // The casters' pass names a depth format and no colour format, and its layout has only the frame
  // and draw groups.
  if (which == kCastPipeline)
    return make({.label = "vs_cast",
                 .module = frame_module_,
                 .layout = sun_pipeline_layout_,
                 .vertex_entry = "vs_cast",
                 .fragment_entry = "fs_cast",
                 .buffer = &vertices.mesh,
                 .depth = wgpu::TextureFormat::Depth16Unorm});
  if (which == kUiPipeline)
    return make({.label = "vs_ui",
                 .module = frame_module_,
                 .layout = frame_pipeline_layout_,
                 .vertex_entry = "vs_ui",
                 .fragment_entry = "fs_ui",
                 .buffer = &vertices.quad,
                 .format = frame_format_,
                 .blend = &render::kPremultipliedBlend});
  // The order must follow BloomProgram: the same number picks the entry here and is compared with
  // `add` for the blend below.
  static constexpr const char* kBloomEntries[5] = {"fs_bright", "fs_blur", "fs_add", "fs_down", "fs_grade"};
  const int bloom = which - kFirstBloomPipeline;
  return make({.label = kBloomEntries[bloom],
               .module = bloom_module_,
               .layout = bloom_pipeline_layout_,
               .vertex_entry = "vs",
               .fragment_entry = kBloomEntries[bloom],
               .format = frame_format_,
               .blend = bloom == static_cast<int>(BloomProgram::add) ? &render::kAddBlend : nullptr,
               .topology = wgpu::PrimitiveTopology::TriangleStrip});
}

// Needs the modules, layouts and frame format already set, since the parts copy them. Only the
// keys with `through` false are begun; a see-through pipeline, or one at another sample count, has
// a key of its own and waits for its first draw.
void FrameRenderer::begin_pipelines(std::uint32_t samples) {
  const wgpu::Device& device = gpu_.device;
  const auto ahead = [&](const render::PipelineParts& parts) { return render::make_pipeline_ahead(device, parts); };
  for (std::size_t kind = 0; kind < kWorldPrograms.size(); ++kind) {
    const WorldPipelineKey key = world_pipeline_key(static_cast<ProgramKind>(kind), false, samples);
    world_pipelines_.begin(key, [&] { return with_world_parts(key, ahead); });
  }
  for (int which = 0; which < kFixedPipelines; ++which)
    fixed_pipelines_.begin(which, [&] { return with_fixed_parts(which, ahead); });
}

// The kind is checked before the table is read with it, so a bad one comes back as an error text.
Result<wgpu::RenderPipeline> FrameRenderer::world_pipeline(const WorldPipelineKey& key) {
  if (static_cast<std::size_t>(key.kind) >= kWorldPrograms.size())
    return fail("no world program {}", static_cast<int>(key.kind));
  return world_pipelines_.get(gpu_, key, [&] {
    return with_world_parts(key, [&](const render::PipelineParts& parts) {
      return render::make_pipeline(gpu_.device, parts);
    });
  });
}

// Unlike the world's, this returns no Result, so a number out of range isn't reported.
wgpu::RenderPipeline FrameRenderer::fixed_pipeline(int which) {
  return fixed_pipelines_.get(gpu_, which, [&] {
    return with_fixed_parts(which, [&](const render::PipelineParts& parts) {
      return render::make_pipeline(gpu_.device, parts);
    });
  });
}

}  // namespace player
