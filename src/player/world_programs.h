// Inside the renderer: the programs of the world pass, and the key their pipelines are cached by.
#pragma once

#include <webgpu/webgpu_cpp.h>

#include <array>
#include <compare>
#include <cstdint>

namespace player {

// The programs of the world pass, numbered as their pipelines are cached.
enum class ProgramKind : std::uint8_t { still = 0, still_shaded, lit, moved, dome, fx, dots };

// How one world program draws.
struct WorldProgram {
  const char* vertex_entry;
  const char* fragment_entry;
  // Meshes that hide what is behind them: they write depth, and may be drawn see-through
  // ("through"), which tests and writes no depth.
  bool solid;
  // Drawn over what is there with premultiplied alpha, testing depth but writing none.
  bool blended;
  // Drawn whatever the depth (the sky's dome, behind everything else).
  bool behind_everything;
  // One instance a vertex, each drawn as a strip of four (the dots of an effect).
  bool per_vertex_quads;
  wgpu::PrimitiveTopology topology;
  wgpu::CullMode cull;
};

inline constexpr std::array<WorldProgram, 7> kWorldPrograms = {{
    // still, still_shaded, lit, moved: solid meshes, back faces culled
    {"vs_still", "fs", true, false, false, false, wgpu::PrimitiveTopology::TriangleList, wgpu::CullMode::Back},
    {"vs_still", "fs_shade", true, false, false, false, wgpu::PrimitiveTopology::TriangleList, wgpu::CullMode::Back},
    {"vs_lit", "fs", true, false, false, false, wgpu::PrimitiveTopology::TriangleList, wgpu::CullMode::Back},
    {"vs_moved", "fs", true, false, false, false, wgpu::PrimitiveTopology::TriangleList, wgpu::CullMode::Back},
    // dome: seen from inside
    {"vs_dome", "fs_dome", false, false, true, false, wgpu::PrimitiveTopology::TriangleList, wgpu::CullMode::None},
    // fx and dots: effects blended over the world
    {"vs_fx", "fs_fx", false, true, false, false, wgpu::PrimitiveTopology::TriangleList, wgpu::CullMode::Back},
    {"vs_dot", "fs_dot", false, true, false, true, wgpu::PrimitiveTopology::TriangleStrip, wgpu::CullMode::None},
}};

inline const WorldProgram& world_program(ProgramKind kind) { return kWorldPrograms[static_cast<std::size_t>(kind)]; }

struct WorldPipelineKey {
  ProgramKind kind = ProgramKind::still;
  std::uint8_t through = 0;  // only for solid programs
  std::uint32_t samples = 1;
  friend auto operator<=>(const WorldPipelineKey&, const WorldPipelineKey&) = default;
};
WorldPipelineKey world_pipeline_key(ProgramKind kind, bool through, std::uint32_t samples);

}  // namespace player
