// What a window hears while it waits on a call into a page: its events are looked at, not taken,
// so the loop carries every one of them out as usual once the call is back; a close among them is
// asked of the page at once (js/leaving.h), so that the call comes back within moments.
#pragma once

#include <SDL3/SDL.h>

#include <vector>

namespace kestrune {

struct HeardWhileWaiting {
  bool quit = false;                         // the program was asked to end (SDL_EVENT_QUIT)
  bool close = false;                        // the window's close button
  bool exposed = false;                      // part of the window is to be drawn again
  std::vector<SDL_KeyboardEvent> key_downs;  // keys pressed, as they came
};

// Pumps the window system's events and looks at what is queued; takes nothing from the queue. The
// window thread counts as answering (window_answers).
HeardWhileWaiting hear_while_waiting();

}  // namespace kestrune
