// What the window shell (SDL) reports, turned into what a page expects: DOM key and code texts
// for keys, and pointer calls in the page's CSS pixels for the mouse.
#pragma once

#include <SDL3/SDL_events.h>
#include <SDL3/SDL_keycode.h>
#include <SDL3/SDL_scancode.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace js {

class PageRunner;

// Where the page last saw the mouse; one per window that shows a page.
struct PointerState {
  double x = 0;  // CSS pixels
  double y = 0;
  uint32_t buttons = 0;  // held: 1 left, 2 right, 4 middle, 8 back, 16 forward
};

// The DOM `key` of a key event: the text the key typed (from the text-input event paired with
// the press; empty for none), else the key's name ("Enter", "Meta" for the system key, " " for
// the space bar), else the character the key stands for, else "Unidentified".
std::string dom_key_text(SDL_Keycode key, std::string_view typed = {});

// The DOM `code` of a key's position ("KeyA", "MetaLeft"), "Unidentified" for one not known.
std::string dom_code_text(SDL_Scancode code);

// Hands a mouse event to the page as a pointer call. Positions are divided by `scale` (the
// window's scale factor from the shell's units to CSS pixels, taken as at least 0.1). None for
// an event that is not one for the pointer; losing the keyboard focus only clears the mask. A
// failed call gives the page's error text, as PageRunner::pointer does.
std::optional<Result<bool>> pointer_from_window_event(PointerState& pointer, PageRunner& host, const SDL_Event& event,
                                                      double scale);

}  // namespace js
