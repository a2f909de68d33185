// The world pass's pipelines, made from the program table the first time a key is drawn and
// cached by it. A renderer asked to begins every program's ahead, on the GPU layer's own
// threads, at the samples its first frame most likely has: the page makes that frame meanwhile.
#include "player/frame_renderer.h"
#include "render/gpu_objects.h"

namespace player {

WorldPipelineKey world_pipeline_key(ProgramKind kind, bool through, std::uint32_t samples) {
  return {kind, static_cast<std::uint8_t>(world_program(kind).solid && through ? 1 : 0), samples};
}

template <typename Make>
auto FrameRenderer::with_world_parts(const WorldPipelineKey& key, const Make& make) const {
  const WorldProgram& program = world_program(key.kind);
  const bool see_through = program.solid && key.through != 0;
  render::VertexLayouts vertices;
  if (program.per_vertex_quads) vertices.mesh.stepMode = wgpu::VertexStepMode::Instance;
  return make(render::PipelineParts{
      .label = program.vertex_entry,
      .module = frame_module_,
      .layout = frame_pipeline_layout_,
      .vertex_entry = program.vertex_entry,
      .fragment_entry = program.fragment_entry,
      .buffer = &vertices.mesh,
      .blend = program.blended ? &render::kPremultipliedBlend : nullptr,
      .topology = program.topology,
      .cull = program.cull,
      .depth = wgpu::TextureFormat::Depth32Float,
      .depth_write = program.solid && !see_through,
      .depth_compare = see_through || program.behind_everything ? wgpu::CompareFunction::Always
                                                                : wgpu::CompareFunction::LessEqual,
      .samples = key.samples});
}

void FrameRenderer::begin_world_pipelines(std::uint32_t samples) {
  for (std::size_t kind = 0; kind < kWorldPrograms.size(); ++kind) {
    const WorldPipelineKey key = world_pipeline_key(static_cast<ProgramKind>(kind), false, samples);
    making_pipelines_.emplace(key, with_world_parts(key, [&](const render::PipelineParts& parts) {
                                return render::make_pipeline_ahead(gpu_.device, parts);
                              }));
  }
}

Result<wgpu::RenderPipeline> FrameRenderer::world_pipeline(const WorldPipelineKey& key) {
  if (const auto found = world_pipelines_.find(key); found != world_pipelines_.end())
    return found->second;
  if (static_cast<std::size_t>(key.kind) >= kWorldPrograms.size())
    return fail("no world program {}", static_cast<int>(key.kind));
  if (const auto making = making_pipelines_.find(key); making != making_pipelines_.end()) {
    const std::shared_ptr<render::PipelineMaking> made = making->second;
    making_pipelines_.erase(making);
    // One that failed ahead is made again here, where its error comes out as any other's.
    if (gpu_.wait(made->future) && made->pipeline) {
      world_pipelines_.emplace(key, made->pipeline);
      return made->pipeline;
    }
  }
  const wgpu::RenderPipeline pipeline = with_world_parts(
      key, [&](const render::PipelineParts& parts) { return render::make_pipeline(gpu_.device, parts); });
  world_pipelines_.emplace(key, pipeline);
  return pipeline;
}

}  // namespace player
