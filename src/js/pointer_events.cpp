// Mouse events from the window shell as pointer calls into the page.
#include <SDL3/SDL_mouse.h>

#include <algorithm>

#include "js/page_runner.h"
#include "js/window_input.h"

namespace js {
namespace {

// The two ways the DOM names a button: its number for the one that changed, its bit in the mask of
// those held. They don't run in step: the middle button is number 1 but bit 4, the right one
// number 2 but bit 2.
struct ButtonMeaning {
  int32_t dom;  // the DOM button number
  uint32_t bit;
};

std::optional<ButtonMeaning> button_meaning(uint8_t button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return ButtonMeaning{0, 1};
    case SDL_BUTTON_RIGHT: return ButtonMeaning{2, 2};
    case SDL_BUTTON_MIDDLE: return ButtonMeaning{1, 4};
    case SDL_BUTTON_X1: return ButtonMeaning{3, 8};
    case SDL_BUTTON_X2: return ButtonMeaning{4, 16};
    default: return std::nullopt;
  }
}

int32_t mask(const PointerState& pointer) { return static_cast<int32_t>(pointer.buttons); }

}  // namespace

// Gives none where the page was not called, else the result of its pointer call.
std::optional<Result<bool>> pointer_from_window_event(PointerState& pointer, PageRunner& host, const SDL_Event& event,
                                                      double scale) {
  // Keeps a zero or negative scale out of the divisions below.
  scale = std::max(scale, 0.1);
  switch (event.type) {
    case SDL_EVENT_MOUSE_MOTION:
      // Window to page units: 300 at scale 2 is 150. Wheel and button calls reuse this stored
      // place.
      pointer.x = event.motion.x / scale;
      pointer.y = event.motion.y / scale;
      return host.pointer("move", pointer.x, pointer.y, 0, mask(pointer), 0, 0);
    case SDL_EVENT_MOUSE_WHEEL: {
      // The shell's wheel turns by lines, up and right positive; the page's by 100 pixels
      // a line, down and right positive.
      double flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
      double dx = -100.0 * flip * event.wheel.x;
      double dy = -100.0 * flip * event.wheel.y;
      if (dx == 0 && dy == 0) return std::nullopt;
      // Adding 0.0 turns the -0 that an unmoved axis gives (-100 * 0) into plain 0.
      return host.pointer("wheel", pointer.x, pointer.y, 0, mask(pointer), dx + 0.0, dy + 0.0);
    }
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
    case SDL_EVENT_MOUSE_BUTTON_UP: {
      std::optional<ButtonMeaning> meaning = button_meaning(event.button.button);
      if (!meaning) return std::nullopt;
      bool down = event.type == SDL_EVENT_MOUSE_BUTTON_DOWN;
      if (down) {
        // Changed before the call, so a press's mask includes its own button and a release's does
        // not: right pressed with left held gives 3.
        pointer.buttons |= meaning->bit;
      } else {
        pointer.buttons &= ~meaning->bit;
      }
      return host.pointer(down ? "down" : "up", pointer.x, pointer.y, meaning->dom, mask(pointer), 0, 0);
    }
    case SDL_EVENT_WINDOW_FOCUS_LOST:
      // A release after focus is lost may not arrive here, and its bit would stay set in later
      // moves.
      pointer.buttons = 0;
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

}  // namespace js
