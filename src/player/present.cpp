#include <algorithm>
#include <cmath>
#include <utility>

#include "player/labels.h"
#include "player/frame_renderer.h"
#include "render/gpu_objects.h"
#include "player/present_box.h"
#include "player/processor_lay.h"
#include "render/read_back.h"

namespace player {

CanvasBox centred_box(float width, float height) {
  const float h = std::round(std::min(height, width / 1.7777778f));
  const float w = std::round(h * 16.0f / 9.0f);
  return {std::floor((width - w) / 2.0f), std::floor((height - h) / 2.0f), w, h};
}

bool covers_window(const CanvasBox& box, std::uint32_t width, std::uint32_t height) {
  return box.x == 0 && box.y == 0 && box.width == static_cast<float>(width) && box.height == static_cast<float>(height);
}

std::optional<Scissor> visible_part(const CanvasBox& box, float width, float height) {
  const float left = std::max(box.x, 0.0f), top = std::max(box.y, 0.0f);
  const float right = std::min(box.x + box.width, width), bottom = std::min(box.y + box.height, height);
  if (!(right > left) || !(bottom > top)) return std::nullopt;
  const auto whole = [](float v) -> std::uint32_t {
    if (!(v > 0)) return 0;  // negative or NaN
    if (v >= 4294967295.0f) return 4294967295u;
    return static_cast<std::uint32_t>(v);
  };
  const std::uint32_t x = whole(left), y = whole(top);
  const std::uint32_t x_end = whole(right), y_end = whole(bottom);
  if (x_end <= x || y_end <= y) return std::nullopt;
  return Scissor{x, y, x_end - x, y_end - y};
}

void FrameRenderer::draw_overlay_quads(const wgpu::RenderPassEncoder& pass, std::uint32_t first,
                                       std::uint32_t end, float width, float height) {
  if (first >= end || !overlay_) return;
  pass.SetViewport(0, 0, width, height, 0, 1);
  pass.SetScissorRect(0, 0, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
  pass.SetPipeline(present_pipeline(current_present_format_, PresentProgram::over));
  pass.SetBindGroup(0, picture_group(overlay_->sheet));
  pass.SetBindGroup(1, view_group_);
  pass.SetVertexBuffer(0, overlay_vertices_.buffer);
  pass.Draw(end - first, 1, first, 0);
}

PresentLayout FrameRenderer::lay_out(std::uint32_t width, std::uint32_t height) const {
  const float W = static_cast<float>(width), H = static_cast<float>(height);
  PresentLayout layout;
  layout.width = width;
  layout.height = height;
  layout.page_width = W;
  layout.page_height = H;
  layout.clear = {11, 13, 16};
  std::optional<CanvasBox> placed;
  if (overlay_ && overlay_->page_width > 0 && overlay_->page_height > 0) {
    layout.page_width = overlay_->page_width;
    layout.page_height = overlay_->page_height;
    if (overlay_->canvas) {
      const auto& c = *overlay_->canvas;
      const float pw = layout.page_width, ph = layout.page_height;
      placed = CanvasBox{c.x * W / pw, c.y * H / ph, c.width * W / pw, c.height * H / ph};
    }
  }
  if (overlay_) {
    if (overlay_->backdrop) layout.clear = *overlay_->backdrop;
    layout.under = std::min(overlay_->under_canvas, overlay_->vertex_count);
    layout.count = overlay_->vertex_count;
  }
  if (targets_ && !(overlay_ && overlay_->hides_canvas)) layout.canvas = placed ? *placed : centred_box(W, H);
  return layout;
}

void FrameRenderer::bind_layout(PresentLayout& layout) {
  if (overlay_) {
    const float view[4] = {2 / layout.page_width, -2 / layout.page_height, -1, 1};
    gpu_.queue.WriteBuffer(view_buffer_, 0, view, sizeof view);
  }
  if (layout.canvas) layout.shown = render::picture_group(gpu_.device, picture_layout_, label::kShown, shown_view(), nearest_);
}

void FrameRenderer::draw_canvas(const wgpu::RenderPassEncoder& pass, const PresentLayout& layout,
                                const std::optional<PixelBox>& within) {
  if (!layout.canvas) return;
  const CanvasBox& box = *layout.canvas;
  auto visible = visible_part(box, static_cast<float>(layout.width), static_cast<float>(layout.height));
  if (!visible) return;
  if (within) {
    const std::uint32_t left = std::max(visible->x, within->left), top = std::max(visible->y, within->top);
    const std::uint32_t right = std::min(visible->x + visible->width, within->right);
    const std::uint32_t bottom = std::min(visible->y + visible->height, within->bottom);
    if (right <= left || bottom <= top) return;
    visible = Scissor{left, top, right - left, bottom - top};
  }
  pass.SetViewport(box.x, box.y, box.width, box.height, 0, 1);
  pass.SetScissorRect(visible->x, visible->y, visible->width, visible->height);
  pass.SetPipeline(present_pipeline(current_present_format_, PresentProgram::shown));
  pass.SetBindGroup(0, layout.shown);
  pass.Draw(4, 1, 0, 0);
}

void FrameRenderer::draw_page(const wgpu::RenderPassEncoder& pass, const PresentLayout& layout) {
  const float W = static_cast<float>(layout.width), H = static_cast<float>(layout.height);
  draw_overlay_quads(pass, 0, layout.under, W, H);
  draw_canvas(pass, layout, std::nullopt);
  draw_overlay_quads(pass, layout.under, layout.count, W, H);
}

void FrameRenderer::present(const wgpu::CommandEncoder& encoder, const wgpu::Texture& target,
                            wgpu::TextureFormat format, std::uint32_t width, std::uint32_t height) {
  current_present_format_ = format;
  // The next carried canvas is kept in this window's byte order, to be copied into it.
  if (copying_canvas_) host_picture_format_ = copied_format(format);
  last_present_copied_ = false;
  PresentLayout layout = lay_out(width, height);
  bind_layout(layout);
  // Over a carried canvas's pixels the layer is blended with no wait for the GPU's frame: the
  // kept layers then pay for far fewer quads.
  const bool processor_lays = lays_layer_on_processor(target) &&
                              (!carried_pixels_covering(target, layout).empty() || scales_over_window(target, layout));
  if (overlay_ && kept_overlay_.serves(format, *overlay_, layout, frames_drawn_, processor_lays)) {
    // (the canvas's held pixels go into its texture only where the kept drawing samples it)
    kept_overlay_.present(encoder, target.CreateView(), format, *overlay_, layout, frames_drawn_,
                          kept_drawing(layout, target));
    return;
  }
  kept_overlay_.presented_straight(frames_drawn_);
  if (copies_canvas_into(target, format, layout)) {
    copy_canvas(encoder, target, layout);
    last_present_copied_ = true;
    return;
  }
  if (scales_canvas_into(target, format, layout)) {
    scale_canvas(encoder, target, layout);
    last_present_copied_ = true;
    return;
  }
  pictures_.settle(carried_name_);
  const auto [r, g, b] = layout.clear;
  const wgpu::RenderPassEncoder pass = render::begin_pass(
      encoder, label::kShown, {.view = target.CreateView(), .clear = wgpu::Color{r / 255.0, g / 255.0, b / 255.0, 1.0}});
  draw_page(pass, layout);
  pass.End();
}

bool FrameRenderer::shows_as_last_present(wgpu::TextureFormat format, std::uint32_t width,
                                          std::uint32_t height) const {
  return overlay_ && kept_overlay_.shows_as_last_present(format, *overlay_, lay_out(width, height), frames_drawn_);
}

KeptDrawing FrameRenderer::kept_drawing(const PresentLayout& layout, const wgpu::Texture& target) {
  return {.instance = gpu_.instance,
          .device = gpu_.device,
          .queue = gpu_.queue,
          .picture_layout = picture_layout_,
          .nearest = nearest_,
          .shown = present_pipeline(current_present_format_, PresentProgram::shown),
          .over = present_pipeline(current_present_format_, PresentProgram::over),
          .laid = present_pipeline(current_present_format_, PresentProgram::laid),
          .over_layer = present_pipeline(kOverLayerFormat, PresentProgram::over),
          .white = default_picture_,
          .sheet = picture_group(overlay_->sheet),
          .view = view_group_,
          .quads = overlay_vertices_.buffer,
          .draw_page =
              [this, &layout](const wgpu::RenderPassEncoder& pass) {
                pictures_.settle(carried_name_);
                draw_page(pass, layout);
              },
          .draw_canvas =
              [this, &layout](const wgpu::RenderPassEncoder& pass, const PixelBox& place) {
                pictures_.settle(carried_name_);
                draw_canvas(pass, layout, place);
              },
          .copy_canvas = [this, &layout, target](const wgpu::CommandEncoder& encoder) {
            if (!copies_canvas_into(target, current_present_format_, layout)) return false;
            copy_frame(encoder, target, layout);
            return true;
          },
          .lays_on_processor = lays_layer_on_processor(target),
          .frame_covering = [this, &layout, target]() -> wgpu::Texture {
            if (!copies_canvas_into(target, current_present_format_, layout)) return {};
            pictures_.settle(carried_name_);
            return frame_texture();
          },
          .frame_pixels = [this, &layout, target]() -> ProcessorLay::Under {
            const auto copy = [this, &layout, target](const wgpu::CommandEncoder& encoder) {
              copy_frame(encoder, target, layout);
            };
            if (const auto pixels = carried_pixels_covering(target, layout); !pixels.empty())
              return {.pixels = pixels, .copy = copy};
            if (!scales_over_window(target, layout)) return {};
            const render::PixelUploads::Room room = scale_into_room(layout);
            const auto put = [this, &layout, target](const wgpu::CommandEncoder& encoder) {
              put_scaled(encoder, target, layout);
            };
            return {.pixels = {room.bytes, room.stride * layout.height}, .copy = put};
          },
          .target = target};
}

std::span<const std::uint8_t> FrameRenderer::carried_pixels_covering(const wgpu::Texture& target,
                                                                     const PresentLayout& layout) const {
  if (!carried_ || frame_texture().Get() != carried_->texture.Get() ||
      !copies_canvas_into(target, current_present_format_, layout) ||
      carried_pixels_.size() != std::size_t{layout.width} * layout.height * 4)
    return {};
  return carried_pixels_.view();
}

bool FrameRenderer::scales_over_window(const wgpu::Texture& target, const PresentLayout& layout) const {
  // (the scaled rows then lie in their room with nothing between them)
  return layout.canvas && covers_window(*layout.canvas, layout.width, layout.height) &&
         render::padded_row_bytes(layout.width) == std::uint64_t{layout.width} * 4 &&
         scales_canvas_into(target, current_present_format_, layout);
}

bool FrameRenderer::lays_layer_on_processor(const wgpu::Texture& target) const {
  return copying_canvas_ && options_.layers_on_processor && (target.GetUsage() & wgpu::TextureUsage::CopyDst) &&
         (current_present_format_ == wgpu::TextureFormat::BGRA8Unorm ||
          current_present_format_ == wgpu::TextureFormat::RGBA8Unorm);
}

Result<render::FrameImage> FrameRenderer::read_frame() {
  if (!targets_) return fail("nothing drawn yet");
  pictures_.settle(carried_name_);
  const wgpu::Texture texture = frame_texture();
  // The texture's own size: the canvas may have changed since the targets were made.
  auto image = render::read_texture(gpu_, texture, texture.GetWidth(), texture.GetHeight());
  if (image && texture.GetFormat() == wgpu::TextureFormat::BGRA8Unorm)
    for (std::size_t k = 0; k + 2 < image->pixels.size(); k += 3) std::swap(image->pixels[k], image->pixels[k + 2]);
  return image;
}

}  // namespace player
