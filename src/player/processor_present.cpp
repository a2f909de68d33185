// The present on the processor: a carried canvas the processor holds goes into a window's picture
// in its memory, copied or scaled, with nothing recorded for the GPU.
#include <cstring>

#include "player/presenter.h"
#include "player/processor_around.h"

namespace player {

bool Presenter::present_on_processor(const ProcessorWindow& window, const HandedFrame& frame,
                                     const HandedOverlay& overlay) {
  if (!options_.copying || window.bytes == nullptr || window.stride < std::size_t{window.width} * 4) return false;
  const wgpu::TextureFormat format =
      window.blue_first ? wgpu::TextureFormat::BGRA8Unorm : wgpu::TextureFormat::RGBA8Unorm;
  // The next carried canvas is kept in this window's byte order, as for a window's own picture.
  host_picture_format_ = copied_format(format);
  const PresentLayout layout = present_layout(overlay.state, static_cast<bool>(frame.texture), window.width, window.height);
  if (!frame.carried || !layout.canvas) return false;
  PresentFacts window_facts = facts(format, true, frame, layout, overlay.state);
  window_facts.window.in_memory = overlay.sampling.alpha != nullptr;
  PresentWay way = present_way(window_facts);
  // The canvas into the window: copied where it covers it pixel for pixel, else scaled into its box.
  const std::size_t row = std::size_t{window.width} * 4;
  const auto copy = [&] {
    around_.forget();
    for (std::uint32_t y = 0; y < window.height; ++y)
      std::memcpy(window.bytes + y * window.stride, frame.pixels.data() + y * row, row);
  };
  const auto scale = [&] {
    const CanvasBox& box = *layout.canvas;
    const PixelBox placed{static_cast<std::uint32_t>(box.x), static_cast<std::uint32_t>(box.y),
                          static_cast<std::uint32_t>(box.x + box.width), static_cast<std::uint32_t>(box.y + box.height)};
    if (covers_window(box, window.width, window.height))
      around_.forget();
    else
      around_.fill(window, placed, layout.clear);
    scaled_.scale_into(frame, layout, {window.bytes + placed.top * window.stride + std::size_t{placed.left} * 4, window.stride});
  };
  const bool held_whole = frame.pixels.size() == row * window.height;
  // (no quad of the overlay shows where the canvas goes straight in: none over it, and none under
  // it where it leaves part of the window)
  const bool no_quads = layout.count <= layout.under &&
                        (layout.under == 0 || covers_window(*layout.canvas, window.width, window.height));
  switch (way.way) {
    case Way::copy:
      if (!no_quads || !held_whole) return false;
      copy();
      kept_.presented_straight(frame.number);
      break;
    case Way::scale:
      if (!no_quads) return false;
      scale();
      kept_.presented_straight(frame.number);
      break;
    case Way::laid_over_held:
    case Way::laid_over_scaled: {
      const bool held = way.way == Way::laid_over_held;
      if (held && !held_whole) return false;
      if (held)
        copy();
      else
        scale();
      write_view(layout);
      const KeptDrawing drawing = kept_drawing(format, frame, overlay, {});
      if (!kept_.present_on_processor(window, format, *overlay.state, layout, frame.number, way, overlay.sampling,
                                      drawing)) {
        around_.forget();
        return false;
      }
      around_.laid(kept_.laid_on_processor());
      break;
    }
    default:
      return false;
  }
  last_ = std::move(way);
  return true;
}

}  // namespace player
