// How a close travels to the pages it ends. One record, `Closing`, carries both halves of a close:
//
// - `asked` says "stop the script that runs now". The script watch of every page it reaches reads
//   it (js/script_watch.h) and stops the running call at the engine's next check, and the window
//   loop reads it to know that a close came while a call ran. It is set by ask(): a close signal
//   (bin/close_signals.h), a window that sees its close (the close button, a quit, the studio's
//   Ctrl+.) while it waits on a page's call, or the studio once its game's farewell is over (so
//   that a farewell left behind stops at its script's next check). The window loop clears it with
//   take() when it carries the close out, so that the page's farewell ("pagehide") runs rather
//   than being stopped too.
// - `leaving` says "no call may hold this close for long": the job thread of every page and block
//   it reaches (js/job_thread.h) leaves a call behind once it has run `kLeaveGrace` on the clock
//   after it was set, whatever the call waits on (a native step, the kernel). Set by ask() and by
//   leave() (a window's own close carried out, the studio's quit, the studio's stop of its game
//   before the game's farewell), read by the job threads, never cleared: everything that runs
//   after a close is bounded by it.
//
// The program has one (program_closing(): signals, the player's close, the studio's quit); a page
// may have one of its own besides (the game played in the studio, which Ctrl+. ends while the
// studio goes on), given in its settings. Both are lock-free, so a signal handler may set them.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>

namespace js {

// How long a call may go on once it should have stopped (its time used up, or a close asked)
// before it is left behind.
inline constexpr std::chrono::seconds kLeaveGrace{2};

class Closing {
 public:
  // Stop the running script, and leave behind what doesn't stop. Safe in a signal handler.
  void ask() noexcept {
    leaving_.store(true, std::memory_order_relaxed);
    asked_.store(true, std::memory_order_relaxed);
  }
  // Leave behind what doesn't let go, but let what runs from now on (a farewell) run.
  void leave() noexcept { leaving_.store(true, std::memory_order_relaxed); }
  // Whether a stop was asked since the last take; clears it (leaving stays).
  bool take() noexcept { return asked_.exchange(false, std::memory_order_relaxed); }

  bool asked() const noexcept { return asked_.load(std::memory_order_relaxed); }
  bool leaving() const noexcept { return leaving_.load(std::memory_order_relaxed); }

 private:
  std::atomic<bool> asked_{false};
  std::atomic<bool> leaving_{false};
};

static_assert(std::atomic<bool>::is_always_lock_free);

// The program's own close; constant-initialised, so a signal handler may be the first to touch it.
Closing& program_closing();

// A page's closes: its own (none for most pages) and the program's, which reaches every page.
struct PageClosing {
  std::shared_ptr<const Closing> own;

  bool asked() const noexcept { return program_closing().asked() || (own && own->asked()); }
  bool leaving() const noexcept { return program_closing().leaving() || (own && own->leaving()); }
};

}  // namespace js
