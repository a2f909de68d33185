// How a frame reaches the window. First the overlay: through the pictures of it kept, where
// keeping them pays (what drawing the quads costs against laying a kept picture or layers), with
// the boxes to draw again; else the frame by a copy, scaled on the processor, or by the pass.
#include "player/present_way.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "player/overlay_layers.h"
#include "render/gpu_context.h"
#include "render/read_back.h"

namespace player {
namespace {

constexpr std::uint32_t kJoinGap = 8;    // pixels between changed boxes drawn as one
constexpr std::size_t kMostBoxes = 32;   // more are drawn as the one box around them

// Whether the overlay is kept for this window at all.
bool keeps(const PresentFacts& f) {
  // An sRGB window blends in linear light, and its picture laid into it would go through the
  // conversion twice: drawn straight. So is an overlay of no quads (nothing to keep).
  return f.options.keeping && f.overlay != nullptr && f.changes != nullptr && f.overlay->vertex_count > 0 &&
         !render::is_srgb(f.window.format) &&
         f.changes->quad_boxes().size() == (std::size_t{f.overlay->vertex_count} + 5) / 6;
}

// What drawing the quads costs, in pixels filled, counted up to `enough`.
double quads_cost(const PresentFacts& f, double enough) {
  // Drawing the quads fills their rectangles, blended, and costs a software driver for each quad
  // besides (its triangles set up and sorted into tiles) about what filling this many pixels does.
  constexpr double kPixelsAQuad = 256;
  const PresentLayout& layout = f.layout;
  const double scale = static_cast<double>(layout.width) / layout.page_width * layout.height / layout.page_height;
  const double pw = layout.page_width, ph = layout.page_height;
  double cost = 0;
  for (const PageBox& box : f.changes->quad_boxes()) {
    const double across = std::min<double>(box.right, pw) - std::max<double>(box.left, 0);
    const double down = std::min<double>(box.bottom, ph) - std::max<double>(box.top, 0);
    cost += kPixelsAQuad + (across > 0 && down > 0 ? across * down * scale : 0);
    if (cost >= enough) break;
  }
  return cost;
}

// Whether drawing the quads costs more than laying a kept picture of them into the window.
bool fills_window(const PresentFacts& f) {
  // Laying the kept picture into the window fills every pixel once: a few hundred quads over a
  // part of the page (a narrow menu, or one lying mostly below the page) are the cheaper drawn.
  const double window = static_cast<double>(f.layout.width) * f.layout.height;
  return quads_cost(f, window) >= window;
}

// Whether the canvas has a new picture after one already shown (a game drawing every frame).
bool new_canvas(const PresentFacts& f) {
  return f.layout.canvas && f.kept.shown_frame && *f.kept.shown_frame != f.frame.number;
}

// Whether the canvas has a new picture and drawing the overlay's quads costs more than laying the
// layers kept over and under it (`processor_lays`: the layer over the canvas is blended on the
// processor over the canvas's pixels, held there, covering the window).
bool layers_pay(const PresentFacts& f, bool processor_lays) {
  const PresentLayout& layout = f.layout;
  if (!f.options.layering || !new_canvas(f)) return false;
  // Laying the layers fills the box around the quads over the canvas once, and, where quads lie
  // under it, the window outside the canvas.
  const auto& boxes = f.changes->quad_boxes();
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
    // the copies around it, where the GPU draws the layer. (Nothing under the canvas shows.)
    constexpr double kProcessorShare = 8;      // a pass's cost a pixel over the processor's blend's
    constexpr double kProcessorLayPixels = 4096;  // the copies and the wait, as pixels a pass fills
    const double fixed = f.window.in_memory ? 0 : kProcessorLayPixels;
    laid = std::min(laid, quads_area * scale) / kProcessorShare + fixed;
  } else if (layout.under > 0) {
    for (const PixelBox& part : around_canvas(layout)) laid += static_cast<double>(part.area());
  }
  return quads_cost(f, laid) >= laid;
}

// The boxes where the overlay's quads changed, and the canvas's box with them when it has a new
// picture; none past half the window.
std::optional<std::vector<PixelBox>> changed(const PresentFacts& f, bool with_canvas) {
  const PresentLayout& layout = f.layout;
  if (f.changes->whole()) return std::nullopt;
  const float scale_x = static_cast<float>(layout.width) / layout.page_width;
  const float scale_y = static_cast<float>(layout.height) / layout.page_height;
  std::vector<PixelBox> boxes;
  for (const PageBox& box : f.changes->boxes())
    if (const auto in_window = window_box(box, scale_x, scale_y, layout.width, layout.height)) boxes.push_back(*in_window);
  if (layout.canvas && with_canvas) {
    const auto visible =
        visible_part(*layout.canvas, static_cast<float>(layout.width), static_cast<float>(layout.height));
    if (visible) boxes.push_back({visible->x, visible->y, visible->x + visible->width, visible->y + visible->height});
  }
  boxes = joined_boxes(std::move(boxes), kJoinGap, kMostBoxes);
  std::uint64_t area = 0;
  for (const PixelBox& box : boxes) area += box.area();
  // Past half the window, the quads outside the boxes would be most of them anyway.
  if (area * 2 > std::uint64_t{layout.width} * layout.height) return std::nullopt;
  return boxes;
}

// Whether the frame goes into the window by a copy: a carried canvas, or what the passes drew
// (opaque, their clear and blends keep its alpha whole), over the whole window pixel for pixel in
// its format, where copies go into the window (the quads under it never show).
bool copies_frame(const PresentFacts& f) {
  const PresentLayout& layout = f.layout;
  return f.options.copying && layout.canvas && f.window.takes_copies && f.frame.drawn &&
         f.frame.format == f.window.format && f.frame.width == layout.width && f.frame.height == layout.height &&
         covers_window(*layout.canvas, layout.width, layout.height);
}

// Whether the carried canvas can be scaled on the processor into its box of the window: a box of
// whole pixels in the window where no pixel's centre lies on a texel's edge, so that the present's
// nearest sampling takes every pixel from one texel the processor finds alike.
bool scales_canvas(const PresentFacts& f) {
  const PresentLayout& layout = f.layout;
  const auto& frame = f.frame;
  if (!frame.carried || !layout.canvas || !f.window.takes_copies ||
      f.window.format != wgpu::TextureFormat::BGRA8Unorm || frame.format != f.window.format || frame.width == 0 ||
      frame.height == 0 || frame.held_bytes != std::size_t{frame.width} * frame.height * 4)
    return false;
  const CanvasBox& box = *layout.canvas;
  const auto whole = [](float v) { return v >= 0 && v < 65536 && v == std::floor(v); };
  if (!whole(box.x) || !whole(box.y) || !whole(box.width) || !whole(box.height) ||
      double{box.x} + box.width > layout.width || double{box.y} + box.height > layout.height)
    return false;
  const auto across = static_cast<std::uint32_t>(box.width), down = static_cast<std::uint32_t>(box.height);
  return across > 0 && down > 0 && !nearest_ties(frame.width, across) && !nearest_ties(frame.height, down);
}

// Whether the carried canvas's pixels, held by the processor, cover the window pixel for pixel.
bool held_covering(const PresentFacts& f) {
  return f.frame.carried && copies_frame(f) && f.frame.held_bytes == std::size_t{f.layout.width} * f.layout.height * 4;
}

// Whether the carried canvas is scaled on the processor into a box that is the whole window.
bool scales_over_window(const PresentFacts& f) {
  const PresentLayout& layout = f.layout;
  // (the scaled rows then lie in their region with nothing between them)
  return layout.canvas && covers_window(*layout.canvas, layout.width, layout.height) &&
         render::padded_row_bytes(layout.width) == std::uint64_t{layout.width} * 4 && scales_canvas(f);
}

// Whether the carried canvas is scaled into its box of a window in the processor's memory with
// nothing of the overlay under it: the window around the box is the page's colour, written there
// with the scaled rows, and the layer over the canvas is blended over both.
bool scales_into_memory(const PresentFacts& f) {
  return f.window.in_memory && f.layout.under == 0 && scales_canvas(f);
}

// Whether the layer over the canvas is blended into the window on the processor: the frame is
// copied (the GPU is one), copies go into the window, and its pixels are four bytes of colour.
bool lays_on_processor(const PresentFacts& f) {
  return f.options.copying && f.options.processor_lays && f.window.takes_copies &&
         (f.window.format == wgpu::TextureFormat::BGRA8Unorm || f.window.format == wgpu::TextureFormat::RGBA8Unorm);
}

PresentWay way_of(Way way, std::optional<std::vector<PixelBox>> boxes = std::nullopt, bool changed_much = false,
                  bool copies = false) {
  return {.way = way, .boxes = std::move(boxes), .changed_much = changed_much, .copies_frame = copies};
}

// The kept picture's way, or the layers', where the kept pictures serve this present.
PresentWay kept_way(const PresentFacts& f) {
  if (f.options.layering && new_canvas(f)) {
    auto boxes = changed(f, false);
    const bool much = !boxes;
    if (much && f.kept.changed_much) return way_of(Way::let_go);
    if (!f.kept.layers_fit) boxes.reset();
    PresentWay way = way_of(Way::layered, std::move(boxes), much, copies_frame(f));
    if (!lays_on_processor(f))
      way.way = Way::layered;
    else if (held_covering(f))
      way.way = Way::laid_over_held;
    else if (scales_over_window(f) || scales_into_memory(f))
      way.way = Way::laid_over_scaled;
    else if (way.copies_frame)
      way.way = Way::laid_over_frame;
    else
      way.way = Way::laid_over_drawn;
    return way;
  }
  auto boxes = changed(f, !f.kept.picture_frame || *f.kept.picture_frame != f.frame.number);
  const bool much = !boxes;
  if (much && f.kept.changed_much) return way_of(Way::let_go);
  if (much || !f.kept.picture_fits) return way_of(Way::kept_whole, std::nullopt, much);
  const Way way = boxes->empty() ? Way::kept_as_is : Way::kept_changed;
  return way_of(way, std::move(boxes));
}

}  // namespace

PresentWay present_way(const PresentFacts& f) {
  // Over a carried canvas's pixels the layer is blended with no wait for the GPU's frame: the kept
  // layers then pay for far fewer quads.
  const bool processor_lays =
      lays_on_processor(f) && (held_covering(f) || scales_over_window(f) || scales_into_memory(f));
  if (keeps(f) && (fills_window(f) || layers_pay(f, processor_lays))) return kept_way(f);
  if (copies_frame(f)) return way_of(Way::copy, std::nullopt, false, true);
  if (scales_canvas(f)) return way_of(Way::scale);
  return way_of(Way::pass);
}

PresentedOverlay presented_overlay(const PresentWay& way) {
  using How = PresentedOverlay::How;
  switch (way.way) {
    case Way::kept_whole:
      return {.how = How::kept_whole};
    case Way::kept_changed:
      return {.how = How::kept_changed, .boxes = way.boxes.value_or(std::vector<PixelBox>{})};
    case Way::kept_as_is:
      return {.how = How::kept_as_is};
    case Way::layered:
    case Way::laid_over_held:
    case Way::laid_over_scaled:
    case Way::laid_over_frame:
    case Way::laid_over_drawn:
      return {.how = How::layered, .boxes = way.boxes.value_or(std::vector<PixelBox>{})};
    default:
      return {};
  }
}

}  // namespace player
