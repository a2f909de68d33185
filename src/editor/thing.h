// One placed thing of a scene, and the scene's things read from and written as JSON.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "editor/matrix.h"
#include "val/json_value.h"

namespace editor {

using ThingId = std::uint32_t;

// Seeds and details stay within what a script number holds exactly, so that the bench's key
// of a built model ("kit|detail|seed", written by the page) is the editor's.
inline constexpr std::int64_t kWholeNumberLimit = (std::int64_t{1} << 53) - 1;

struct Thing {
  ThingId id = 0;              // 1 to 4294967295, unique in its scene
  std::string name = "thing";
  std::optional<std::string> kit;  // a kit id or "model:<name>"; none makes the thing a group
  std::int64_t detail = 1;
  std::int64_t seed = 1;
  Vec3 at{0, 0, 0};            // in the parent's space
  Vec3 turn{0, 0, 0};          // degrees about x, y and z
  Vec3 size{1, 1, 1};          // along its own axes
  ThingId parent = 0;          // 0: the top level

  // { id, name, kit, detail, seed, at, turn, size, parent }, a group without kit, detail and
  // seed; at, turn and size rounded to 1e-4.
  val::JsonValue to_json() const;
  // The same object as script text (val::to_script of to_json), written straight: the scene is
  // written twice a frame while a handle is dragged.
  void append_script(std::string& out) const;

  // Sized, turned by roll about z, pitch about x and yaw about y, then moved.
  Mat4 local() const;

  // The local matrix of the thing with that id; the identity when there is none.
  static Mat4 local_matrix(std::span<const Thing> things, ThingId id);
};

// The things of {"things": [...]}: elements without a usable id are skipped (0, taken already,
// not a number), missing fields take their defaults, and parents that name no thing or would
// close a loop are put at the top level. Anything else reads as no things.
std::vector<Thing> things_from_json(const val::JsonValue& value);

// Field by field, the nine numbers as floats (NaN equals nothing). Lists of different lengths
// are never equal.
bool things_equal(std::span<const Thing> a, std::span<const Thing> b);

// A deep copy: the saved copy and the undo snapshots.
std::vector<Thing> things_to_vec(std::span<const Thing> things);

// round(v x 10000) / 10000, halves away from zero, -0 as 0; a value too large to scale is kept.
double round_value(double v);

// The key of a thing's built model in the bench's boxes: "kit|detail|seed".
std::string model_key(const Thing& thing);

}  // namespace editor
