/*
 * Turns a list of draw records into one frame in stages. A first look over the records settles the
 * canvas size and the targets; a second plays them in order, changing the current state and
 * collecting draws, vertices and uniform blocks in a Walk. Mesh, picture and overlay records act
 * at once, while the collected draws wait until the walk is over. Then either a carried canvas
 * picture becomes the frame as it is, or the passes are planned, their buffers written, and
 * everything recorded. The order matters because draws refer to the blocks and vertices by offset,
 * and those must be complete before they are written.
 */
#include <algorithm>
#include <cmath>

#include "common/overload.h"
#include "player/labels.h"
#include "player/frame_renderer.h"
#include "player/frame_walk.h"
#include "player/overlay_quads.h"
#include "render/error_scope.h"

namespace player {
namespace {

// The bytes of the vertices a Ui or Overlay record draws: never more vertices than the record
// brought bytes for.
std::span<const std::uint8_t> brought_vertices(std::uint32_t vertex_count, std::span<const std::uint8_t> bytes) {
  // Multiplied in 64 bits, as a large count times the vertex size could wrap in 32 and pass for a
  // small one.
  const std::uint64_t wanted = std::uint64_t{vertex_count} * stream::kVertexBytes;
  // Rounds down to whole vertices: if a vertex took 20 bytes, 50 bytes would give 40. Both limits
  // are then multiples of the vertex size, so the result holds no partial vertex.
  const std::size_t usable = bytes.size() / stream::kVertexBytes * stream::kVertexBytes;
  return bytes.first(static_cast<std::size_t>(std::min<std::uint64_t>(wanted, usable)));
}

}  // namespace

Result<void> FrameRenderer::draw_frame(std::span<const stream::DrawRecord> records) {
  render::ValidationScope scope(gpu_);
  spare_released_meshes();
  // The result is kept instead of returned at once, so the validation scope is closed on failure
  // too. The walk's own error is reported before the GPU's.
  auto drawn = draw_frame_walk(records);
  auto closed = scope.close("the GPU refused the frame");
  if (!drawn) return drawn;
  return closed;
}

Result<void> FrameRenderer::draw_frame_walk(std::span<const stream::DrawRecord> records) {
  // Before the walk: the canvas of the last Frame record, and the targets when a view begins.
  bool any_begin = false;
  // Found ahead of the walk because the sheet's Picture record may come before the Overlay that
  // uses it, and its alpha has to be kept while the pixels are at hand.
  const std::string* overlay_sheet = nullptr;  // the sheet an overlay of this frame is drawn from
  for (const auto& record : records) {
    if (const auto* overlay = std::get_if<stream::Overlay>(&record)) overlay_sheet = &overlay->sheet;
    if (const auto* frame = std::get_if<stream::Frame>(&record)) {
      // Kept in members, so a list without a Frame record goes on with the last known size. With
      // several, the last one counts.
      canvas_width_ = frame->canvas_width;
      canvas_height_ = frame->canvas_height;
      antialias_ = frame->antialias;
    }
    any_begin = any_begin || std::holds_alternative<stream::Begin>(record);
  }
  // An option of 0 leaves the choice to the page: 4 samples with antialiasing, 1 without. Any
  // other value overrides it.
  const std::uint32_t samples = options_.samples != 0 ? options_.samples : antialias_ ? 4 : 1;
  const std::uint32_t scale = options_.scale == 0 ? 1 : options_.scale;
  const std::uint32_t sun_factor = options_.sun_factor == 0 ? 1 : options_.sun_factor;
  // A list that only uploads or frees things has no Begin and leaves the targets and the frame
  // number alone.
  if (any_begin) {
    // Width and height are overridden separately, so one may be fixed while the other follows the
    // canvas.
    const std::uint32_t width = options_.fixed_width != 0 ? options_.fixed_width : canvas_width_;
    const std::uint32_t height = options_.fixed_height != 0 ? options_.fixed_height : canvas_height_;
    if (width == 0 || height == 0) return fail("a frame began before the canvas was given a size");
    TRY(make_targets(width, height, samples));
    ++frame_.number;  // the canvas's picture is drawn again (or made anew)
    // After a carried frame the switch back waits until the walk is over, because this frame may
    // turn out to be carried as well.
    if (!frame_.carried) frame_from_targets();
  }
  // Without targets both sizes are 0, which keeps records that need no view from reaching through
  // an empty pointer.
  const std::uint32_t target_w = targets_ ? targets_->scaled_width : 0;
  const std::uint32_t target_h = targets_ ? targets_->scaled_height : 0;

  Walk walk;
  // Packs the frame's uniforms when a draw first needs them, so draws with the same view, air and
  // shadows share one block. Begin, Air and Shadows clear the flag; the next draw then gets a new
  // block, while earlier draws keep their old offset.
  const auto pack_frame = [&] {
    if (walk.frame_current) return;
    walk.frame_offset = pack_frame_uniforms(target_w, target_h, frame_stride_, walk.view, walk.air,
                                            walk.shadows, walk.frame_blocks);
    walk.frame_current = true;
  };
  // The common path of the world's draws. It notes a draw with the state current at this record;
  // nothing is drawn yet.
  const auto world_draw = [&](ProgramKind kind, const std::string& mesh, const stream::Matrix& m,
                              const Vec4& tint, const Vec4& extra,
                              std::optional<std::string> picture,
                              std::optional<std::pair<std::uint32_t, std::uint32_t>> range) -> Result<void> {
    if (!walk.begun) return fail("a draw before the frame began");
    if (!walk.post.empty()) return {};  // drawn after a bloom or grade: left out
    pack_frame();
    auto slice = TRY(mesh_for_draw(walk.resend, mesh, meshes_, walk.resend_bytes));
    if (range) {
      // Clamps the range to what the mesh holds. With 10 vertices, a range of 5 from 8 draws the
      // last 2, and a range from 12 skips all 10 and leaves a count of 0. The subtraction can't go
      // below zero.
      const std::uint32_t skip = std::min(range->first, slice.count);
      slice.first += skip;
      slice.count = std::min(range->second, slice.count - skip);
    }
    // Leaves before the draw's uniforms are packed, so an empty draw takes up no block.
    if (slice.count == 0) return {};
    const auto draw_offset = pack_draw_uniforms(draw_stride_, m, tint, extra, walk.draw_blocks);
    walk.world.push_back({slice.buffer, slice.first, slice.count, slice.indices_at, walk.frame_offset, draw_offset,
                          walk.through, kind, std::move(picture)});
    return {};
  };
  const auto model = [](const std::optional<stream::Matrix>& m) { return m ? *m : kIdentity; };

  // Order carries meaning here: a state record affects the draws behind it and not those before.
  // The first record that fails ends the frame.
  for (const auto& record : records) {
    auto step = std::visit(
        common::Overload{
            [&](const stream::Frame&) -> Result<void> { return {}; },
            [&](const stream::Begin& begin) -> Result<void> {
              walk.view = begin;
              walk.begun = true;
              walk.frame_current = false;
              return {};
            },
            [&](const stream::Air& air) -> Result<void> {
              walk.air = air;
              walk.air.flip = 0;  // mirror images are not drawn
              walk.frame_current = false;
              return {};
            },
            [&](const stream::Still& still) -> Result<void> {
              // The shaded program is used only while the sun's picture counts as finished, which
              // is from a ShadowsDone that is on until the next Shadows or ShadowsOff.
              return world_draw(walk.shadows.shaded ? ProgramKind::still_shaded : ProgramKind::still,
                                still.mesh, kIdentity, {1, 1, 1, 1}, {0, 0, 0, 0}, std::nullopt, std::nullopt);
            },
            [&](const stream::Lit& lit) -> Result<void> {
              return world_draw(ProgramKind::lit, lit.mesh, model(lit.model), {lit.r, lit.g, lit.b, lit.glow},
                                {0, 0, 0, 0}, std::nullopt, std::nullopt);
            },
            [&](const stream::Moved& moved) -> Result<void> {
              return world_draw(ProgramKind::moved, moved.mesh, model(moved.model),
                                {moved.r, moved.g, moved.b, moved.glow}, {moved.rim, 0, 0, 0},
                                std::nullopt, std::nullopt);
            },
            [&](const stream::Dome& dome) -> Result<void> {
              return world_draw(ProgramKind::dome, dome.mesh, kIdentity, {1, 1, 1, 1},
                                {0, 0, dome.turn, 0}, dome.picture, std::nullopt);
            },
            [&](const stream::Fx& fx) -> Result<void> {
              // Turns a size in the view's units into target pixels: 0.5 in a view 10 high, on a
              // target 1000 high, gives 50. The scaled height is used, so dots grow along with the
              // render scale.
              double size = static_cast<double>(fx.dot_size) * target_h / walk.view.view_height;
              if (!std::isfinite(size)) size = 0;  // a view of no height
              return world_draw(fx.as_points ? ProgramKind::dots : ProgramKind::fx, fx.mesh, kIdentity,
                                {1, 1, 1, 1}, {0, static_cast<float>(size), 0, 0}, std::nullopt,
                                std::pair{fx.first_vertex, fx.vertex_count});
            },
            [&](const stream::Through& through) -> Result<void> {
              walk.through = through.on;
              return {};
            },
            [&](const stream::Bloom& bloom) -> Result<void> {
              // The first bloom or grade also closes the world: world draws behind it are dropped,
              // while Ui records are still collected.
              walk.post.emplace_back(bloom);
              return {};
            },
            [&](const stream::Grade& grade) -> Result<void> {
              walk.post.emplace_back(grade);
              return {};
            },
            [&](const stream::Shadows& shadows) -> Result<void> {
              // Multiplied in 64 bits and then capped, so a huge side becomes the largest 32-bit
              // value instead of wrapping to a small one. A side of 2048 with a factor of 2 gives
              // 4096.
              const std::uint64_t side = std::uint64_t{shadows.side} * sun_factor;
              walk.shadows.side = side > 0xffffffffu ? 0xffffffffu : static_cast<std::uint32_t>(side);
              walk.shadows.dark = shadows.dark;
              walk.shadows.bias = shadows.bias;
              walk.shadows.k = shadows.k;
              walk.shadows.sun_view_projection = shadows.sun_view_projection;
              // A side of 0 means no sun picture; its inverse is set to 0 to avoid dividing by
              // zero.
              walk.shadows.one_over_side = walk.shadows.side == 0 ? 0.0f : 1.0f / static_cast<float>(walk.shadows.side);
              // A new sun picture has begun, so still meshes go unshaded until ShadowsDone.
              walk.shadows.shaded = false;
              walk.shadows_seen = true;
              walk.frame_current = false;
              return {};
            },
            [&](const stream::ShadowsOff&) -> Result<void> {
              walk.shadows.shaded = false;
              return {};
            },
            [&](const stream::Caster& caster) -> Result<void> {
              // The sun's picture is drawn before the view begins: a Shadows record is enough.
              if (!walk.begun && !walk.shadows_seen) return fail("a caster before the frame began");
              // A caster needs a frame block too, as the sun's matrix is among the values packed.
              // One that comes before Begin packs the view as it stands; Begin then clears the
              // flag, so the world's draws get a block with their own view.
              pack_frame();
              const auto slice = TRY(mesh_for_draw(walk.resend, caster.mesh, meshes_, walk.resend_bytes));
              const auto draw_offset =
                  pack_draw_uniforms(draw_stride_, model(caster.model), {1, 1, 1, 1}, {0, 0, 0, 0}, walk.draw_blocks);
              walk.casters.push_back(
                  {slice.buffer, slice.first, slice.count, slice.indices_at, walk.frame_offset, draw_offset});
              return {};
            },
            [&](const stream::ShadowsDone& done) -> Result<void> {
              // With a side of 0 no sun pass runs below, so shading stays off even when the record
              // turns it on.
              walk.shadows.shaded = done.on && walk.shadows.side != 0;
              return {};
            },
            [&](const stream::Unsupported&) -> Result<void> { return {}; },
            [&](const stream::Mesh& mesh) -> Result<void> {
              // Takes effect during the walk, unlike draws, which are recorded after it.
              return upload_mesh(mesh.name, mesh.vertices, mesh.dynamic);
            },
            [&](const stream::Free& free) -> Result<void> {
              forget_mesh(free.mesh);
              return {};
            },
            [&](const stream::Picture& picture) -> Result<void> {
              // The overlay's sheet (sent once, or again when it changes) keeps its alpha.
              const bool sheet = (overlay_sheet != nullptr && picture.name == *overlay_sheet) ||
                                 (overlay_sheet_ && picture.name == overlay_sheet_->name);
              if (sheet) overlay_sheet_ = SheetAlpha::of(picture.name, picture.pixels.view(), picture.width, picture.height);
              // The overlay outlives its frame, so a new picture for its sheet matters even when
              // this list holds no Overlay record.
              if (sheet || (overlay_ && picture.name == overlay_->sheet)) presenter_.everything();
              return upload_picture(picture);
            },
            [&](const stream::Unpicture& unpicture) -> Result<void> {
              // Drops the alpha with its picture; an overlay using this name afterwards is worked
              // out without any.
              if (overlay_sheet_ && unpicture.name == overlay_sheet_->name) overlay_sheet_.reset();
              if (overlay_ && unpicture.name == overlay_->sheet) presenter_.everything();
              forget_picture(unpicture.name);
              return {};
            },
            [&](const stream::Ui& ui) -> Result<void> {
              const std::span<const std::uint8_t> vertices = brought_vertices(ui.vertex_count, ui.vertices);
              // Counted in vertices, not bytes: after a first Ui of 6 vertices the next one starts
              // at 6. This divides evenly because brought_vertices hands over whole vertices.
              const auto first = static_cast<std::uint32_t>(walk.ui_bytes.size() / stream::kVertexBytes);
              walk.ui_bytes.insert(walk.ui_bytes.end(), vertices.begin(), vertices.end());
              // The view travels in the slot where world draws pass their tint.
              const auto draw_offset = pack_draw_uniforms(draw_stride_, kIdentity, ui.view, {0, 0, 0, 0}, walk.draw_blocks);
              // Taken from the bytes that came, not from the record, so the draw can't read into
              // the next Ui's vertices.
              const auto count = static_cast<std::uint32_t>(vertices.size() / stream::kVertexBytes);
              walk.ui.push_back({ui.sheet, first, count, draw_offset, 0, ui.view});
              return {};
            },
            [&](const stream::Overlay& overlay) -> Result<void> {
              // Alpha kept for another sheet would say nothing about this one, so the names must
              // match.
              const SheetAlpha* sheet = overlay_sheet_ && overlay_sheet_->name == overlay.sheet ? &*overlay_sheet_ : nullptr;
              const ShownQuads shown =
                  shown_quads(brought_vertices(overlay.vertex_count, overlay.vertices), overlay.under_canvas,
                              overlay.page_width, overlay.page_height, sheet, overlay_kept_);
              // Goes into a buffer of its own during the walk, so the overlay is updated even when
              // the list has no Begin and no frame is drawn.
              TRY(write_vertices(overlay_vertices_, shown.vertices, label::kOverlay));
              presenter_.note(shown.vertices, shown.under);
              overlay_ = OverlayState{overlay.sheet, overlay.canvas, overlay.page_width, overlay.page_height,
                                      shown.count, shown.under, shown.backdrop, shown.hides_canvas};
              return {};
            },
        },
        record);
    if (!step) return step;
  }

  // Without a view the collected draws are dropped; uploads, frees and overlay changes have
  // already been made.
  if (!walk.begun) return {};
  // Asked only now because the answer depends on the whole frame: a single Ui draw, and no world,
  // casters or post effects.
  if (const UploadedPicture* carried = carried_canvas(walk)) {
    // The picture is the frame: no pass draws it again.
    frame_.texture = carried->texture;
    frame_.view = carried->texture.CreateView();
    frame_.carried = true;
    // No pass runs for this frame, so the figures of an earlier one must not linger.
    last_passes_.clear();
    last_submissions_ = 0;
    return {};
  }
  frame_from_targets();
  leave_out_what_no_buffer_holds(walk);
  // A begun walk means the first look saw a Begin too and made the targets, so they exist here.
  Targets& t = *targets_;
  // A frame with a view but no world draws or casters packs no frame block. One zeroed block keeps
  // the uniform buffer from being empty, which a binding can't be; the same goes for the draw and
  // pass blocks.
  if (walk.frame_blocks.empty()) walk.frame_blocks.resize(frame_stride_, 0);
  if (walk.draw_blocks.empty()) walk.draw_blocks.resize(draw_stride_, 0);
  // Also fills pass_blocks, so the test for an empty list has to come after it.
  const PassPlan plan = plan_passes(walk.post, t.scaled_width, t.scaled_height, scale, pass_stride_, walk.pass_blocks);
  if (walk.pass_blocks.empty()) walk.pass_blocks.resize(pass_stride_, 0);
  if (plan.needs_glow) TRY(make_glow(plan.glow_width, plan.glow_height));
  // Needs both something that casts and a picture to cast into; otherwise no sun picture is made.
  const bool sun_pass = !walk.casters.empty() && walk.shadows.side != 0;
  if (sun_pass) TRY(make_sun(walk.shadows.side));

  TRY(make_room_for_parts(walk));
  TRY(write_uniforms(passes_, walk.pass_blocks, pass_layout_, kPassBlock, label::kPasses));
  TRY(write_vertices(resend_, walk.resend_bytes, label::kResend));
  TRY(write_vertices(ui_vertices_, walk.ui_bytes, label::kUi));

  // Holds one pipeline for each world draw, in the same order, so walk.world must not change from
  // here on. Looking them up first also means a failure returns before any pass is recorded.
  std::vector<wgpu::RenderPipeline> pipelines;
  pipelines.reserve(walk.world.size());
  for (const auto& draw : walk.world) {
    // The sample count is part of the key because a pipeline must match the samples of the targets
    // it draws into.
    pipelines.push_back(TRY(world_pipeline(world_pipeline_key(draw.kind, draw.through, t.samples))));
  }

  record_passes(walk, plan, sun_pass, pipelines);
  return {};
}

}  // namespace player
