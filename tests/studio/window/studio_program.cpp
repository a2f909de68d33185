// The studio window tests' one use of the X library, compiled alone: its macros (None, Always,
// Success, …) would rename the GPU's names in any file compiled with it.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <thread>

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

namespace {

// Whether the window is one of the root's children: on a bare X server every top-level window is.
bool on_screen(Display* display, unsigned long window) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) return false;
  bool found = false;
  for (unsigned int i = 0; i < count && !found; ++i) found = children[i] == window;
  if (children != nullptr) XFree(children);
  return found;
}

}  // namespace

bool wait_window_gone(unsigned long window, std::chrono::milliseconds timeout, bool hidden_is_gone) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  const auto shown = [&] {
    if (!on_screen(display, window)) return false;
    XWindowAttributes attributes{};
    return !hidden_is_gone || (XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state != IsUnmapped);
  };
  const auto give_up = std::chrono::steady_clock::now() + timeout;
  bool gone = false;
  while (!(gone = !shown()) && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(50ms);
  }
  XCloseDisplay(display);
  return gone;
}

}  // namespace studio_window_test
