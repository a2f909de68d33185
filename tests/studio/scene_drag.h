// Drags on the scene screen for tests that drive it in-process: a left press, a move and a
// release a frame apart, and where a thing's x arrow lies in the view.
#pragma once

#include <cmath>
#include <optional>

#include "editor/handles.h"
#include "editor/scene.h"
#include "studio/driver.h"
#include "ui/rect.h"

namespace studio_test {

// Presses the left button at `from`, moves to `to` with it held and lets it go there, a frame each.
inline void left_drag(Driver& driver, ui::Point from, ui::Point to) {
  const auto frame_with = [&](ui::Point at, bool down, bool pressed, bool released) {
    ui::UiInput input = Driver::at(at);
    input.left_down = down;
    input.left_pressed = pressed;
    input.left_released = released;
    driver.frame(input);
  };
  frame_with(from, true, true, false);
  frame_with(to, true, false, false);
  frame_with(to, false, false, true);
}

// The middle of a thing's x arrow (the move tool's) in the view arranged at `view`, in whole
// pixels, and the place `pixels` further along the arrow; none when the arrow isn't drawn.
struct ArrowDrag {
  ui::Point grab, to;
};
inline std::optional<ArrowDrag> x_arrow_drag(const editor::Scene& scene, editor::ThingId id, const ui::Rect& view,
                                             double pixels) {
  const auto shapes =
      editor::handle_shapes(scene, id, editor::SceneTool::move, scene.camera, view.width, view.height);
  if (shapes.size() != 3) return std::nullopt;
  const ui::Point grab{std::round(view.x + static_cast<float>((shapes[0].from.x + shapes[0].to.x) / 2)),
                       std::round(view.y + static_cast<float>((shapes[0].from.y + shapes[0].to.y) / 2))};
  const double ex = shapes[0].to.x - shapes[0].from.x, ey = shapes[0].to.y - shapes[0].from.y;
  const double along = pixels / std::hypot(ex, ey);
  return ArrowDrag{grab, {grab.x + static_cast<float>(ex * along), grab.y + static_cast<float>(ey * along)}};
}

}  // namespace studio_test
