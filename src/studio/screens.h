// The screens the shell draws itself, and what the setup screen shares with it.
#pragma once

#include <string_view>

#include "ui/rect.h"

namespace ui {
class Ui;
}

namespace studio {

struct Studio;

// The start screen: open, make or type a games folder, or pick a recent one.
void folders_screen(Studio& studio, ui::Ui& ui, ui::Rect area);

// The choices of one setup question as a wrapping row of option cards at (x, y), `width` wide;
// a pick sets the answer by the setup rules. Gives the row's height.
float setup_options(Studio& studio, ui::Ui& ui, std::string_view key, float x, float y, float width);

// The kit of things as the bench builds them, their costs and code lines.
void kit_screen(Studio& studio, ui::Ui& ui, ui::Rect area);

// A game's bodies as the bench draws them, posed joint by joint.
void poses_screen(Studio& studio, ui::Ui& ui, ui::Rect area);

// Fills the rect with the panel colour and draws a line along its top.
void panel(ui::Ui& ui, const ui::Rect& rect);

// The setup questions, what the maker makes of the answers, and exports, the games site, the
// answers put into the page and a new game.
void setup_screen(Studio& studio, ui::Ui& ui, ui::Rect area);

// One frame of the played game and its bar; whether the game stopped in it (its status says why,
// and the screen play came from is drawn in the same frame).
bool play_screen(Studio& studio, ui::Ui& ui);

}  // namespace studio
