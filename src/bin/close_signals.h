// Interrupt, terminate and hang-up signals ask a window to close, as its close button does, so
// that what a run writes on closing (the recording) is written. A signal asks the program's close
// (js::program_closing(), whose header says how a close travels): the window loop takes it
// between events, and a page's script watch stops the script that runs at that moment.
//
// A signal also wakes the close watch, a thread of its own that needs nothing of the window: it
// first keeps what the close would lose (the studio's changes not saved, keep_at_close_signal),
// then ends the program itself, with the signal's status, when the window's own close hasn't by
// `js::kLeaveGrace` after the signal while its thread has stopped answering and hasn't taken the
// close (it waits in the driver for a compositor that doesn't draw the window, or on an X server
// that doesn't answer), and in any case a moment later.
//
// A close of the user's own (the close button, a quit) wakes the watch too, as the window begins
// to carry it out (window_closes): the window may then hang as it lets go of its surface, its
// sound or its display. When its road hasn't come back a moment after the grace, the watch keeps
// what the close would lose, as at a signal, and ends the program with status 1.
//
// What the user asked to be written (the player's recording and shot, the studio's changes not
// saved kept aside) is written whole, however slow the disk: the window goes first (or beside it,
// what the watch keeps at a signal, which needs no window), and while such a file is written (a
// UserFileWrite lives) the watch doesn't end the program, which would lose it (the process can't
// end sooner anyway while a thread waits on the disk in the kernel).
// A second closing signal meanwhile ends the program at once: the file is left as it was, and
// standard error says so.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>

namespace kestrune {

// Catches SIGINT, SIGTERM and SIGHUP from now on; each asks js::program_closing(), after running
// `at_signal` when one is given (which must be safe in a signal handler): what must go at once
// whatever way the close then takes. The first of them also wakes the close watch.
void catch_close_signals(void (*at_signal)() = nullptr);

// What the close watch does first at a closing signal, and before it ends a program whose window
// didn't carry out the user's close, on its own thread: keeps what the close would lose, writing it
// whole under a UserFileWrite however long the disk takes. Given before the window's loop runs;
// none by default.
void keep_at_close_signal(std::function<void()> keep);

// While one lives, the file at `path` that the user asked for is being written: the close watch
// doesn't end the program, and a closing signal that isn't the first ends it at once, saying on
// standard error that the file was not written and is as it was. Any thread.
class UserFileWrite {
 public:
  explicit UserFileWrite(const std::filesystem::path& path);
  UserFileWrite(const UserFileWrite&) = delete;
  UserFileWrite& operator=(const UserFileWrite&) = delete;
  ~UserFileWrite();

 private:
  const char* said_before_;
};

// The window thread says it answers: each time round its loop, and while it waits on a page or on
// its disk. Cheap; any thread.
void window_answers();

// The window thread carries its close out: what it waits on from now on (its disk's work, given up
// at the grace) holds no window, so the watch lets it end the program, in moments of the grace.
// Wakes the watch when no signal did.
void window_closes();

// For the tests of a window that hangs as it is let go of (a driver or a display that doesn't
// answer): KESTRUNE_TEST_LET_GO_WAIT (whole seconds) makes the window thread sleep that long as it
// lets go of its window.
void wait_as_a_stuck_let_go_for_tests();

// The window's road has come back (its window, its GPU and SDL let go of): a close of the user's
// own is over, and the watch waits for the next. After a signal the watch goes on all the same.
void window_road_over();

// The first closing signal caught, 0 when none came.
int close_signal();

// The program's exit status once its road is over: `code`, or after a closing signal 128 plus its
// number, once what the close watch began to keep is written whole (the close button and a quit
// leave `code` as it is).
int status_after_close(int code);

// For a road without a window, which a signal simply ends: from now on SIGINT, SIGTERM and
// SIGHUP first run `cleanup` (which must be safe in a signal handler), then end the program as
// the signal would have.
void clean_up_on_close_signals(void (*cleanup)());

}  // namespace kestrune
