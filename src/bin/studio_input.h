// What the studio window makes of window events: the interface's input gathered between
// frames (pointer, wheel, buttons), and what a key means (a key for the played game, a key
// command or typed text for the interface, or one of the studio's shortcuts).
#pragma once

#include <SDL3/SDL_events.h>
#include <SDL3/SDL_keycode.h>

#include <optional>
#include <string>

#include "js/window_input.h"
#include "studio/studio.h"
#include "ui/input.h"

namespace kestrune {

struct StudioKeyEvent {
  SDL_Keycode key = 0;  // the logical key, as the keyboard layout gives it
  bool down = true;
  bool repeat = false;
  std::string typed;  // the text the press typed (its paired text-input event); may be empty
};

struct KeyModifiers {
  bool ctrl = false, alt = false, shift = false;
};

// Ctrl with one character.
enum class Shortcut { scale_up, scale_down, scale_reset, paste, open_folder, play, save, duplicate, undo, redo };

struct KeyMeaning {
  enum Kind { nothing, game_key, stop_game, key_command, typed, shortcut };
  Kind kind = nothing;
  ui::UiKey::Kind key = ui::UiKey::Backspace;  // for a key command
  Shortcut action = Shortcut::save;            // for a shortcut
  std::string text{};                          // for typed text
};

// The key's character as text, for a key that stands for a character; none for named keys
// (Enter, the arrows, …) and keys that are neither.
std::optional<std::string> key_character(SDL_Keycode key);

// On the play screen every key goes to the game but Ctrl+"." pressed, which stops it. Elsewhere
// releases do nothing; without Ctrl (or with Ctrl and Alt) a named key is a key command and any
// other key types its text; with Ctrl alone only a one-byte character counts, as a shortcut.
KeyMeaning key_meaning(const StudioKeyEvent& event, KeyModifiers modifiers, studio::StudioScreen screen);

// The interface scale after a scale shortcut: one more up to 5, one less down to 1, or back to
// the larger of 2 and the window's scale factor rounded (also when --u fixed it).
float scale_after(Shortcut shortcut, float scale, double window_factor);

// The scale the window starts with, and takes again when its factor changes: --u when given,
// else the larger of 2 and the factor rounded.
float starting_scale(std::optional<float> chosen, double window_factor);

// Adds a mouse event to the gathered input: positions in window pixels (SDL's coordinates
// times the window's pixel density), the wheel in lines with positive towards the content's end,
// and the left, right and middle buttons. Other events change nothing.
void gather_pointer(ui::UiInput& input, const SDL_Event& event, float pixel_density);

// Hands a mouse event to the played game in the page's CSS pixels (window pixels over the pixel
// density, over the studio's scale factor). Nothing off the play screen, and nothing for an event
// on the play bar, judged at the event's own position (the pointer's last, `mouse`, for one
// without a position), so the bar's clicks stay the studio's. A failed call is written as the
// page's error.
void offer_pointer_to_game(studio::Studio& studio, js::PointerState& pointer, const SDL_Event& event,
                           ui::Point mouse, float pixel_density);

// The frame's input taken from what was gathered, and what gathering starts afresh from: the
// pointer, the buttons held and the modifiers carry over; text, keys, wheel and the pressed and
// released flags start empty.
ui::UiInput take_frame_input(ui::UiInput& gathered);

}  // namespace kestrune
