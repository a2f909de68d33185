// The scene screen: where a 3D game's scene is placed and edited in a view the bench draws, with
// the kit palette, the hierarchy and the inspector around it. Every edit remembers the things for
// undo and ends in `commit`, which keeps the open game's "scene" change in step with them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "editor/scene.h"
#include "ui/rect.h"

namespace studio {
struct Studio;
}
namespace ui {
class Ui;
}

namespace scene_screen {

// A new scene for a game's page (editor::page_scene).
editor::Scene show_page_scene(std::string_view page);

// One frame of the scene screen in the area; for a scene whose block couldn't be read, why, and
// nothing to edit.
void show(studio::Studio& studio, ui::Ui& ui, ui::Rect area);

// One thing the palette can place: a kit id ("fir", "cube", "model:boat"), its name, its group.
struct KitEntry {
  std::string id;
  std::string name;
  std::string group;
  friend bool operator==(const KitEntry&, const KitEntry&) = default;
};

// The bench's kit, then "cube", then the game's own models; made anew at every call.
std::vector<KitEntry> kit_list(studio::Studio& studio);
// The name of the first entry with that id, else the id itself.
std::string kit_name(studio::Studio& studio, std::string_view kit);

// The values rounded; then the "scene" change removed when the things equal the page's copy,
// else set to the scene block of the things.
void commit(studio::Studio& studio);

// The edits. Each remembers the things for undo first (undo and redo move between the lists)
// and ends in the commit. A scene whose block couldn't be read takes none of them.
void remember_for_undo(studio::Studio& studio);
void undo(studio::Studio& studio);
void redo(studio::Studio& studio);
void duplicate_selection(studio::Studio& studio);
void delete_selection(studio::Studio& studio);
void add_group(studio::Studio& studio);
void place_kit_thing(studio::Studio& studio, std::string_view kit, editor::Vec3 point);
// Whether the thing could go under the parent (0: the top level); a refusal changes nothing.
bool reparent(studio::Studio& studio, editor::ThingId id, editor::ThingId parent);

}  // namespace scene_screen
