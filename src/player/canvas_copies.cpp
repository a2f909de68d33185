// A frame that is a carried 2D canvas: kept as the canvas's picture, no pass drawing it again, and
// presented by copying it into a window of its size, or scaling it on the processor into its box
// and copying that there, instead of a pass that samples it over every pixel (which a software
// driver shades on the processor, many times the cost of the copies).
#include <bit>
#include <cmath>
#include <cstring>
#include <span>

#include <emmintrin.h>

#include "player/frame_renderer.h"
#include "player/frame_walk.h"
#include "player/labels.h"
#include "render/gpu_objects.h"

namespace player {

bool nearest_ties(std::uint32_t texels, std::uint32_t pixels) {
  // Pixel i's centre falls on texel (2i + 1) · texels / (2 · pixels); it is a whole number for
  // some odd 2i + 1 below 2 · pixels exactly when texels holds more factors of two than pixels.
  return std::countr_zero(texels) > std::countr_zero(pixels);
}

const UploadedPicture* FrameRenderer::carried_canvas(const Walk& walk) const {
  if (!copying_canvas_ || !targets_ || walk.ui.size() != 1 || !walk.world.empty() || !walk.casters.empty() ||
      !walk.post.empty())
    return nullptr;
  const Targets& t = *targets_;
  const UiDraw& ui = walk.ui.front();
  const UploadedPicture* picture = pictures_.find(ui.sheet);
  if (ui.sheet != carried_name_ || picture == nullptr || t.samples != 1 || t.scaled_width != t.width ||
      picture->width != t.width || picture->height != t.height || ui.count != 6)
    return nullptr;
  // tap.js's one quad over the whole picture: every pixel's centre on a texel's, the vertex
  // colour white, so the pass would write each texel as it is (an opaque picture over the clear).
  const float w = static_cast<float>(t.width), h = static_cast<float>(t.height);
  const std::array<float, 4> view{2 / w, -2 / h, -1, 1};
  if (ui.view != view) return nullptr;
  constexpr float kCorners[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
  for (std::size_t v = 0; v < 6; ++v) {
    stream::QuadVertex vertex;
    std::memcpy(&vertex, walk.ui_bytes.data() + (ui.first + v) * stream::kVertexBytes, sizeof vertex);
    const auto [across, down] = kCorners[v];
    if (vertex.x != across * w || vertex.y != down * h || vertex.u != across || vertex.v != down || vertex.r != 255 ||
        vertex.g != 255 || vertex.b != 255 || vertex.a != 255)
      return nullptr;
  }
  return picture;
}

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

wgpu::TextureFormat copied_format(wgpu::TextureFormat window) {
  return window == wgpu::TextureFormat::BGRA8Unorm ? window : wgpu::TextureFormat::RGBA8Unorm;
}

wgpu::Texture FrameRenderer::frame_texture() const {
  if (carried_) return carried_->texture;
  if (!targets_) return nullptr;
  return targets_->brought_down ? targets_->brought_down : targets_->picture;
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
