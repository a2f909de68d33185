// How the present goes through the kept pictures of the page overlay: whether keeping them pays
// (what drawing the quads costs against laying a kept picture or layers), and where to draw again.
#include <algorithm>
#include <utility>

#include "player/overlay_kept.h"
#include "render/gpu_context.h"

namespace player {
namespace {

constexpr std::uint32_t kJoinGap = 8;       // pixels between changed places drawn as one
constexpr std::size_t kMostPlaces = 32;     // more are drawn as the one box around them

}  // namespace

bool KeptOverlay::keeps(wgpu::TextureFormat format, const OverlayState& overlay) const {
  // An sRGB window blends in linear light, and its picture laid into it would go through the
  // conversion twice: drawn straight. So is an overlay of no quads (nothing to keep).
  return keeping_ && overlay.vertex_count > 0 && !render::is_srgb(format) &&
         changes_.quad_boxes().size() == (std::size_t{overlay.vertex_count} + 5) / 6;
}

bool KeptOverlay::serves(wgpu::TextureFormat format, const OverlayState& overlay, const PresentLayout& layout,
                         std::uint64_t frame, bool processor_lays) const {
  return keeps(format, overlay) && (fills_window(layout) || layers_pay(layout, frame, processor_lays));
}

double KeptOverlay::quads_cost(const PresentLayout& layout, double enough) const {
  // Drawing the quads fills their rectangles, blended, and costs a software driver for each quad
  // besides (its triangles set up and sorted into tiles) about what filling this many pixels does.
  constexpr double kPixelsAQuad = 256;
  const double scale = static_cast<double>(layout.width) / layout.page_width * layout.height / layout.page_height;
  const double pw = layout.page_width, ph = layout.page_height;
  double cost = 0;
  for (const PageBox& box : changes_.quad_boxes()) {
    const double across = std::min<double>(box.right, pw) - std::max<double>(box.left, 0);
    const double down = std::min<double>(box.bottom, ph) - std::max<double>(box.top, 0);
    cost += kPixelsAQuad + (across > 0 && down > 0 ? across * down * scale : 0);
    if (cost >= enough) break;
  }
  return cost;
}

bool KeptOverlay::fills_window(const PresentLayout& layout) const {
  // Laying the kept picture into the window fills every pixel once: a few hundred quads over a
  // part of the page (a narrow menu, or one lying mostly below the page) are the cheaper drawn.
  const double window = static_cast<double>(layout.width) * layout.height;
  return quads_cost(layout, window) >= window;
}

bool KeptOverlay::layers_pay(const PresentLayout& layout, std::uint64_t frame, bool processor_lays) const {
  if (!layering_ || !layout.canvas || !shown_frame_ || *shown_frame_ == frame) return false;
  // Laying the layers fills the box around the quads over the canvas once, and, where quads lie
  // under it, the window outside the canvas.
  const auto& boxes = changes_.quad_boxes();
  PageBox around{layout.page_width, layout.page_height, 0, 0};
  double quads_area = 0;
  for (std::size_t q = layout.under / 6; q < boxes.size(); ++q) {
    const PageBox cut{std::max(boxes[q].left, 0.0f), std::max(boxes[q].top, 0.0f),
                      std::min(boxes[q].right, layout.page_width), std::min(boxes[q].bottom, layout.page_height)};
    around.left = std::min(around.left, cut.left);
    around.top = std::min(around.top, cut.top);
    around.right = std::max(around.right, cut.right);
    around.bottom = std::max(around.bottom, cut.bottom);
    if (cut.right > cut.left && cut.bottom > cut.top)
      quads_area += static_cast<double>(cut.right - cut.left) * (cut.bottom - cut.top);
  }
  const double scale = static_cast<double>(layout.width) / layout.page_width * layout.height / layout.page_height;
  double laid = around.right > around.left && around.bottom > around.top
                    ? static_cast<double>(around.right - around.left) * (around.bottom - around.top) * scale
                    : 0;
  if (processor_lays) {
    // Blended over the canvas's pixels on the processor within the quads' boxes, at a few
    // instructions a pixel where a software driver's pass shades each at several times that; with
    // the copies around it. (Nothing under the canvas shows.)
    constexpr double kProcessorShare = 8;      // a pass's cost a pixel over the processor's blend's
    constexpr double kProcessorLayPixels = 4096;  // the copies and the wait, as pixels a pass fills
    laid = std::min(laid, quads_area * scale) / kProcessorShare + kProcessorLayPixels;
  } else if (layout.under > 0) {
    for (const PixelBox& part : around_canvas(layout)) laid += static_cast<double>(part.area());
  }
  return quads_cost(layout, laid) >= laid;
}

bool KeptOverlay::shows_as_last_present(wgpu::TextureFormat format, const OverlayState& overlay,
                                        const PresentLayout& layout, std::uint64_t frame) const {
  if (!serves(format, overlay, layout, frame) || !fits(layout, format, overlay)) return false;
  const auto places = places_changed(layout, frame);
  return places && places->empty();
}

std::optional<std::vector<PixelBox>> KeptOverlay::places_changed(const PresentLayout& layout,
                                                                  std::uint64_t frame) const {
  return changed(layout, !picture_ || picture_->frame != frame);
}

std::optional<std::vector<PixelBox>> KeptOverlay::changed(const PresentLayout& layout, bool new_canvas) const {
  if (changes_.whole()) return std::nullopt;
  const float scale_x = static_cast<float>(layout.width) / layout.page_width;
  const float scale_y = static_cast<float>(layout.height) / layout.page_height;
  std::vector<PixelBox> places;
  for (const PageBox& box : changes_.boxes())
    if (const auto place = window_box(box, scale_x, scale_y, layout.width, layout.height)) places.push_back(*place);
  if (layout.canvas && new_canvas) {
    const auto visible =
        visible_part(*layout.canvas, static_cast<float>(layout.width), static_cast<float>(layout.height));
    if (visible) places.push_back({visible->x, visible->y, visible->x + visible->width, visible->y + visible->height});
  }
  places = joined_boxes(std::move(places), kJoinGap, kMostPlaces);
  std::uint64_t area = 0;
  for (const PixelBox& place : places) area += place.area();
  // Past half the window, the quads outside the places would be most of them anyway.
  if (area * 2 > std::uint64_t{layout.width} * layout.height) return std::nullopt;
  return places;
}

}  // namespace player
