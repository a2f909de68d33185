/*
 * Runs the real player binary as a child process on an X display and drives it from outside as a
 * user would, with fake key strokes, window resizes and close requests. In both tests a second
 * thread blocks in the shell command while the test thread polls the player's redirected output
 * for a sign that it is ready, and only then sends X events. The exit status is read after that
 * thread is joined. What the player printed is the evidence for the checks, so it is read into
 * memory before the temporary folder is removed.
 */
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "common/format.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Types "a" and Escape into the player's window (the keyboard follows the pointer on a bare X
// server, so the pointer is put over the window first) and reads the keylog's lines.
TEST(Keylog, KeysTypedIntoTheWindowAreLoggedWithTheirDomNames) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under tests/support/with-display.sh";
  std::string pattern = (fs::temp_directory_path() / "kestrune-keylog-XXXXXX").string();
  // mkdtemp replaces the six X's inside the string itself, so the paths below can only be built
  // after this call.
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern, out = dir / "out.txt", err = dir / "err.txt";
  const std::string command = common::format(
      "SDL_AUDIO_DRIVER=dummy {}/kestrune --games {}/tests/bin/games --game box --store {} --size 640x360 --mute "
      "--keylog --shot {} --after 4 >{} 2>{}",
      KESTRUNE_BINARY_DIR, KESTRUNE_SOURCE_DIR, (dir / "box.kept").string(), (dir / "shot.png").string(),
      out.string(), err.string());
  // Written by the player thread and read only after join, so it needs no lock; -1 is overwritten
  // by what std::system returns.
  int status = -1;
  std::thread player([&] { status = std::system(command.c_str()); });

  // The start line is written once the page is open and the window is up.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Running out of time does not fail the test here: it carries on, and the checks on the log
  // decide.
  while (read_file_text(out).find("in Kestrune:") == std::string::npos && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  const int screen = DefaultScreen(display);
  XTestFakeMotionEvent(display, screen, DisplayWidth(display, screen) / 2, DisplayHeight(display, screen) / 2, 0);
  // XSync waits until the server has handled the motion, not until the player has reacted; the
  // sleep after it leaves time for that.
  XSync(display, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  for (const KeySym key : {XK_a, XK_Escape}) {
    // XTest sends key codes, not symbols, so each symbol is looked up in the server's current
    // keyboard mapping.
    const KeyCode code = XKeysymToKeycode(display, key);
    XTestFakeKeyEvent(display, code, True, 0);
    XTestFakeKeyEvent(display, code, False, 0);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  XCloseDisplay(display);
  // Nothing here asks the window to close, so this waits for the player to end by itself.
  player.join();
  const std::string logged = read_file_text(out);
  fs::remove_all(dir);

  // std::system returns a wait status, not a plain exit code, so it is taken apart with the wait
  // macros.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << logged;
  // Each line holds the key and then its physical code: "a" gives "a KeyA", while Escape has the
  // same name for both. Matching the two lines as one string also requires the release to follow
  // its press directly.
  EXPECT_NE(logged.find("  key: keydown a KeyA\n  key: keyup a KeyA\n"), std::string::npos) << logged;
  EXPECT_NE(logged.find("  key: keydown Escape Escape\n  key: keyup Escape Escape\n"), std::string::npos) << logged;
  // The box has no KV: every status line comes with the position line of null.
  EXPECT_NE(logged.find(" · high\n  the delver: null\n"), std::string::npos) << logged;
}

// Resizes every top-level window, the player's among them.
void resize_windows(Display* display, unsigned width, unsigned height) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  // Zero means the query failed, and then nothing is resized. On success the child list belongs to
  // the caller and has to be freed with XFree.
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) return;
  for (unsigned i = 0; i < count; ++i) XResizeWindow(display, children[i], width, height);
  XFree(children);
  XSync(display, False);
}

// Asks every top-level window to close, as a window manager's close button does; the player's
// is among them.
void close_windows(Display* display) {
  const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  const Atom delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) return;
  for (unsigned i = 0; i < count; ++i) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = children[i];
    event.xclient.message_type = protocols;
    // Format 32 makes Xlib read the data as an array of long, which is why the atom is cast to
    // long, even where long has 64 bits.
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(delete_window);
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever events it selected.
    XSendEvent(display, children[i], False, NoEventMask, &event);
  }
  XFree(children);
  XSync(display, False);
}

// Waits for the page to report the new size before asking for the close, so that the player cannot
// end before the resize has been seen. The recording must then exist and be named in the output.
TEST(WindowEvents, AResizeReachesThePageAndClosingWritesTheRecording) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under tests/support/with-display.sh";
  std::string pattern = (fs::temp_directory_path() / "kestrune-close-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern, out = dir / "out.txt", heard = dir / "heard.wav";
  // The timeout bounds join below should the close request go unheeded: a player stopped that way
  // gives a non-zero status and fails the test. Both output streams go to one file, so either can
  // satisfy the searches.
  const std::string command = common::format(
      "SDL_AUDIO_DRIVER=dummy timeout 60 {}/kestrune --games {}/tests/bin/games --game box --store {} --size 640x360 "
      "--hear {} >{} 2>&1",
      KESTRUNE_BINARY_DIR, KESTRUNE_SOURCE_DIR, (dir / "box.kept").string(), heard.string(), out.string());
  int status = -1;
  std::thread player([&] { status = std::system(command.c_str()); });
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (read_file_text(out).find("fps") == std::string::npos && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  // The size differs from the 640x360 the player starts with, so the awaited text can only come
  // from this resize.
  resize_windows(display, 800, 500);
  const auto resize_seen = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (read_file_text(out).find("resized to 800x500") == std::string::npos && std::chrono::steady_clock::now() < resize_seen) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  close_windows(display);
  XCloseDisplay(display);
  player.join();
  const std::string said = read_file_text(out);
  // Has to be asked before the folder, which holds the recording, is removed.
  const bool written = fs::exists(heard);
  fs::remove_all(dir);

  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said;
  EXPECT_TRUE(written);
  EXPECT_NE(said.find(common::format("heard {} (", heard.string())), std::string::npos) << said;
  EXPECT_EQ(said.find("saved"), std::string::npos) << said;
  EXPECT_NE(said.find("[page warn] resized to 800x500\n"), std::string::npos) << said;
}

}  // namespace
