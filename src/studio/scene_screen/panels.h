// The three panels around the scene view: the kit palette under it, the hierarchy on the left
// and the inspector on the right.
#pragma once

#include <array>

#include "ui/palette.h"
#include "ui/rect.h"

namespace studio {
struct Studio;
}
namespace ui {
class Ui;
}

namespace scene_screen {

// x, y and z, for the handles and the inspector's axis letters.
inline constexpr std::array<ui::palette::Colour, 3> kAxisColours{0xff604cff, 0xff88ff39, 0xffff9c5c};

void kit_palette(studio::Studio& studio, ui::Ui& ui, const ui::Rect& area);
void hierarchy_panel(studio::Studio& studio, ui::Ui& ui, const ui::Rect& area);
void inspector_panel(studio::Studio& studio, ui::Ui& ui, const ui::Rect& area);

}  // namespace scene_screen
