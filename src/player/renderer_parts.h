// Inside the renderer: what it holds of the page's meshes, its growing buffers, and
// where a draw finds its vertices. Only the renderer's own files and tests include this.
#pragma once

#include <webgpu/webgpu_cpp.h>

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/result.h"
#include "player/uniforms.h"

namespace player {

// A mesh the page sent, by its name: its own buffer (still) or its bytes (dynamic).
struct UploadedMesh {
  Bytes bytes;
  wgpu::Buffer buffer;
  std::uint32_t count = 0;
  std::uint64_t generation = 0;
  std::uint64_t indices_at = 0;  // where its buffer's indices start after its vertices; 0: none
};

// A uniform buffer with its size and dynamic-offset bind group.
struct UniformSlot {
  wgpu::Buffer buffer;
  std::uint64_t size = 0;
  wgpu::BindGroup bind_group;
};

struct VertexSlot {
  wgpu::Buffer buffer;
  std::uint64_t size = 0;
};

// Where a draw finds its vertices: a buffer of its own, or none for "vertices sent again".
struct MeshSlice {
  wgpu::Buffer buffer;
  std::uint32_t first = 0;
  std::uint32_t count = 0;
  std::uint64_t indices_at = 0;
};

// (mesh name, generation) -> first vertex of its bytes in the frame's resend bytes.
using ResendMap = std::map<std::pair<std::string, std::uint64_t>, std::uint32_t>;

// For each of a still mesh's vertices, the first of the vertices just before it that is the same,
// so a driver that shades each vertex an index names once shades a quad's shared corners once; none
// where fewer than a quarter are shared.
std::vector<std::uint32_t> shared_vertex_indices(std::span<const std::uint8_t> vertices);

// The vertices of the named mesh for one draw: a still mesh's own buffer, or a dynamic mesh's
// bytes appended to `resend_bytes` once a frame. Fails with "no mesh {}" when the page never
// sent it or let it go.
Result<MeshSlice> mesh_for_draw(ResendMap& resend, const std::string& name,
                                const std::unordered_map<std::string, UploadedMesh>& meshes,
                                Bytes& resend_bytes);

}  // namespace player
