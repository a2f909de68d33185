// The studio window tests' one use of the X library, compiled alone: its macros (None, Always,
// Success, …) would rename the GPU's names in any file compiled with it.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "studio_program.h"

namespace studio_window_test {

// Asks the window to close, as a window manager's close button does.
void close_window(unsigned long window) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  XCloseDisplay(display);
}

}  // namespace studio_window_test
