// The present: how a frame reaches the window. A carried canvas goes into a window of its size by a
// copy, or is scaled on the processor into its box and copied there, instead of a pass that
// samples it over every pixel (which a software driver shades on the processor, many times the
// cost of the copies); the page overlay goes straight, or through the pictures of it kept.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <utility>

#include <emmintrin.h>

#include "player/frame_renderer.h"
#include "player/labels.h"
#include "player/present_box.h"
#include "player/processor_lay.h"
#include "render/gpu_objects.h"
#include "render/read_back.h"

namespace player {
namespace {

// One row of the canvas into a row of its box: the texel of `columns` under each pixel.
void scale_row(const std::uint8_t* from, std::uint32_t width, std::uint8_t* to,
               std::span<const std::uint32_t> columns) {
  const auto across = static_cast<std::uint32_t>(columns.size());
  if (across == 2 * width) {
    // Twice the size: each pixel twice, four a turn.
    std::uint32_t x = 0;
    for (; x + 4 <= width; x += 4) {
      const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x * 4));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x * 8), _mm_unpacklo_epi32(four, four));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x * 8 + 16), _mm_unpackhi_epi32(four, four));
    }
    for (; x < width; ++x) {
      std::memcpy(to + x * 8, from + x * 4, 4);
      std::memcpy(to + x * 8 + 4, from + x * 4, 4);
    }
    return;
  }
  for (std::uint32_t x = 0; x < across; ++x) std::memcpy(to + std::size_t{x} * 4, from + std::size_t{columns[x]} * 4, 4);
}

}  // namespace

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

bool FrameRenderer::copies_canvas_into(const wgpu::Texture& target, wgpu::TextureFormat format,
                                       const PresentLayout& layout) const {
  if (!copying_canvas_ || !layout.canvas || !(target.GetUsage() & wgpu::TextureUsage::CopyDst)) return false;
  // The frame (a carried canvas, or what the passes drew: opaque, their clear and blends keep its
  // alpha whole) over the whole window, pixel for pixel: the quads under it never show.
  const wgpu::Texture frame = frame_texture();
  return frame && frame.GetFormat() == format && frame.GetWidth() == layout.width &&
         frame.GetHeight() == layout.height && covers_window(*layout.canvas, layout.width, layout.height);
}

void FrameRenderer::copy_frame(const wgpu::CommandEncoder& encoder, const wgpu::Texture& target,
                               const PresentLayout& layout) {
  if (carried_ && pictures_.copy_held(carried_name_, encoder, target)) return;
  wgpu::TexelCopyTextureInfo from;
  from.texture = frame_texture();
  wgpu::TexelCopyTextureInfo to;
  to.texture = target;
  const wgpu::Extent3D size{layout.width, layout.height, 1};
  encoder.CopyTextureToTexture(&from, &to, &size);
}

void FrameRenderer::copy_canvas(const wgpu::CommandEncoder& encoder, const wgpu::Texture& target,
                                const PresentLayout& layout) {
  copy_frame(encoder, target, layout);
  draw_quads_over_canvas(encoder, target, layout);
}

void FrameRenderer::draw_quads_over_canvas(const wgpu::CommandEncoder& encoder, const wgpu::Texture& target,
                                           const PresentLayout& layout) {
  if (layout.count > layout.under) {
    const wgpu::RenderPassEncoder pass = render::begin_pass(encoder, label::kShown, {.view = target.CreateView()});
    draw_overlay_quads(pass, layout.under, layout.count, static_cast<float>(layout.width),
                       static_cast<float>(layout.height));
    pass.End();
  }
}

bool FrameRenderer::scales_canvas_into(const wgpu::Texture& target, wgpu::TextureFormat format,
                                       const PresentLayout& layout) const {
  if (!carried_ || !layout.canvas || !(target.GetUsage() & wgpu::TextureUsage::CopyDst) ||
      format != wgpu::TextureFormat::BGRA8Unorm || carried_->format != format || carried_->width == 0 ||
      carried_->height == 0 || carried_pixels_.size() != std::size_t{carried_->width} * carried_->height * 4)
    return false;
  const CanvasBox& box = *layout.canvas;
  const auto whole = [](float v) { return v >= 0 && v < 65536 && v == std::floor(v); };
  if (!whole(box.x) || !whole(box.y) || !whole(box.width) || !whole(box.height) ||
      double{box.x} + box.width > layout.width || double{box.y} + box.height > layout.height)
    return false;
  const auto across = static_cast<std::uint32_t>(box.width), down = static_cast<std::uint32_t>(box.height);
  return across > 0 && down > 0 && !nearest_ties(carried_->width, across) && !nearest_ties(carried_->height, down);
}

render::PixelUploads::Room FrameRenderer::scale_into_room(const PresentLayout& layout) {
  const CanvasBox& box = *layout.canvas;
  const auto across = static_cast<std::uint32_t>(box.width), down = static_cast<std::uint32_t>(box.height);
  const std::uint32_t width = carried_->width, height = carried_->height;
  // The texel under each pixel's centre, as the present's nearest sampling takes it: the canvas's
  // rows laid out once each, a row that repeats the one above copied.
  const auto texel = [](std::uint32_t i, std::uint32_t texels, std::uint32_t pixels) {
    return static_cast<std::uint32_t>((std::uint64_t{2} * i + 1) * texels / (std::uint64_t{2} * pixels));
  };
  scaled_columns_.resize(across);
  for (std::uint32_t x = 0; x < across; ++x) scaled_columns_[x] = texel(x, width, across);
  const render::PixelUploads::Room room = scaled_uploads_.room(across, down);
  std::uint32_t last_row = height;
  for (std::uint32_t y = 0; y < down; ++y) {
    std::uint8_t* row = room.bytes + y * room.stride;
    const std::uint32_t from_row = texel(y, height, down);
    if (from_row == last_row) {
      std::memcpy(row, row - room.stride, std::size_t{across} * 4);
      continue;
    }
    last_row = from_row;
    scale_row(carried_pixels_.data() + std::size_t{from_row} * width * 4, width, row, scaled_columns_);
  }
  return room;
}

void FrameRenderer::put_scaled(const wgpu::CommandEncoder& encoder, const wgpu::Texture& target,
                               const PresentLayout& layout) {
  const CanvasBox& box = *layout.canvas;
  const auto left = static_cast<std::uint32_t>(box.x), top = static_cast<std::uint32_t>(box.y);
  const auto across = static_cast<std::uint32_t>(box.width), down = static_cast<std::uint32_t>(box.height);
  // Into the window straight from the upload's buffer; through a texture of its own where the
  // pixels had to wait in the processor's memory (the queue's write comes before the commands).
  if (scaled_uploads_.copy(encoder, target, {left, top, 0})) return;
  if (!scaled_canvas_ || scaled_canvas_.GetWidth() != across || scaled_canvas_.GetHeight() != down) {
    scaled_canvas_ = render::make_texture(gpu_.device, label::kScaledCanvas, across, down,
                                          wgpu::TextureFormat::BGRA8Unorm,
                                          wgpu::TextureUsage::CopyDst | wgpu::TextureUsage::CopySrc);
  }
  scaled_uploads_.send(scaled_canvas_);
  wgpu::TexelCopyTextureInfo from;
  from.texture = scaled_canvas_;
  wgpu::TexelCopyTextureInfo to;
  to.texture = target;
  to.origin = {left, top, 0};
  const wgpu::Extent3D size{across, down, 1};
  encoder.CopyTextureToTexture(&from, &to, &size);
}

void FrameRenderer::scale_canvas(const wgpu::CommandEncoder& encoder, const wgpu::Texture& target,
                                 const PresentLayout& layout) {
  scale_into_room(layout);
  // What lies outside the box (the pass's colour, the quads under the canvas) drawn first.
  if (!covers_window(*layout.canvas, layout.width, layout.height)) {
    const auto [r, g, b] = layout.clear;
    const wgpu::RenderPassEncoder pass = render::begin_pass(
        encoder, label::kShown,
        {.view = target.CreateView(), .clear = wgpu::Color{r / 255.0, g / 255.0, b / 255.0, 1.0}});
    draw_overlay_quads(pass, 0, layout.under, static_cast<float>(layout.width), static_cast<float>(layout.height));
    pass.End();
  }
  put_scaled(encoder, target, layout);
  draw_quads_over_canvas(encoder, target, layout);
}

}  // namespace player
