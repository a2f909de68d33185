// The scene's edits and its history.
#include <cmath>

#include "common/format.h"
#include "editor/block.h"
#include "editor/page_scene.h"
#include "studio/scene_screen/scene_screen.h"
#include "studio/bench.h"
#include "studio/studio.h"

namespace scene_screen {
namespace {

// round(2v) / 2, halves away from zero.
editor::Vec3 on_half_steps(editor::Vec3 v) {
  // 1.3 doubles to 2.6, rounds to 3 and comes back as 1.5; -0.25 becomes -0.5.
  for (double& x : v) x = std::round(x * 2) / 2;
  return v;
}

// The selection goes when its thing is gone.
void keep_selection_valid(editor::Scene& scene) {
  // An undo can bring back a list made before the selected thing was added.
  if (scene.selection && !scene.find(*scene.selection)) scene.selection.reset();
}

// Undo and redo: the newest snapshot of `from` becomes the things, and the things as they were
// go onto `to` directly (no comparison, no limit: `to` only ever gets what `from` gave up).
void step_history(studio::Studio& studio, std::vector<std::vector<editor::Thing>>& from,
                  std::vector<std::vector<editor::Thing>>& to) {
  editor::Scene& scene = studio.scene;
  // Checked before anything moves: back() of an empty list is undefined, and a refused step must
  // leave both lists as they were.
  if (from.empty() || scene.unreadable) return;
  // The present things must be on `to` before the next line overwrites them; pop_back then drops
  // the emptied snapshot.
  to.push_back(std::move(scene.things));
  scene.things = std::move(from.back());
  from.pop_back();
  keep_selection_valid(scene);
  commit(studio);
}

}  // namespace

editor::Scene show_page_scene(std::string_view page) { return editor::page_scene(page); }

void commit(studio::Studio& studio) {
  editor::Scene& scene = studio.scene;
  // Rounded first, so that the comparison and the block's text both see the same numbers.
  scene.round_values();
  if (editor::things_equal(scene.things, scene.saved)) {
    // Undoing back to the page's copy thus withdraws the change instead of leaving one that alters
    // nothing.
    studio.set_change("scene", std::nullopt);
  } else {
    studio.set_change("scene", editor::scene_block_text(scene.things));
  }
}

// Call it before touching the things, and after any check that may refuse the edit, or the history
// gains a step that does nothing.
void remember_for_undo(studio::Studio& studio) { studio.scene.history.push(studio.scene.things); }

void undo(studio::Studio& studio) { step_history(studio, studio.scene.history.undo, studio.scene.history.redo); }

void redo(studio::Studio& studio) { step_history(studio, studio.scene.history.redo, studio.scene.history.undo); }

void duplicate_selection(studio::Studio& studio) {
  editor::Scene& scene = studio.scene;
  if (!scene.selection || scene.unreadable) return;
  remember_for_undo(studio);
  if (const std::optional<editor::ThingId> copy = editor::Scene::duplicate(scene.things, *scene.selection)) {
    // The copy stands 1 further along x, so it doesn't hide inside its original.
    scene.find(*copy)->at[0] += 1;
    scene.selection = copy;
  }
  commit(studio);
}

void delete_selection(studio::Studio& studio) {
  editor::Scene& scene = studio.scene;
  if (!scene.selection || scene.unreadable) return;
  remember_for_undo(studio);
  editor::Scene::remove_with_descendants(scene.things, *scene.selection);
  // Reset only now, since the removal above takes its id from the selection.
  scene.selection.reset();
  commit(studio);
}

void add_group(studio::Studio& studio) {
  editor::Scene& scene = studio.scene;
  if (scene.unreadable) return;
  remember_for_undo(studio);
  // No kit id makes the thing a group. It goes to the half steps around the camera's target
  // whether or not snap is on.
  scene.selection = editor::Scene::add_thing(scene.things, std::nullopt, "group", on_half_steps(scene.camera.target));
  commit(studio);
}

void place_kit_thing(studio::Studio& studio, std::string_view kit, editor::Vec3 point) {
  editor::Scene& scene = studio.scene;
  if (scene.unreadable) return;
  remember_for_undo(studio);
  // The new thing is called by its palette name, so "model:boat" starts out as "boat". Finding it
  // asks the bench for its kit again.
  std::string name = kit_name(studio, kit);
  scene.selection =
      editor::Scene::add_thing(scene.things, std::string(kit), std::move(name), scene.snap ? on_half_steps(point) : point);
  commit(studio);
}

bool reparent(studio::Studio& studio, editor::ThingId id, editor::ThingId parent) {
  if (studio.scene.unreadable) return false;
  // The move is tried on a copy of the things. Only when it succeeds is the old list remembered
  // and replaced, so a refusal leaves no step in the history.
  editor::Scene trial;
  trial.things = editor::things_to_vec(studio.scene.things);
  if (!trial.reparent(id, parent)) return false;
  remember_for_undo(studio);
  studio.scene.things = std::move(trial.things);
  commit(studio);
  return true;
}

std::vector<KitEntry> kit_list(studio::Studio& studio) {
  std::vector<KitEntry> entries;
  if (studio.bench) {
    // Without a bench, or with an answer that isn't an array, the list still has the cube and the
    // game's models. Rows that are too short or hold something other than strings are passed over;
    // fields after the third are ignored.
    if (Result<val::JsonValue> answer = studio::bench_ask(studio, studio::krbench::kit_ids()); answer && answer->as_array()) {
      for (const val::JsonValue& row : *answer->as_array()) {
        const val::JsonValue::Array* fields = row.as_array();
        if (!fields || fields->size() < 3) continue;
        const std::string* id = (*fields)[0].as_string();
        const std::string* name = (*fields)[1].as_string();
        const std::string* group = (*fields)[2].as_string();
        if (id && name && group) entries.push_back({*id, *name, *group});
      }
    }
  }
  entries.push_back({"cube", "cube", "shapes"});
  for (const std::string& model : studio.scene.model_names) {
    entries.push_back({common::format("model:{}", model), model, "this game's"});
  }
  return entries;
}

std::string kit_name(studio::Studio& studio, std::string_view kit) {
  for (KitEntry& entry : kit_list(studio)) {
    // The list is this loop's own, so the name can be moved out of it.
    if (entry.id == kit) return std::move(entry.name);
  }
  return std::string(kit);
}

}  // namespace scene_screen
