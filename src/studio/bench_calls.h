// The bench's calls as the studio writes them: one function for each call of KRBench that the
// studio makes (host/bench.js indexes them in the same order), each giving the expression to
// ask. Texts are quoted and numbers written here and nowhere else, so a screen never spells a
// call out by hand. The three views (kit, poses, scene) are keyed by their StudioScreen; any
// other screen, or none, is no view.
//
//   KRBench.ok                      ok()
//   KRBench.open(b, keep)           open(GameBlocks, keep)
//   KRBench.show(name) + view(…)    show(screen, width, height, lines)
//   KRBench.kit / poses / scene     state(screen), turn(screen, by); kit_…, poses_…, scene_…
//   KRBench.kitIds()                kit_ids()
//   KRBench.scene.set / .change     scene_things(change, things)
//
// What the scene's own list sends is worked out by editor::bench_scene_change, which sends only
// what changed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "editor/bench_sync.h"
#include "editor/camera.h"
#include "editor/thing.h"
#include "maker/text/blocks.h"
#include "studio/studio.h"
#include "val/json_value.h"

namespace studio {

// A number as the bench reads it: the shortest text that reads back the same, without an
// exponent; none for NaN and the infinities, whose calls are not sent.
std::optional<std::string> bench_number(double number);

namespace krbench {

// What KRBench.open is sent of a game: its name, its floor, and its models, poses and bodies
// blocks (none: the game has no such block, or it is left out).
struct GameBlocks {
  std::string_view name;
  std::string_view floor;
  const text::PageBlock* models = nullptr;
  const text::PageBlock* poses = nullptr;
  const text::PageBlock* bodies = nullptr;  // its text and its mark's attributes
};

std::string ok();
std::string open(const GameBlocks& game, bool keep_edits);
// The view on show and its size: KRBench.show with the view's name ("" for no view), then
// KRBench.view.
std::string show(std::optional<StudioScreen> view, std::uint32_t width, std::uint32_t height, std::uint32_t lines);
// KRBench.{kit, poses, scene}.state(); the kit's for no view.
std::string state(std::optional<StudioScreen> view);
// The view turned by dragging, and held where it is put; none for a number that isn't finite.
std::optional<std::string> turn(StudioScreen view, double by);
std::string kit_ids();

// The kit view.
std::string kit_thing(std::string_view id);
// A detail as the bench lists it: a text as it is, else its script text.
std::string kit_detail(const val::JsonValue& detail);
std::string kit_seed(long seed);
std::string kit_row(bool on);
std::string kit_pixels(bool on);
std::string kit_light(std::string_view id);

// The poses view. A value is sent rounded to hundredths; none when it isn't finite.
std::string poses_look(std::string_view id);
std::string poses_clip(std::string_view name);
std::string poses_pose(std::string_view name);
std::string poses_joint(std::string_view name);
std::string poses_playing(bool on);
std::string poses_lineup(bool on);
std::string poses_pixels(bool on);
std::string poses_rate(long rate);
std::optional<std::string> poses_value(std::string_view pose, std::string_view joint, double axis, double value);
std::string poses_mirror();
std::string poses_revert();
std::string poses_block_all();
std::string poses_saved();

// The scene view.
std::string scene_names();
std::string scene_boxes();
std::string scene_view(const editor::OrbitCamera& camera, std::optional<editor::ThingId> selection);
// KRBench.scene.set of every thing when the change is whole, else KRBench.scene.change of the
// things that changed.
std::string scene_things(const editor::BenchChange& change, std::span<const editor::Thing> things);

}  // namespace krbench
}  // namespace studio
