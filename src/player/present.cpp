// Where the present lays the canvas in the window, and the frame read back for a shot.
#include <algorithm>
#include <cmath>
#include <utility>

#include "player/frame_renderer.h"
#include "player/present_box.h"
#include "render/read_back.h"

namespace player {

// Takes the largest 16:9 box that fits and rounds its height first, then derives the width from
// that rounded height. A 1000 × 500 window gives h = min(500, 562.5) = 500, w = 889, x =
// floor(55.5) = 55 and y = 0.
CanvasBox centred_box(float width, float height) {
  const float h = std::round(std::min(height, width / 1.7777778f));
  const float w = std::round(h * 16.0f / 9.0f);
  return {std::floor((width - w) / 2.0f), std::floor((height - h) / 2.0f), w, h};
}

// The comparison is exact, with no tolerance: a box off by a fraction of a pixel doesn't count,
// which rules out the ways that copy the frame over the whole window.
bool covers_window(const CanvasBox& box, std::uint32_t width, std::uint32_t height) {
  return box.x == 0 && box.y == 0 && box.width == static_cast<float>(width) && box.height == static_cast<float>(height);
}

std::optional<Scissor> visible_part(const CanvasBox& box, float width, float height) {
  const float left = std::max(box.x, 0.0f), top = std::max(box.y, 0.0f);
  const float right = std::min(box.x + box.width, width), bottom = std::min(box.y + box.height, height);
  // Written as negated comparisons so that a NaN edge also gives none, as an empty box does.
  if (!(right > left) || !(bottom > top)) return std::nullopt;
  const auto whole = [](float v) -> std::uint32_t {
    if (!(v > 0)) return 0;  // negative or NaN
    // Converting a float outside the integer's range is undefined, so the ends are clamped first;
    // the literal rounds to 2^32 as a float.
    if (v >= 4294967295.0f) return 4294967295u;
    return static_cast<std::uint32_t>(v);
  };
  // Both edges are cut down, not the width: 10.6 to 20.4 becomes x = 10 and width 10. A box inside
  // one pixel, 10.2 to 10.8, ends up empty and gives none.
  const std::uint32_t x = whole(left), y = whole(top);
  const std::uint32_t x_end = whole(right), y_end = whole(bottom);
  if (x_end <= x || y_end <= y) return std::nullopt;
  return Scissor{x, y, x_end - x, y_end - y};
}

PresentLayout present_layout(const OverlayState* overlay, bool drawn, std::uint32_t width, std::uint32_t height) {
  const float W = static_cast<float>(width), H = static_cast<float>(height);
  PresentLayout layout;
  layout.width = width;
  layout.height = height;
  layout.page_width = W;
  layout.page_height = H;
  layout.clear = {11, 13, 16};
  std::optional<CanvasBox> placed;
  // The page size divides below, so unless both sides are above zero the window's pixels stand in
  // for the page's.
  if (overlay && overlay->page_width > 0 && overlay->page_height > 0) {
    layout.page_width = overlay->page_width;
    layout.page_height = overlay->page_height;
    if (overlay->canvas) {
      const auto& c = *overlay->canvas;
      const float pw = layout.page_width, ph = layout.page_height;
      // From page units to window pixels, unrounded: x = 100 on a page 800 wide in a window of
      // 1600 becomes 200.
      placed = CanvasBox{c.x * W / pw, c.y * H / ph, c.width * W / pw, c.height * H / ph};
    }
  }
  if (overlay) {
    if (overlay->backdrop) layout.clear = *overlay->backdrop;
    // Kept within the count, so the vertices over the canvas, count less under, can't wrap below
    // zero.
    layout.under = std::min(overlay->under_canvas, overlay->vertex_count);
    layout.count = overlay->vertex_count;
  }
  // An overlay that names no canvas place still gets the centred box; only an undrawn frame or a
  // hiding overlay leaves it out.
  if (drawn && !(overlay && overlay->hides_canvas)) layout.canvas = placed ? *placed : centred_box(W, H);
  return layout;
}

HandedFrame FrameRenderer::handed_frame() const {
  HandedFrame frame = frame_;
  // Pixels are handed over for a carried canvas alone; otherwise the copy's are emptied and frame_
  // keeps its own.
  if (!frame.carried) frame.pixels = {};
  return frame;
}

HandedOverlay FrameRenderer::handed_overlay() {
  if (!overlay_) return {};
  SheetSampling sampling;
  const UploadedPicture* sheet = pictures_.find(overlay_->sheet);
  // The sheet's alpha goes along only while its name and size match the uploaded picture and that
  // picture repeats in neither direction; otherwise sampling stays empty.
  if (sheet != nullptr && overlay_sheet_ && overlay_sheet_->name == overlay_->sheet &&
      overlay_sheet_->width == sheet->width && overlay_sheet_->height == sheet->height && !sheet->repeat_across &&
      !sheet->repeat_down) {
    sampling = {.alpha = &*overlay_sheet_, .nearest = sheet->nearest};
  }
  // State and alpha point into this renderer's own members, so the result must be used before the
  // overlay or its sheet is replaced.
  return {.state = &*overlay_,
          .quads = overlay_vertices_.buffer,
          .sheet = picture_group(overlay_->sheet),
          .sampling = sampling};
}

void FrameRenderer::present(const wgpu::CommandEncoder& encoder, const wgpu::Texture& target,
                            wgpu::TextureFormat format, std::uint32_t width, std::uint32_t height) {
  HandedFrame frame = handed_frame();
  frame.store = &pictures_;
  frame.canvas = &carried_name();
  presenter_.present(encoder, target, format, width, height, frame, handed_overlay());
}

bool FrameRenderer::present_on_processor(const ProcessorWindow& window) {
  HandedFrame frame = handed_frame();
  frame.store = &pictures_;
  frame.canvas = &carried_name();
  return presenter_.present_on_processor(window, frame, handed_overlay());
}

bool FrameRenderer::shows_as_last_present(wgpu::TextureFormat format, std::uint32_t width,
                                          std::uint32_t height) const {
  // Without an overlay the answer is false, and the test also guards the dereference.
  return overlay_ && presenter_.shows_as_last_present(format, width, height, handed_frame(), *overlay_);
}

Result<render::FrameImage> FrameRenderer::read_frame() {
  if (!targets_) return fail("nothing drawn yet");
  pictures_.settle(carried_name());
  const wgpu::Texture texture = frame_.texture;
  // The texture's own size: the canvas may have changed since the targets were made.
  auto image = render::read_texture(gpu_, texture, texture.GetWidth(), texture.GetHeight());
  // The image holds three bytes a pixel, so swapping the first and third of each turns blue-first
  // into red-first; a failed read is returned untouched.
  if (image && texture.GetFormat() == wgpu::TextureFormat::BGRA8Unorm)
    for (std::size_t k = 0; k + 2 < image->pixels.size(); k += 3) std::swap(image->pixels[k], image->pixels[k + 2]);
  return image;
}

}  // namespace player
