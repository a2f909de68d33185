#include "studio/bench_calls.h"

#include <cmath>

#include "common/format.h"
#include "editor/block.h"
#include "val/write.h"

namespace studio {
namespace {

std::string_view boolean(bool on) { return on ? "true" : "false"; }

// The bench's name of a view: "kit", "poses", "scene", or "" for none.
std::string_view view_name(std::optional<StudioScreen> view) {
  if (view == StudioScreen::kit || view == StudioScreen::poses || view == StudioScreen::scene) {
    return screen_name(*view);
  }
  return "";
}

// A block that is missing or left out becomes a bare null, while a block with empty text is still
// a quoted string, so the two stay apart.
std::string quoted_text(const text::PageBlock* block) { return block != nullptr ? val::quote(block->text) : "null"; }

// The bodies block's text and its mark's attributes, or null.
std::string bodies_value(const text::PageBlock* bodies) {
  // Unlike the models and poses, which go as plain strings, the bodies go as an object, because
  // their attributes travel with the text.
  if (bodies == nullptr) return "null";
  std::string attrs;
  for (const auto& [key, value] : bodies->attributes) {
    if (!attrs.empty()) attrs += ", ";
    // Keys are quoted too, so an attribute name that is no script identifier still makes a
    // property. Attributes a=1 and b=2 give "a": "1", "b": "2".
    attrs += common::format("{}: {}", val::quote(key), val::quote(value));
  }
  return common::format("{{ text: {}, attrs: {{ {} }} }}", val::quote(bodies->text), attrs);
}

// The value goes in as script text, so callers quote a string first: kit_row(true) gives
// KRBench.kit.set({ row: true }).
std::string kit_set(std::string_view key, std::string_view value) {
  return common::format("KRBench.kit.set({{ {}: {} }})", key, value);
}

std::string poses_set(std::string_view key, std::string_view value) {
  return common::format("KRBench.poses.set({{ {}: {} }})", key, value);
}

}  // namespace

// None for NaN and the infinities, so that a caller drops its whole call instead of sending a
// number that isn't one.
std::optional<std::string> bench_number(double number) {
  if (!std::isfinite(number)) return std::nullopt;
  return val::number_text(number);
}

namespace krbench {

std::string ok() { return "KRBench.ok"; }

std::string open(const GameBlocks& game, bool keep_edits) {
  return common::format("KRBench.open({{ name: {}, floor: {}, models: {}, poses: {}, bodies: {} }}, {})",
                     val::quote(game.name), val::quote(game.floor), quoted_text(game.models), quoted_text(game.poses),
                     bodies_value(game.bodies), boolean(keep_edits));
}

std::string show(std::optional<StudioScreen> view, std::uint32_t width, std::uint32_t height, std::uint32_t lines) {
  // The comma makes one expression of two calls: the view is chosen first, then given its size and
  // lines, and the answer is the second call's.
  return common::format("(KRBench.show({}), KRBench.view({}, {}, {}))", val::quote(view_name(view)), width, height, lines);
}

std::string state(std::optional<StudioScreen> view) {
  const std::string_view name = view_name(view);
  // No view asks for the kit's state, which matches bench_frame keeping that answer in kit_state.
  return common::format("KRBench.{}.state()", name.empty() ? "kit" : name);
}

std::optional<std::string> turn(StudioScreen view, double by) {
  const std::optional<std::string> number = bench_number(by);
  if (!number) return std::nullopt;
  return common::format("KRBench.{}.set({{ turn: {}, held: true }})", screen_name(view), *number);
}

std::string kit_ids() { return "KRBench.kitIds()"; }

std::string kit_thing(std::string_view id) { return kit_set("thing", val::quote(id)); }
std::string kit_detail(const val::JsonValue& detail) {
  const std::string* text = detail.as_string();
  return kit_set("detail", text != nullptr ? *text : val::to_script(detail));
}
std::string kit_seed(long seed) { return kit_set("seed", std::to_string(seed)); }
std::string kit_row(bool on) { return kit_set("row", boolean(on)); }
std::string kit_pixels(bool on) { return kit_set("pixels", boolean(on)); }
std::string kit_light(std::string_view id) { return kit_set("light", val::quote(id)); }

std::string poses_look(std::string_view id) { return poses_set("look", val::quote(id)); }
std::string poses_clip(std::string_view name) { return poses_set("clip", val::quote(name)); }
std::string poses_pose(std::string_view name) { return poses_set("pose", val::quote(name)); }
std::string poses_joint(std::string_view name) { return poses_set("joint", val::quote(name)); }
std::string poses_playing(bool on) { return poses_set("playing", boolean(on)); }
std::string poses_lineup(bool on) { return poses_set("lineup", boolean(on)); }
std::string poses_pixels(bool on) { return poses_set("pixels", boolean(on)); }
std::string poses_rate(long rate) { return poses_set("rate", std::to_string(rate)); }

std::optional<std::string> poses_value(std::string_view pose, std::string_view joint, double axis, double value) {
  // Rounds the value to two decimals, halves away from zero: 12.3456 becomes 1234.56, then 1235,
  // then 12.35. The axis isn't rounded. A finite value so large that the multiplication overflows
  // gives none as well.
  const std::optional<std::string> k = bench_number(axis), v = bench_number(std::round(value * 100) / 100);
  if (!k || !v) return std::nullopt;
  return common::format("KRBench.poses.setVal({}, {}, {}, {})", val::quote(pose), val::quote(joint), *k, *v);
}

std::string poses_mirror() { return "KRBench.poses.mirror()"; }
std::string poses_revert() { return "KRBench.poses.revert()"; }
std::string poses_block_all() { return "KRBench.poses.blockAll()"; }
std::string poses_saved() { return "KRBench.poses.saved()"; }

std::string scene_names() { return "KRBench.scene.names()"; }

std::string scene_things(const editor::BenchChange& change, std::span<const editor::Thing> things) {
  // A whole change sends the full list of things in place of single changes; otherwise `things`
  // isn't read and the changed entries, already script text, are joined as they stand. With no
  // entries the call is change([]).
  if (change.whole) return "KRBench.scene.set(" + editor::bench_scene_text(things) + ")";
  std::string call = "KRBench.scene.change([";
  for (size_t i = 0; i < change.changed.size(); ++i) {
    if (i > 0) call += ", ";
    call += change.changed[i];
  }
  return call + "])";
}
std::string scene_boxes() { return "KRBench.scene.boxes()"; }

std::string scene_view(const editor::OrbitCamera& camera, std::optional<editor::ThingId> selection) {
  const editor::Vec3 eye = camera.eye();
  const auto n = [](double v) { return val::number_text(v); };
  // The selection is a list of at most one id: thing 7 gives sel: [7], no selection gives sel: [].
  return common::format(
      "KRBench.scene.view({{ eye: [{}, {}, {}], at: [{}, {}, {}], fov: {}, near: {}, far: {}, sel: [{}] }})",
      n(eye[0]), n(eye[1]), n(eye[2]), n(camera.target[0]), n(camera.target[1]), n(camera.target[2]), n(camera.fov),
      n(camera.near_distance()), n(camera.far_distance()), selection ? std::to_string(*selection) : std::string());
}

}  // namespace krbench
}  // namespace studio
