// The overlay's quads kept as layers over and under a canvas whose picture is new every frame. The
// kept picture of the whole window (overlay_kept.cpp) would be drawn again over the canvas's
// whole box each frame, every quad over it filled again on the processor; with the quads kept
// apart from the canvas, a frame costs the canvas, one blend of the layer over it where it has
// quads, and the boxes where quads changed.
#include "player/overlay_layers.h"

#include <algorithm>
#include <cmath>

#include "player/labels.h"
#include "render/gpu_objects.h"

namespace player {
namespace {

constexpr std::uint32_t kJoinGap = 8;    // pixels between boxes laid as one
constexpr std::size_t kMostBoxes = 32;   // more are laid as the one box around them
constexpr std::uint32_t kQuadGap = 16;   // quads outside a box drawn rather than a draw more

bool near(const PixelBox& a, const PixelBox& b) {
  return a.left <= b.right + kJoinGap && b.left <= a.right + kJoinGap && a.top <= b.bottom + kJoinGap &&
         b.top <= a.bottom + kJoinGap;
}

PixelBox around(const PixelBox& a, const PixelBox& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

void draw_quads(const wgpu::RenderPassEncoder& pass, const PresentLayout& layout, const KeptDrawing& drawing,
                const wgpu::RenderPipeline& pipeline, std::uint32_t first, std::uint32_t end) {
  if (first >= end) return;
  pass.SetViewport(0, 0, static_cast<float>(layout.width), static_cast<float>(layout.height), 0, 1);
  pass.SetScissorRect(0, 0, layout.width, layout.height);
  pass.SetPipeline(pipeline);
  pass.SetBindGroup(0, drawing.sheet);
  pass.SetBindGroup(1, drawing.view);
  pass.SetVertexBuffer(0, drawing.quads);
  pass.Draw(end - first, 1, first, 0);
}

void lay_picture(const wgpu::RenderPassEncoder& pass, const PresentLayout& layout, const wgpu::RenderPipeline& pipeline,
                 const wgpu::BindGroup& picture, const std::vector<PixelBox>& boxes) {
  if (boxes.empty()) return;
  pass.SetViewport(0, 0, static_cast<float>(layout.width), static_cast<float>(layout.height), 0, 1);
  pass.SetPipeline(pipeline);
  pass.SetBindGroup(0, picture);
  for (const PixelBox& box : boxes) {
    pass.SetScissorRect(box.left, box.top, box.right - box.left, box.bottom - box.top);
    pass.Draw(4, 1, 0, 0);
  }
}

}  // namespace

std::vector<PixelBox> around_canvas(const PresentLayout& layout) {
  const std::uint32_t W = layout.width, H = layout.height;
  const PixelBox window{0, 0, W, H};
  if (!layout.canvas) return {window};
  const CanvasBox& box = *layout.canvas;
  const auto visible = visible_part(box, static_cast<float>(W), static_cast<float>(H));
  if (!visible) return {window};
  // A pixel whose centre lies inside the box is the canvas's; one on its edge may or may not be,
  // by the driver's rule for edges, and is left to the layer (the canvas drawn after covers it).
  const auto inside = [](float from, float to, std::uint32_t first, std::uint32_t end) {
    const double low = std::max<double>(first, std::ceil(static_cast<double>(from)));
    const double high = std::min<double>(end, std::floor(static_cast<double>(to)));
    return std::pair<std::uint32_t, std::uint32_t>{static_cast<std::uint32_t>(low),
                                                   static_cast<std::uint32_t>(std::max(low, high))};
  };
  const auto [left, right] = inside(box.x, box.x + box.width, visible->x, visible->x + visible->width);
  const auto [top, bottom] = inside(box.y, box.y + box.height, visible->y, visible->y + visible->height);
  if (left >= right || top >= bottom) return {window};
  std::vector<PixelBox> parts;
  const auto add = [&](PixelBox part) {
    if (part.left < part.right && part.top < part.bottom) parts.push_back(part);
  };
  add({0, 0, W, top});
  add({0, bottom, W, H});
  add({0, top, left, bottom});
  add({right, top, W, bottom});
  return parts;
}

bool OverlayLayers::fits(const PresentLayout& layout, wgpu::TextureFormat format, const std::string& sheet) const {
  return current_ && width_ == layout.width && height_ == layout.height && format_ == format && sheet_ == sheet &&
         page_width_ == layout.page_width && page_height_ == layout.page_height && colour_ == layout.clear &&
         has_under_ == (layout.under > 0);
}

void OverlayLayers::make(const PresentLayout& layout, wgpu::TextureFormat format, const KeptDrawing& drawing) {
  const auto layer = [&](wgpu::TextureFormat in, wgpu::TextureUsage more) {
    Layer made;
    made.texture = render::make_texture(drawing.device, label::kOverlayLayer, layout.width, layout.height, in,
                                        wgpu::TextureUsage::RenderAttachment | wgpu::TextureUsage::TextureBinding | more);
    made.view = made.texture.CreateView();
    made.shown =
        render::picture_group(drawing.device, drawing.picture_layout, label::kOverlayLayer, made.view, drawing.nearest);
    return made;
  };
  under_ = layer(format, wgpu::TextureUsage::None);
  over_ = layer(kOverLayerFormat, wgpu::TextureUsage::CopyDst | wgpu::TextureUsage::CopySrc);
  clear_ = render::make_texture(drawing.device, label::kOverlayLayer, layout.width, layout.height, kOverLayerFormat,
                                wgpu::TextureUsage::RenderAttachment | wgpu::TextureUsage::CopySrc);
  width_ = layout.width;
  height_ = layout.height;
  format_ = format;
}

void OverlayLayers::note_over_boxes(const PresentLayout& layout, std::span<const PageBox> quad_boxes) {
  // Where the layer over the canvas has quads: the quads' boxes, neighbours in order joined
  // first (an item's box and its letters), so that joining the rest stays quick.
  const float scale_x = static_cast<float>(layout.width) / layout.page_width;
  const float scale_y = static_cast<float>(layout.height) / layout.page_height;
  std::vector<PixelBox> boxes;
  const std::size_t end = std::min<std::size_t>(quad_boxes.size(), (std::size_t{layout.count} + 5) / 6);
  for (std::size_t q = layout.under / 6; q < end; ++q) {
    const auto box = window_box(quad_boxes[q], scale_x, scale_y, layout.width, layout.height);
    if (!box) continue;
    if (!boxes.empty() && near(boxes.back(), *box))
      boxes.back() = around(boxes.back(), *box);
    else
      boxes.push_back(*box);
  }
  over_boxes_ = joined_boxes(std::move(boxes), kJoinGap, kMostBoxes);
}

void OverlayLayers::note_over_boxes(const std::vector<PixelBox>& changed) {
  // A changed box's quads lie within it: the layer has quads within the boxes before and the changed ones.
  std::vector<PixelBox> boxes = over_boxes_;
  boxes.insert(boxes.end(), changed.begin(), changed.end());
  over_boxes_ = joined_boxes(std::move(boxes), kJoinGap, kMostBoxes);
}

void OverlayLayers::drawn(const PresentLayout& layout, wgpu::TextureFormat format, const std::string& sheet) {
  current_ = true;
  width_ = layout.width;
  height_ = layout.height;
  format_ = format;
  has_under_ = layout.under > 0;
  sheet_ = sheet;
  page_width_ = layout.page_width;
  page_height_ = layout.page_height;
  colour_ = layout.clear;
}

void OverlayLayers::draw(const wgpu::CommandEncoder& encoder, const PresentLayout& layout, wgpu::TextureFormat format,
                         const std::string& sheet, std::span<const PageBox> quad_boxes,
                         const std::optional<std::vector<PixelBox>>& changed, const wgpu::Buffer& fill,
                         const KeptDrawing& drawing) {
  if (!changed || !fits(layout, format, sheet) || !gpu_current_) {
    if (!over_.texture || over_.texture.GetWidth() != layout.width || over_.texture.GetHeight() != layout.height ||
        under_.texture.GetFormat() != format) {
      make(layout, format, drawing);
      render::begin_pass(encoder, label::kOverlayLayer, {.view = clear_.CreateView(), .clear = wgpu::Color{}}).End();
    }
    draw_whole(encoder, layout, drawing);
    processor_.changed_whole();
    note_over_boxes(layout, quad_boxes);
  } else if (!changed->empty()) {
    draw_changed(encoder, layout, quad_boxes, *changed, fill, drawing);
    processor_.changed(*changed);
    note_over_boxes(*changed);
  }
  drawn(layout, format, sheet);
  gpu_current_ = true;
  held_current_ = false;
}

bool OverlayLayers::draw_held(const PresentLayout& layout, wgpu::TextureFormat format, const std::string& sheet,
                              std::span<const std::uint8_t> vertices, std::span<const PageBox> quad_boxes,
                              const std::optional<std::vector<PixelBox>>& changed, const SheetSampling& sampling) {
  if (sampling.alpha == nullptr || sampling.alpha->name != sheet) return false;
  const bool whole = !changed || !fits(layout, format, sheet) || !held_current_;
  // (quads that didn't change were drawn before: only those to draw now are looked at)
  if ((whole || !changed->empty()) && !processor_draws(vertices, layout.under, layout.count)) return false;
  if (whole) {
    held_.make(layout.width, layout.height);
    const PixelBox window{0, 0, layout.width, layout.height};
    held_.clear(window);
    draw_quads(held_, vertices, layout.under, layout.count, window, layout.page_width, layout.page_height, sampling);
    note_over_boxes(layout, quad_boxes);
  } else if (!changed->empty()) {
    // As the GPU draws them: each box cleared, then the quads within it in order.
    for (const PixelBox& box : *changed) {
      held_.clear(box);
      draw_quads(held_, vertices, layout.under, layout.count, box, layout.page_width, layout.page_height, sampling);
    }
    note_over_boxes(*changed);
  }
  drawn(layout, format, sheet);
  held_current_ = true;
  gpu_current_ = false;
  return true;
}

void OverlayLayers::lay_held_into(const ProcessorWindow& window) const {
  if (held_.width != window.width || held_.height != window.height) return;
  for (const PixelBox& box : over_boxes_) {
    const std::uint32_t right = std::min(box.right, window.width), bottom = std::min(box.bottom, window.height);
    if (box.left >= right) continue;
    for (std::uint32_t y = box.top; y < bottom; ++y) {
      std::uint8_t* row = window.bytes + y * window.stride + std::size_t{box.left} * 4;
      lay_row_over(held_.row(y) + std::size_t{box.left} * 4, row, row, window.blue_first, right - box.left);
    }
  }
}

void OverlayLayers::draw_whole(const wgpu::CommandEncoder& encoder, const PresentLayout& layout,
                               const KeptDrawing& drawing) {
  if (layout.under > 0) {
    const auto [r, g, b] = layout.clear;
    const wgpu::Color colour{r / 255.0, g / 255.0, b / 255.0, 1.0};
    const wgpu::RenderPassEncoder pass =
        render::begin_pass(encoder, label::kOverlayLayer, {.view = under_.view, .clear = colour});
    draw_quads(pass, layout, drawing, drawing.over(), 0, layout.under);
    pass.End();
  }
  const wgpu::RenderPassEncoder pass =
      render::begin_pass(encoder, label::kOverlayLayer, {.view = over_.view, .clear = wgpu::Color{}});
  draw_quads(pass, layout, drawing, drawing.over_layer(), layout.under, layout.count);
  pass.End();
}

void OverlayLayers::draw_changed(const wgpu::CommandEncoder& encoder, const PresentLayout& layout,
                                 std::span<const PageBox> quad_boxes, const std::vector<PixelBox>& changed,
                                 const wgpu::Buffer& fill, const KeptDrawing& drawing) {
  const float W = static_cast<float>(layout.width), H = static_cast<float>(layout.height);
  const float scale_x = W / layout.page_width, scale_y = H / layout.page_height;
  const auto quads = [&](const wgpu::RenderPassEncoder& pass, const wgpu::RenderPipeline& pipeline,
                         const PixelBox& box, std::uint32_t first, std::uint32_t end) {
    const auto ranges = quads_touching(quad_boxes, box, scale_x, scale_y, first, end, kQuadGap);
    if (ranges.empty()) return;
    pass.SetViewport(0, 0, W, H, 0, 1);
    pass.SetScissorRect(box.left, box.top, box.right - box.left, box.bottom - box.top);
    pass.SetPipeline(pipeline);
    pass.SetBindGroup(0, drawing.sheet);
    pass.SetBindGroup(1, drawing.view);
    pass.SetVertexBuffer(0, drawing.quads);
    for (const auto& [from, to] : ranges) pass.Draw(to - from, 1, from, 0);
  };
  if (layout.under > 0) {
    // The pass's colour first, as one opaque quad replacing what was there, then the quads.
    const wgpu::RenderPassEncoder pass = render::begin_pass(encoder, label::kOverlayLayer, {.view = under_.view});
    for (const PixelBox& box : changed) {
      pass.SetViewport(0, 0, W, H, 0, 1);
      pass.SetScissorRect(box.left, box.top, box.right - box.left, box.bottom - box.top);
      pass.SetPipeline(drawing.over());
      pass.SetBindGroup(0, drawing.white);
      pass.SetBindGroup(1, drawing.view);
      pass.SetVertexBuffer(0, fill);
      pass.Draw(6, 1, 0, 0);
      quads(pass, drawing.over(), box, 0, layout.under);
    }
    pass.End();
  }
  // Blending can't make a pixel clear again: the changed boxes are cleared by copies first.
  for (const PixelBox& box : changed) {
    wgpu::TexelCopyTextureInfo from{.texture = clear_, .origin = {box.left, box.top, 0}};
    wgpu::TexelCopyTextureInfo to{.texture = over_.texture, .origin = {box.left, box.top, 0}};
    const wgpu::Extent3D size{box.right - box.left, box.bottom - box.top, 1};
    encoder.CopyTextureToTexture(&from, &to, &size);
  }
  const wgpu::RenderPassEncoder pass = render::begin_pass(encoder, label::kOverlayLayer, {.view = over_.view});
  for (const PixelBox& box : changed) quads(pass, drawing.over_layer(), box, layout.under, layout.count);
  pass.End();
}

void OverlayLayers::lay(const wgpu::CommandEncoder& encoder, const wgpu::TextureView& target,
                        const PresentLayout& layout, bool copies_frame, const KeptDrawing& drawing) const {
  const auto [r, g, b] = layout.clear;
  const wgpu::Color colour{r / 255.0, g / 255.0, b / 255.0, 1.0};
  // A canvas over the whole window pixel for pixel is copied there (nothing under it shows);
  // else the pass lays the layer under it and draws it.
  if (copies_frame) drawing.frame->copy_into(encoder, drawing.target);
  const wgpu::RenderPassEncoder pass = render::begin_pass(
      encoder, label::kShown, {.view = target, .clear = copies_frame ? std::nullopt : std::optional(colour)});
  if (!copies_frame) draw_under(pass, layout, drawing);
  lay_picture(pass, layout, drawing.laid(), over_.shown, over_boxes_);
  pass.End();
}

void OverlayLayers::draw_under(const wgpu::RenderPassEncoder& pass, const PresentLayout& layout,
                               const KeptDrawing& drawing) const {
  // With no quads under the canvas, the layer under it is the pass's colour the pass clears to.
  if (has_under_) lay_picture(pass, layout, drawing.shown(), under_.shown, around_canvas(layout));
  draw_canvas(pass, layout, drawing, PixelBox{0, 0, layout.width, layout.height});
}

bool OverlayLayers::lay_on_processor(const wgpu::CommandEncoder& own, const wgpu::CommandEncoder& encoder,
                                     const PresentLayout& layout, const ProcessorLay::Under& frame,
                                     const KeptDrawing& drawing) {
  const ProcessorLay::Gpu gpu{drawing.instance, drawing.device, drawing.queue};
  if (!frame.pixels.empty()) return processor_.lay(gpu, own, encoder, frame, over_.texture, over_boxes_, drawing.target);
  wgpu::Texture under = frame.frame;
  if (!under) {
    if (!under_over_ || under_over_.GetWidth() != width_ || under_over_.GetHeight() != height_ ||
        under_over_.GetFormat() != format_) {
      under_over_ = render::make_texture(drawing.device, label::kOverlayLayer, width_, height_, format_,
                                         wgpu::TextureUsage::RenderAttachment | wgpu::TextureUsage::CopySrc);
    }
    const auto [r, g, b] = layout.clear;
    const wgpu::RenderPassEncoder pass = render::begin_pass(
        own, label::kOverlayLayer,
        {.view = under_over_.CreateView(), .clear = wgpu::Color{r / 255.0, g / 255.0, b / 255.0, 1.0}});
    draw_under(pass, layout, drawing);
    pass.End();
    under = under_over_;
  }
  return processor_.lay(gpu, own, encoder, {.frame = under}, over_.texture, over_boxes_, drawing.target);
}

}  // namespace player
