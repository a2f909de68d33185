// The scene document: the things a game's scene block places, with what the scene screen keeps
// of its view (camera, selection, drags, tool). One Scene is made each time a game is opened.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "editor/bench_sync.h"
#include "editor/camera.h"
#include "editor/thing.h"
#include "editor/tool_state.h"
#include "editor/undo.h"

namespace editor {

// A camera drag of the view: turning (orbit) or moving (pan), with the mouse's last place.
struct ViewDrag {
  enum class Kind : std::uint8_t { turn, move };
  Kind kind = Kind::turn;
  std::array<float, 2> last{};
};

// The inspector's ten field texts (name, position x y z, rotation x y z, scale x y z) and the
// thing they were made for.
struct InspectorTexts {
  std::array<std::string, 10> texts;
  std::optional<ThingId> id;
};

struct Scene {
  std::vector<Thing> things;
  std::vector<Thing> saved;  // as the page holds them
  UndoHistory history;
  BenchSent bench_sent;  // what the bench holds of the things
  std::vector<std::string> model_names;  // the game's own models, as the bench names them
  InspectorTexts inspector;
  std::optional<HandleDrag> handle_drag;
  std::optional<std::string> palette_drag;  // a kit id dragged from the palette
  std::optional<ThingId> selection;
  std::optional<ThingId> hierarchy_drag;
  ModelBoxes model_boxes;
  // New models were sent to the bench: their boxes are read once it has built them all.
  bool boxes_due = false;
  OrbitCamera camera;
  std::optional<ViewDrag> view_drag;
  bool snap = false;
  bool page_builds_scene = false;  // the game's own code calls krScene.build
  // The evaluator's error when the page's scene block couldn't be read (it throws, loops, doesn't
  // parse, runs out of memory): the scene is then empty and takes no edits, so no save can
  // replace the block with what little was read of it.
  std::optional<std::string> unreadable;
  SceneTool tool = SceneTool::move;

  // Appends a thing (detail 1, seed 1, turn 0, size 1, top level) and gives its id: one above
  // the largest, or the smallest free one when the largest is 4294967295.
  static ThingId add_thing(std::vector<Thing>& things, std::optional<std::string> kit, std::string name, Vec3 at);

  // Every thing's at, turn and size rounded to 1e-4.
  void round_values();

  // The product of the local matrices from the top-most parent down to the thing; the identity
  // for an id that isn't there.
  Mat4 world_matrix(ThingId id) const;
  // Every thing's world matrix by id, each chain walked through one index.
  std::unordered_map<ThingId, Mat4> world_matrices() const;

  // Removes the thing and everything under it; the rest keep their order.
  static void remove_with_descendants(std::vector<Thing>& things, ThingId id);

  // Appends a copy of the thing and everything under it with new ids, the copy named
  // "{} (copy)" under the same parent; gives the copy's id, none when there is no such thing.
  static std::optional<ThingId> duplicate(std::vector<Thing>& things, ThingId id);

  // Puts a thing under another (0: the top level) keeping its world position; refused (false,
  // nothing changed) under itself, under what is under it, under its present parent, or when
  // either thing isn't there.
  bool reparent(ThingId id, ThingId parent);

  // (id, depth) of every thing under `parent`, depth first in list order.
  void subtree(ThingId parent, int depth, std::vector<std::pair<ThingId, int>>& out) const;

  // Point the camera at all the things, or at the selection's box (thing_box_corners with the
  // scene's model boxes); yaw, pitch and field of view stay.
  void frame_all();
  void frame_selection();

  const Thing* find(ThingId id) const;
  Thing* find(ThingId id);
};

// The thing whose model box the ray meets first; groups and things whose box isn't reported
// can't be picked. Ties go to the earlier thing in the list.
std::optional<ThingId> pick_thing(const Scene& scene, const ModelBoxes& boxes, const Vec3& origin,
                                  const Vec3& direction);

// The eight world corners of the thing's model box (the 0.3 cube when not known), x changing
// fastest, then y, then z; none when no thing has the id.
std::optional<std::array<Vec3, 8>> thing_box_corners(const Scene& scene, ThingId id, const ModelBoxes& boxes);

}  // namespace editor
