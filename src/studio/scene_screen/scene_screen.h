// The scene screen: where a 3D game's scene is placed and edited. For now it has the reading of
// a page's scene that opening a game needs, and stands for the rest ([scene-editor] builds the
// screen, its edits and undo, and replaces the stand-ins here).
#pragma once

#include <string_view>

#include "editor/scene.h"
#include "ui/rect.h"

namespace studio {
struct Studio;
}
namespace ui {
class Ui;
}

namespace scene_screen {

// A new scene for a game's page. Whether the page builds a scene: "krScene.build(" stands in
// its text once the scene block's own text (which carries the builder) is cut out.
editor::Scene show_page_scene(std::string_view page);

// One frame of the scene screen in the area. For now it says the screen isn't built yet.
void show(studio::Studio& studio, ui::Ui& ui, ui::Rect area);

// Ctrl+D, Ctrl+Z and Ctrl+Shift+Z or Ctrl+Y on the scene screen. Nothing yet.
void duplicate_selection(studio::Studio& studio);
void undo(studio::Studio& studio);
void redo(studio::Studio& studio);

}  // namespace scene_screen
