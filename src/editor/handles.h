// The handles with which the move, turn and size tools change the selected thing (picking a
// thing and its box are the scene's: editor/scene.h). Positions on the screen are the view's
// own pixels (x right, y down from its top left corner).
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "editor/camera.h"
#include "editor/thing.h"
#include "editor/tool_state.h"

namespace editor {

struct Scene;

// One straight piece of a handle as drawn, in view pixels, with its axis.
struct HandleSegment {
  Pixel from;
  int axis = 0;
  Pixel to;
};

// The size tool's axes are the thing's own (its world matrix's columns at length 1); every other
// tool's are the world's.
std::array<Vec3, 3> handle_axes(const Scene& scene, ThingId id, SceneTool tool);

// Arrows for move and size, rings of 48 segments for turn; none for the view tool or a thing
// that isn't there. A handle is 90 pixels long at the thing's depth.
std::vector<HandleSegment> handle_shapes(const Scene& scene, ThingId id, SceneTool tool, const OrbitCamera& camera,
                                         double width, double height);

// The start of a drag of `axis` (0 to 2) pressed at (x, y); none when no thing has the id.
std::optional<HandleDrag> begin_handle_drag(const Scene& scene, ThingId id, SceneTool tool, int axis,
                                            const OrbitCamera& camera, double x, double y, double width, double height);

// One step of a drag with the mouse at (x, y): replaces the dragged thing in the scene (nothing
// when it is gone). Snapping turns in 15 degrees, sizes in 0.1, moves in 0.5 from the start.
void drag_handle(Scene& scene, const HandleDrag& drag, const OrbitCamera& camera, double x, double y, double width,
                 double height, bool snap);

}  // namespace editor
