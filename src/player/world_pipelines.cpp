// The world pass's pipelines, made from the program table the first time a key is drawn and
// cached by it.
#include "player/frame_renderer.h"
#include "render/gpu_objects.h"

namespace player {

WorldPipelineKey world_pipeline_key(ProgramKind kind, bool through, std::uint32_t samples) {
  return {kind, static_cast<std::uint8_t>(world_program(kind).solid && through ? 1 : 0), samples};
}

Result<wgpu::RenderPipeline> FrameRenderer::world_pipeline(const WorldPipelineKey& key) {
  if (const auto found = world_pipelines_.find(key); found != world_pipelines_.end())
    return found->second;
  if (static_cast<std::size_t>(key.kind) >= kWorldPrograms.size())
    return fail("no world program {}", static_cast<int>(key.kind));
  const WorldProgram& program = world_program(key.kind);
  const bool see_through = program.solid && key.through != 0;
  render::VertexLayouts vertices;
  if (program.per_vertex_quads) vertices.mesh.stepMode = wgpu::VertexStepMode::Instance;
  const wgpu::RenderPipeline pipeline = render::make_pipeline(
      gpu_.device,
      {.label = program.vertex_entry,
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
  world_pipelines_.emplace(key, pipeline);
  return pipeline;
}

}  // namespace player
