// What the scene record keeps for the scene screen's tools: the tool chosen, a handle drag under
// way and the boxes of the built models (for picking and framing). The handles that use them are
// in handles.h; the record that holds them is in scene.h.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "editor/camera.h"
#include "editor/thing.h"

namespace editor {

enum class SceneTool : std::uint8_t { view = 0, move = 1, turn = 2, size = 3 };

// A built model's box in its own space: minimum x, y, z, then maximum x, y, z.
using ModelBox = std::array<double, 6>;
// By the key "kit|detail|seed" (model_key), as the bench reports them.
using ModelBoxes = std::unordered_map<std::string, ModelBox>;

// A handle drag in progress; every step starts again from the thing as it was.
struct HandleDrag {
  Thing start;
  int axis = 0;        // 0, 1, 2: x, y, z of the tool's axes
  Pixel press;         // where the drag began
  Vec3 origin{};       // the thing's world position then
  double grab = 0;     // where along the axis the press ray came nearest, from origin
  ThingId id = 0;
  SceneTool tool = SceneTool::move;
};

}  // namespace editor
