// The present pass where a software driver draws: what the window shows (the overlay's quads
// under the canvas, the canvas, those over it) is kept in a picture of the window's size and drawn
// again only where the overlay's quads or the canvas's picture changed, then laid into the window.
// A software driver fills every pixel of every quad on the processor, and a menu over the screen
// drawn whole every frame cost more than the page's own work; where few items change a frame,
// drawing their boxes again and laying the picture into the window costs a fraction of that.
//
// Every box drawn again is drawn as the pass draws the window: cleared to the pass's colour,
// then every quad that can touch it in order, the canvas between, with the same pipelines into
// a picture of the window's format; so the window shows the same bytes as when drawn whole.
#include "player/overlay_kept.h"

#include <algorithm>
#include <utility>

#include "player/labels.h"
#include "render/gpu_objects.h"

namespace player {
namespace {

constexpr std::uint32_t kQuadGap = 16;      // quads outside a box drawn rather than a draw more

bool same_box(const std::optional<CanvasBox>& a, const std::optional<CanvasBox>& b) {
  if (!a || !b) return !a && !b;
  return a->x == b->x && a->y == b->y && a->width == b->width && a->height == b->height;
}

}  // namespace

bool KeptOverlay::fits(const PresentLayout& layout, wgpu::TextureFormat format, const OverlayState& overlay) const {
  if (!picture_) return false;
  const Picture& kept = *picture_;
  return kept.width == layout.width && kept.height == layout.height && kept.format == format && kept.current &&
         kept.sheet == overlay.sheet && kept.page_width == layout.page_width &&
         kept.page_height == layout.page_height && same_box(kept.canvas, layout.canvas) && kept.clear == layout.clear;
}

KeptFacts KeptOverlay::facts(const PresentLayout& layout, wgpu::TextureFormat format,
                             const OverlayState& overlay) const {
  return {.picture_fits = fits(layout, format, overlay),
          .picture_frame = picture_ ? std::optional(picture_->frame) : std::nullopt,
          .shown_frame = shown_frame_,
          .changed_much = changed_much_,
          .layers_fit = layers_.fits(layout, format, overlay.sheet)};
}

Way KeptOverlay::present(const wgpu::CommandEncoder& encoder, const wgpu::TextureView& target,
                         wgpu::TextureFormat format, const OverlayState& overlay, const PresentLayout& layout,
                         std::uint64_t frame, const PresentWay& way, const ProcessorLay::Under& under,
                         const KeptDrawing& drawing) {
  shown_frame_ = frame;
  if (way.way == Way::let_go) {
    // A page that changes everything frame after frame is drawn straight into the window: keeping
    // its picture would only add the pass that lays it there.
    present_straight(encoder, target, layout, drawing);
    return way.way;
  }
  // A canvas with a new picture after one already shown (a game drawing every frame) goes under
  // the layers; the kept picture of the window serves the first and a still canvas.
  if (way.way != Way::kept_whole && way.way != Way::kept_changed && way.way != Way::kept_as_is)
    return present_layered(encoder, target, format, overlay, layout, way, under, drawing);
  layers_.stale();
  const auto [r, g, b] = layout.clear;
  const wgpu::Color clear{r / 255.0, g / 255.0, b / 255.0, 1.0};
  changed_much_ = way.changed_much;

  if (!picture_ || picture_->width != layout.width || picture_->height != layout.height ||
      picture_->format != format) {
    Picture kept;
    kept.width = layout.width;
    kept.height = layout.height;
    kept.format = format;
    kept.texture = render::make_texture(drawing.device, label::kOverlayKept, layout.width, layout.height, format,
                                        wgpu::TextureUsage::RenderAttachment | wgpu::TextureUsage::TextureBinding);
    kept.view = kept.texture.CreateView();
    kept.shown = render::picture_group(drawing.device, drawing.picture_layout, label::kOverlayKept, kept.view,
                                        drawing.nearest);
    picture_ = std::move(kept);
  }
  Picture& kept = *picture_;
  if (way.way == Way::kept_whole) {
    const wgpu::RenderPassEncoder pass =
        render::begin_pass(encoder, label::kOverlayKept, {.view = kept.view, .clear = clear});
    draw_page(pass, layout, drawing);
    pass.End();
  } else if (way.way == Way::kept_changed) {
    const wgpu::RenderPassEncoder pass = render::begin_pass(encoder, label::kOverlayKept, {.view = kept.view});
    draw_changed(pass, layout, *way.boxes, drawing);
    pass.End();
  }
  kept.current = true;
  kept.sheet = overlay.sheet;
  kept.page_width = layout.page_width;
  kept.page_height = layout.page_height;
  kept.canvas = layout.canvas;
  kept.clear = layout.clear;
  kept.frame = frame;
  changes_.shown();

  const wgpu::RenderPassEncoder pass = render::begin_pass(encoder, label::kShown, {.view = target, .clear = clear});
  pass.SetViewport(0, 0, static_cast<float>(layout.width), static_cast<float>(layout.height), 0, 1);
  pass.SetPipeline(drawing.shown());
  pass.SetBindGroup(0, kept.shown);
  pass.Draw(4, 1, 0, 0);
  pass.End();
  return way.way;
}

Way KeptOverlay::present_layered(const wgpu::CommandEncoder& encoder, const wgpu::TextureView& target,
                                 wgpu::TextureFormat format, const OverlayState& overlay,
                                 const PresentLayout& layout, const PresentWay& way,
                                 const ProcessorLay::Under& under, const KeptDrawing& drawing) {
  changed_much_ = way.changed_much;
  if (picture_) picture_->current = false;
  if (way.boxes && !way.boxes->empty() && layout.under > 0) write_fill(layout, drawing);
  // Where the processor lays the layer, the layers' drawing is submitted ahead of reading it.
  const bool on_processor = way.way != Way::layered;
  const wgpu::CommandEncoder layers_encoder = on_processor ? drawing.device.CreateCommandEncoder() : encoder;
  layers_.draw(layers_encoder, layout, format, overlay.sheet, changes_.quad_boxes(), way.boxes, fill_vertices_,
               drawing);
  changes_.shown();
  if (on_processor && layers_.lay_on_processor(layers_encoder, encoder, layout, under, drawing)) return way.way;
  layers_.lay(encoder, target, layout, way.copies_frame, drawing);
  return Way::layered;
}

bool KeptOverlay::present_on_processor(const ProcessorWindow& window, wgpu::TextureFormat format,
                                       const OverlayState& overlay, const PresentLayout& layout, std::uint64_t frame,
                                       const PresentWay& way, const SheetSampling& sampling,
                                       const KeptDrawing& drawing) {
  shown_frame_ = frame;
  changed_much_ = way.changed_much;
  if (picture_) picture_->current = false;
  // The quads over the canvas drawn here where the processor draws them as the GPU does.
  if (layers_.draw_held(layout, format, overlay.sheet, changes_.vertices(), changes_.quad_boxes(), way.boxes,
                        sampling)) {
    changes_.shown();
    layers_.lay_held_into(window);
    return true;
  }
  if (way.boxes && !way.boxes->empty() && layout.under > 0) write_fill(layout, drawing);
  const wgpu::CommandEncoder own = drawing.device.CreateCommandEncoder();
  layers_.draw(own, layout, format, overlay.sheet, changes_.quad_boxes(), way.boxes, fill_vertices_, drawing);
  changes_.shown();
  return layers_.lay_into(own, window, drawing);
}

void KeptOverlay::present_straight(const wgpu::CommandEncoder& encoder, const wgpu::TextureView& target,
                                   const PresentLayout& layout, const KeptDrawing& drawing) {
  if (picture_) picture_->current = false;
  layers_.stale();
  const auto [r, g, b] = layout.clear;
  const wgpu::Color clear{r / 255.0, g / 255.0, b / 255.0, 1.0};
  const wgpu::RenderPassEncoder pass = render::begin_pass(encoder, label::kShown, {.view = target, .clear = clear});
  draw_page(pass, layout, drawing);
  pass.End();
  changes_.shown();
}

void KeptOverlay::write_fill(const PresentLayout& layout, const KeptDrawing& drawing) {
  // The pass's clear, drawn as one opaque quad over the page from the white pixel: the colour
  // replaces what was there as the clear does.
  const float pw = layout.page_width, ph = layout.page_height;
  const auto [r, g, b] = layout.clear;
  const float corners[6][2] = {{-pw, -ph}, {2 * pw, -ph}, {2 * pw, 2 * ph}, {-pw, -ph}, {2 * pw, 2 * ph}, {-pw, 2 * ph}};
  stream::QuadVertex fill[6];
  for (int k = 0; k < 6; ++k) fill[k] = {corners[k][0], corners[k][1], 0.5f, 0.5f, r, g, b, 255};
  drawing.queue.WriteBuffer(fill_vertices_, 0, fill, sizeof fill);
}

void KeptOverlay::draw_changed(const wgpu::RenderPassEncoder& pass, const PresentLayout& layout,
                               const std::vector<PixelBox>& changed, const KeptDrawing& drawing) {
  write_fill(layout, drawing);
  const float pw = layout.page_width, ph = layout.page_height;
  const float W = static_cast<float>(layout.width), H = static_cast<float>(layout.height);
  const float scale_x = W / pw, scale_y = H / ph;
  const auto& boxes = changes_.quad_boxes();
  const auto in_box = [&](const PixelBox& box) {
    pass.SetViewport(0, 0, W, H, 0, 1);
    pass.SetScissorRect(box.left, box.top, box.right - box.left, box.bottom - box.top);
    pass.SetPipeline(drawing.over());
    pass.SetBindGroup(1, drawing.view);
  };
  const auto quads = [&](const PixelBox& box, std::uint32_t first, std::uint32_t end) {
    const auto ranges = quads_touching(boxes, box, scale_x, scale_y, first, end, kQuadGap);
    if (ranges.empty()) return;
    in_box(box);
    pass.SetBindGroup(0, drawing.sheet);
    pass.SetVertexBuffer(0, drawing.quads);
    for (const auto& [from, to] : ranges) pass.Draw(to - from, 1, from, 0);
  };
  for (const PixelBox& box : changed) {
    in_box(box);
    pass.SetBindGroup(0, drawing.white);
    pass.SetVertexBuffer(0, fill_vertices_);
    pass.Draw(6, 1, 0, 0);
    quads(box, 0, layout.under);
    draw_canvas(pass, layout, drawing, box);
    quads(box, layout.under, layout.count);
  }
}

}  // namespace player
