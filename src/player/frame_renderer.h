// Draws a page's frames on the GPU from its draw records, lays the picture into a window with
// the page overlay, and reads it back for a shot.
#pragma once

#include <webgpu/webgpu_cpp.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/result.h"
#include "player/overlay_quads.h"
#include "player/pass_plan.h"
#include "player/picture_store.h"
#include "player/present_box.h"
#include "player/present_way.h"
#include "player/presenter.h"
#include "player/renderer_options.h"
#include "player/renderer_parts.h"
#include "player/uniforms.h"
#include "player/world_programs.h"
#include "render/gpu_context.h"
#include "render/gpu_objects.h"
#include "render/pipeline_table.h"
#include "render/read_back.h"
#include "stream/draw_record.h"

namespace player {

struct Walk;

class FrameRenderer {
 public:
  // Makes every fixed GPU object. Fails with a program's compile error, or "the frame renderer
  // couldn't be made: {}" with the GPU layer's text.
  static Result<FrameRenderer> create(const render::GpuContext& gpu, RendererOptions options);

  // Replays one frame's records and submits its passes; never waits for the GPU. Fails with the
  // first record that can't be drawn ("a draw before the frame began", "no mesh {} (never sent,
  // or let go)", a size larger than the GPU allows), or "the GPU refused the frame: {}".
  Result<void> draw_frame(std::span<const stream::DrawRecord> records);

  // Records into the encoder what lays the page into the window's picture `target`: the frame,
  // the canvas's box and the overlay handed to the presenter, which brings them there in the way
  // present_way chooses (the pass "shown": overlay under, canvas, overlay over; a copy; a scale on
  // the processor; the overlay's kept pictures).
  void present(const wgpu::CommandEncoder& encoder, const wgpu::Texture& target, wgpu::TextureFormat format,
               std::uint32_t width, std::uint32_t height);

  // Lays the page into a window's picture in the processor's memory, where the frame is a carried
  // canvas with nothing of the overlay over it, or with the layer of the overlay's quads kept over
  // it (Presenter::present_on_processor); false where the GPU must present it.
  bool present_on_processor(const ProcessorWindow& window);

  // Whether presenting now would show the window exactly what the last present did: the kept
  // picture of the page (a software driver's) with nothing in it to draw again. A window that
  // still shows that present can then skip acquiring, drawing and presenting a frame; one that
  // was exposed, resized or configured again can't.
  bool shows_as_last_present(wgpu::TextureFormat format, std::uint32_t width, std::uint32_t height) const;

  // The last drawn frame at the canvas size; waits for the GPU. Fails with "nothing drawn yet",
  // or as render::read_texture does.
  Result<render::FrameImage> read_frame();

  // The last drawn frame as a texture, for a screen that shows it among its own quads: the
  // brought-down picture when there is one, else the picture.
  wgpu::TextureView output_view();

  // What the renderer holds, for tests: whether a frame was drawn, the page's meshes and
  // pictures, the overlay, and the sizes of the sun's picture and the glow.
  bool has_picture() const { return targets_.has_value(); }
  // The size of the picture output_view shows; none before a frame was drawn.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> picture_size() const {
    if (!targets_) return std::nullopt;
    return std::pair{targets_->width, targets_->height};
  }
  const std::unordered_map<std::string, UploadedMesh>& meshes() const { return meshes_; }
  bool has_picture_named(const std::string& name) const { return pictures_.holds(name); }
  std::size_t pictures_kept() const { return pictures_.count(); }
  const std::optional<OverlayState>& overlay() const { return overlay_; }
  std::uint32_t sun_side() const { return sun_ ? sun_->side : 0; }
  std::pair<std::uint32_t, std::uint32_t> glow_size() const;
  // The passes of the last submitted frame, by label, in order (a pass taken up again in a later
  // submission is named once), and how many submissions it took.
  const std::vector<std::string>& last_passes() const { return last_passes_; }
  std::size_t last_submissions() const { return last_submissions_; }
  // The way the last present took, and its overlay's side.
  const PresentWay& last_way() const { return presenter_.last_way(); }
  PresentedOverlay last_present() const { return presented_overlay(presenter_.last_way()); }
  // Whether the overlay's layer over the canvas was last drawn on the processor (not by the GPU).
  bool layer_drawn_on_processor() const { return presenter_.layer_drawn_on_processor(); }
  // Whether the last frame was a carried canvas kept as the frame's picture (no pass drawn), and
  // whether the last present copied it into the window (as it is, or scaled on the processor).
  bool last_frame_carried() const { return frame_.carried; }
  bool last_present_copied() const {
    return presenter_.last_way().way == Way::copy || presenter_.last_way().way == Way::scale;
  }
  // Whether the host's pictures are kept blue first (the window's byte order, where the carried
  // canvas is copied into it): a take's canvas is best filled so, to go to its texture as it is.
  bool keeps_host_pictures_blue_first() const {
    return presenter_.host_picture_format() == wgpu::TextureFormat::BGRA8Unorm;
  }

  // The page's meshes and pictures, made into GPU objects as their records come. A mesh larger
  // than a GPU buffer, or a picture wider or taller than a GPU texture, is refused with a text
  // naming it and the limit. A still mesh's buffer, once let go of (the mesh sent again, or
  // forgotten), serves a later still mesh that fits from the next frame on, so a page that
  // rebuilds its meshes as it goes stops making GPU buffers once it holds enough.
  // A picture that would take the page past the pictures it may keep (RendererOptions) is not
  // kept, and its draws show the white picture; the frame goes on, and the first refusal is told
  // as a page error (take_page_errors).
  Result<void> upload_mesh(const std::string& name, std::span<const std::uint8_t> vertices, bool dynamic);
  Result<void> upload_picture(const stream::Picture& picture);
  void forget_mesh(const std::string& name);
  void forget_picture(const std::string& name) { pictures_.forget(name); }

  // What the page asked of the renderer that it refused since the last call, for the window to
  // say as page errors.
  std::vector<std::string> take_page_errors() { return std::exchange(page_errors_, {}); }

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
  // The pipelines besides the world's, by number: the sun's casters, what's written on the
  // screen, then the bloom program's passes in BloomProgram's order.
  static constexpr int kCastPipeline = 0, kUiPipeline = 1, kFirstBloomPipeline = 2, kFixedPipelines = 7;

  Result<void> make_targets(std::uint32_t width, std::uint32_t height, std::uint32_t samples);
  Result<void> make_glow(std::uint32_t width, std::uint32_t height);
  Result<void> make_sun(std::uint32_t side);
  Result<wgpu::RenderPipeline> world_pipeline(const WorldPipelineKey& key);
  wgpu::RenderPipeline fixed_pipeline(int which);
  wgpu::RenderPipeline bloom_pipeline(BloomProgram program) {
    return fixed_pipeline(kFirstBloomPipeline + static_cast<int>(program));
  }
  // Begins making the pipelines a first frame needs ahead: the world's at that many samples, and
  // the fixed ones.
  void begin_pipelines(std::uint32_t samples);
  // Each calls `make` with the parts of that pipeline (renderer_pipelines.cpp).
  template <typename Make>
  auto with_world_parts(const WorldPipelineKey& key, const Make& make) const;
  template <typename Make>
  auto with_fixed_parts(int which, const Make& make) const;
  wgpu::BindGroup source_group(const wgpu::TextureView& view, const char* label) const;
  wgpu::BindGroup picture_group(const std::string& name);
  Result<void> write_uniforms(UniformSlot& slot, const Bytes& bytes,
                              const wgpu::BindGroupLayout& layout, std::uint32_t block,
                              const char* label);
  // Grows the slot to hold `bytes` (remaking its bind group), or fails as write_uniforms does.
  Result<void> make_uniform_room(UniformSlot& slot, std::uint64_t bytes, const wgpu::BindGroupLayout& layout,
                                 std::uint32_t block, const char* label);
  Result<void> write_vertices(VertexSlot& slot, std::span<const std::uint8_t> bytes, const char* label);
  // Where the vertices sent again, or those written on the screen, are more than one GPU buffer
  // holds: the draws past what it holds are left out, and the first time, what was left out is
  // said on standard error.
  void leave_out_what_no_buffer_holds(Walk& walk);
  // The frame as it is handed to the presenter (its pixels only where it is a carried canvas), and
  // the overlay with what its quads are drawn with.
  HandedFrame handed_frame() const;
  HandedOverlay handed_overlay();

  // The carried canvas's picture's name.
  static const std::string& carried_name();
  // The carried canvas's picture when the frame is one that only lays it over the whole frame,
  // pixel for pixel (tap.js's carry), and the present copies such canvases: then that picture is
  // the frame's.
  const UploadedPicture* carried_canvas(const Walk& walk) const;
  // The frame made the passes' picture, the targets' (brought down where drawn finer).
  void frame_from_targets();
  Result<void> check_side(std::uint64_t width, std::uint64_t height, const std::string& what) const;
  // A still mesh's buffer of at least `bytes`: a spare one when one fits, else a new one.
  wgpu::Buffer mesh_buffer(const std::string& name, std::uint64_t bytes);
  void let_go_of_mesh_buffer(wgpu::Buffer buffer);
  // At a frame's start: the buffers let go of before it join the spares (a bounded store).
  void spare_released_meshes();
  Result<void> draw_frame_walk(std::span<const stream::DrawRecord> records);

  // The submission being recorded: its encoder, the blocks its draws bind, and how many more
  // draws it takes (frame_passes.cpp).
  struct Part {
    wgpu::CommandEncoder encoder;
    PartBlocks blocks;
    std::uint32_t draws_left = 0;
  };
  std::uint32_t draws_per_submission() const;
  // Grows the frame and draw buffers to hold the blocks of any part of this frame.
  Result<void> make_room_for_parts(const Walk& walk);
  Part begin_part(const Walk& walk) const;
  // Writes the part's blocks and submits it.
  void submit_part(Part& part);
  // Submits the part and begins the next, where the frame's passes go on.
  void next_part(Part& part, const Walk& walk);
  // One pass over `draws` in the frame's parts: begun with `begin(encoder, first)` (`first` false
  // where it goes on in a new part), each draw given its blocks and then recorded by `record`.
  template <typename Draw, typename Begin, typename Record>
  void record_in_parts(Part& part, const Walk& walk, const std::vector<Draw>& draws, const Begin& begin,
                       const Record& record);

  // The frame's passes, in their order, recorded into as many submissions as its draws need.
  void record_passes(const Walk& walk, const PassPlan& plan, bool sun_pass,
                     const std::vector<wgpu::RenderPipeline>& pipelines);
  void record_sun_pass(Part& part, const Walk& walk);
  void record_world_pass(Part& part, const Walk& walk, const wgpu::BindGroup& sun_group,
                         const std::vector<wgpu::RenderPipeline>& pipelines);
  void record_bloom_and_grade(const wgpu::CommandEncoder& encoder, const PassPlan& plan);
  void record_ui_pass(Part& part, const Walk& walk, const wgpu::BindGroup& sun_group);
  void record_bring_down(const wgpu::CommandEncoder& encoder, std::uint32_t offset);
  // A pass of the bloom program over the whole of `target`, reading `source`.
  void record_full_pass(const wgpu::CommandEncoder& encoder, const char* label, const wgpu::TextureView& target,
                        bool keep, const wgpu::RenderPipeline& pipeline, std::uint32_t offset,
                        const wgpu::BindGroup& source);
  void set_vertices(const wgpu::RenderPassEncoder& pass, const wgpu::Buffer& own, std::uint32_t first,
                    std::uint32_t count) const;
  // Draws `count` of a mesh's vertices from `first`: by its indices where its buffer holds them
  // (from `indices_at`), as they stand otherwise.
  void draw_mesh(const wgpu::RenderPassEncoder& pass, const wgpu::Buffer& own, std::uint64_t indices_at,
                 std::uint32_t first, std::uint32_t count) const;
  // Binds the draw block at `offset` in the draw buffer: its own group (made the first time, and
  // again for a grown buffer) where the renderer binds groups, else the one at a dynamic offset.
  void bind_draw_block(const wgpu::RenderPassEncoder& pass, std::uint32_t offset);

  render::GpuContext gpu_;
  RendererOptions options_;
  std::uint32_t frame_stride_ = 0, draw_stride_ = 0, pass_stride_ = 0;

  wgpu::ShaderModule frame_module_, bloom_module_;
  wgpu::BindGroupLayout frame_layout_, draw_layout_, picture_layout_, sun_layout_, pass_layout_,
      source_layout_, view_layout_;
  wgpu::PipelineLayout frame_pipeline_layout_, sun_pipeline_layout_, bloom_pipeline_layout_;
  render::PipelineTable<WorldPipelineKey> world_pipelines_;
  render::PipelineTable<int> fixed_pipelines_;

  wgpu::Sampler linear_, nearest_;
  UniformSlot frames_, draws_, passes_;
  // With DrawGroups: a bind group for each block of `draws_` bound so far, by its place, and the
  // buffer they bind.
  bool draw_groups_ = false;
  std::vector<wgpu::BindGroup> draw_block_groups_;
  wgpu::Buffer draw_block_groups_buffer_;
  VertexSlot resend_, ui_vertices_, overlay_vertices_;
  wgpu::BindGroup default_picture_, default_sun_;

  std::unordered_map<std::string, UploadedMesh> meshes_;
  // Still meshes' buffers let go of: those of this frame may still be drawn by it, so they wait
  // in `released_meshes_` until the next frame begins, then become spares by size.
  std::vector<wgpu::Buffer> released_meshes_;
  std::multimap<std::uint64_t, wgpu::Buffer> spare_meshes_;
  std::uint64_t spare_mesh_bytes_ = 0;
  PictureStore pictures_;
  std::vector<std::string> page_errors_;
  bool said_pictures_refused_ = false;

  std::uint32_t canvas_width_ = 0, canvas_height_ = 0;
  bool antialias_ = false;
  std::optional<Targets> targets_;
  std::optional<Glow> glow_;
  std::optional<Sun> sun_;
  std::optional<OverlayState> overlay_;
  Bytes overlay_kept_;  // the overlay's quads that show, when some were left out (kept for its room)
  std::optional<SheetAlpha> overlay_sheet_;  // the alpha of the sheet the overlay was last drawn from
  Presenter presenter_;
  // The format the frame and its glow are drawn in: RGBA8Unorm, or a blue-first window's.
  wgpu::TextureFormat frame_format_ = wgpu::TextureFormat::RGBA8Unorm;
  // The last frame as it is handed over, but for its pixels: the carried canvas's last ones as its
  // texture holds them, whether or not the frame is that canvas.
  HandedFrame frame_;
  std::vector<std::string> last_passes_;
  std::size_t last_submissions_ = 0;
  bool said_left_out_ = false;
};

}  // namespace player
