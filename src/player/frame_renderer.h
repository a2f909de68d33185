// Draws a page's frames on the GPU from its draw records, lays the picture into a window with
// the page overlay, and reads it back for a shot.
#pragma once

#include <webgpu/webgpu_cpp.h>

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/result.h"
#include "player/pass_plan.h"
#include "player/renderer_options.h"
#include "player/uniforms.h"
#include "render/gpu_context.h"
#include "render/read_back.h"
#include "stream/draw_record.h"

namespace player {

// The programs of the world pass, numbered as their pipelines are cached.
enum class ProgramKind : std::uint8_t { still = 0, still_shaded, lit, moved, dome, fx, dots };

struct WorldPipelineKey {
  std::uint8_t kind = 0;
  std::uint8_t through = 0;  // only for still, still shaded, lit and moved
  std::uint32_t samples = 1;
  friend auto operator<=>(const WorldPipelineKey&, const WorldPipelineKey&) = default;
};
WorldPipelineKey world_pipeline_key(ProgramKind kind, bool through, std::uint32_t samples);

// A mesh the page sent, kept by its name: its own buffer (still) or its bytes (dynamic).
struct KeptMesh {
  Bytes bytes;
  wgpu::Buffer buffer;
  std::uint32_t count = 0;
  std::uint64_t generation = 0;
};

struct KeptPicture {
  wgpu::BindGroup bind_group;
  wgpu::Texture texture;
  // What it was made with: a picture sent again with the same is written into the same texture.
  std::uint32_t width = 0, height = 0;
  bool repeat_across = false, repeat_down = false, nearest = false;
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

// What the present pass keeps of the page overlay.
struct OverlayState {
  std::string sheet;
  std::optional<stream::CanvasPlace> canvas;
  float page_width = 0, page_height = 0;
  std::uint32_t vertex_count = 0;
  std::uint32_t under_canvas = 0;
};

// Where a draw finds its vertices: a buffer of its own, or none for "vertices sent again".
struct MeshSlice {
  wgpu::Buffer buffer;
  std::uint32_t first = 0;
  std::uint32_t count = 0;
};

// (mesh name, generation) -> first vertex of its bytes in the frame's resend bytes.
using ResendMap = std::map<std::pair<std::string, std::uint64_t>, std::uint32_t>;

Result<MeshSlice> mesh_for_draw(ResendMap& resend, const std::string& name,
                                const std::unordered_map<std::string, KeptMesh>& meshes,
                                Bytes& resend_bytes);

struct Walk;

class FrameRenderer {
 public:
  // Makes every fixed GPU object; an error text when a program doesn't compile on this device.
  static Result<FrameRenderer> create(const render::GpuContext& gpu, RendererOptions options);

  // Replays one frame's records and submits its passes; never waits for the GPU.
  Result<void> draw_frame(std::span<const stream::DrawRecord> records);

  // Records the pass "shown" into the encoder: overlay under, canvas, overlay over.
  void present(const wgpu::CommandEncoder& encoder, const wgpu::TextureView& target,
               wgpu::TextureFormat format, std::uint32_t width, std::uint32_t height);

  // The last drawn frame at the canvas size; waits for the GPU.
  Result<render::FrameImage> read_frame();

  bool has_picture() const { return targets_.has_value(); }
  std::uint32_t picture_width() const;
  std::uint32_t picture_height() const;
  // The brought-down picture when there is one, else the picture.
  wgpu::TextureView output_view() const;

  const RendererOptions& options() const { return options_; }
  std::uint32_t frame_stride() const { return frame_stride_; }
  std::uint32_t draw_stride() const { return draw_stride_; }
  std::uint32_t pass_stride() const { return pass_stride_; }
  const std::unordered_map<std::string, KeptMesh>& meshes() const { return meshes_; }
  bool has_picture_named(const std::string& name) const { return pictures_.contains(name); }
  const std::optional<OverlayState>& overlay() const { return overlay_; }
  std::size_t world_pipelines() const { return world_pipelines_.size(); }
  std::uint32_t sun_side() const { return sun_ ? sun_->side : 0; }
  std::pair<std::uint32_t, std::uint32_t> glow_size() const;
  // The passes of the last submitted frame, by label, in order.
  const std::vector<std::string>& last_passes() const { return last_passes_; }

  // Kept meshes and pictures (also used by the walk).
  Result<void> upload_mesh(const std::string& name, const Bytes& vertices, bool dynamic);
  Result<void> upload_picture(const stream::Picture& picture);
  void forget_mesh(const std::string& name) { meshes_.erase(name); }
  void forget_picture(const std::string& name) { pictures_.erase(name); }

 private:
  FrameRenderer() = default;

  struct Targets {
    std::uint32_t scaled_width = 0, scaled_height = 0;
    std::uint32_t width = 0, height = 0;  // the drawing size
    std::uint32_t samples = 1;
    wgpu::Texture picture, multisampled, depth, copy, brought_down;
    wgpu::TextureView picture_view, multisampled_view, depth_view, brought_down_view;
    wgpu::BindGroup picture_source, copy_source;
  };
  struct Glow {
    std::uint32_t width = 0, height = 0;
    wgpu::Texture texture[2];
    wgpu::TextureView view[2];
    wgpu::BindGroup source[2];
  };
  struct Sun {
    std::uint32_t side = 0;
    wgpu::Texture texture, depth;
    wgpu::TextureView view, depth_view;
    wgpu::BindGroup bind_group;
  };
  struct PresentPipelines {
    wgpu::RenderPipeline shown, over;
  };

  Result<void> make_targets(std::uint32_t width, std::uint32_t height, std::uint32_t samples);
  Result<void> make_glow(std::uint32_t width, std::uint32_t height);
  Result<void> make_sun(std::uint32_t side);
  Result<wgpu::RenderPipeline> world_pipeline(const WorldPipelineKey& key);
  wgpu::BindGroup source_group(const wgpu::TextureView& view, const char* label) const;
  wgpu::BindGroup picture_group(const std::string& name) const;
  Result<void> write_uniforms(UniformSlot& slot, const Bytes& bytes,
                              const wgpu::BindGroupLayout& layout, std::uint32_t block,
                              const char* label);
  Result<void> write_vertices(VertexSlot& slot, const Bytes& bytes, const char* label);
  void draw_overlay_quads(const wgpu::RenderPassEncoder& pass, std::uint32_t first,
                          std::uint32_t end, float width, float height);
  Result<void> check_side(std::uint64_t width, std::uint64_t height, const std::string& what) const;
  Result<void> draw_frame_walk(std::span<const stream::DrawRecord> records);
  void record_passes(const Walk& walk, const PassPlan& plan, bool sun_pass,
                     const std::vector<wgpu::RenderPipeline>& pipelines);

  render::GpuContext gpu_;
  RendererOptions options_;
  std::uint32_t frame_stride_ = 0, draw_stride_ = 0, pass_stride_ = 0;

  wgpu::ShaderModule frame_module_, bloom_module_;
  wgpu::BindGroupLayout frame_layout_, draw_layout_, picture_layout_, sun_layout_, pass_layout_,
      source_layout_, view_layout_;
  wgpu::PipelineLayout frame_pipeline_layout_, sun_pipeline_layout_, bloom_pipeline_layout_;
  wgpu::RenderPipeline cast_pipeline_, ui_pipeline_;
  wgpu::RenderPipeline bloom_pipelines_[5];
  std::map<WorldPipelineKey, wgpu::RenderPipeline> world_pipelines_;
  std::map<wgpu::TextureFormat, PresentPipelines> present_pipelines_;
  wgpu::ShaderModule present_module_;
  wgpu::TextureFormat current_present_format_ = wgpu::TextureFormat::Undefined;

  wgpu::Sampler linear_, nearest_;
  UniformSlot frames_, draws_, passes_;
  wgpu::Buffer view_buffer_;
  wgpu::BindGroup view_group_;
  VertexSlot resend_, ui_vertices_, overlay_vertices_;
  wgpu::BindGroup default_picture_, default_sun_;

  std::unordered_map<std::string, KeptMesh> meshes_;
  std::unordered_map<std::string, KeptPicture> pictures_;

  std::uint32_t canvas_width_ = 0, canvas_height_ = 0;
  bool antialias_ = false;
  std::optional<Targets> targets_;
  std::optional<Glow> glow_;
  std::optional<Sun> sun_;
  std::optional<OverlayState> overlay_;
  std::vector<std::string> last_passes_;
};

}  // namespace player
