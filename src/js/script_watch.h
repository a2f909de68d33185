// Keeps a page's script from holding the program. Each call into a page (its load, a tick with
// the jobs it runs, a key, an event, a question) may use so much processor time, counted from the
// moment the call starts; a script still running when it has used it up is stopped, and the page
// is over: every later call fails at once with the same text. Processor time, not time on the
// clock, so a machine busy with other work never stops a sound page. While the page opens (its
// load, and the calls that begin in the first seconds after it: where a game builds its world)
// a call may use much more: a page is taken for a runaway only once it plays. A close asked
// (js/leaving.h: a signal, a window's close seen while a call ran) stops whatever script runs at
// that moment.
//
// The engine calls the watch's interrupt handler only every ten thousand or so steps of a script
// (calls and loop turns), and a step may be one long native call (filling a big array, building
// a long string), so the handler alone could come minutes late. A thread of the watch's own
// therefore looks at the page thread's processor clock and the close flag a few times a second
// while a call runs; when the call must stop, it sets the stopping flag, and from then on the
// page's runtime refuses memory, so a step that allocates ends at once with an error and the
// steps race to the engine's next check, where the handler stops the script for good (and lets
// memory be had again, for the error it stops with). A native step that asks for no memory and
// never reaches the check (a search through a huge string, a sort of a huge array-like) can't be
// stopped from here: PageRunner leaves such a call behind. The page thread itself only reads flags.
//
// The page's memory is held to a bound too (js/page_memory.h): once the runtime or a host call
// refused the page memory past it, the script is stopped at the engine's next check, and the page
// is over as when a call used up its time, even where the script caught the engine's error.
#pragma once

#include <qjs/quickjs.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "js/leaving.h"
#include "js/page_memory.h"

namespace js {

// How much processor time one call into a page may use once it plays, and while it opens: its
// load, and the calls that begin within `kPageOpeningSpan` on the clock after the load.
inline constexpr std::chrono::milliseconds kPageScriptLimit{5000};
inline constexpr std::chrono::milliseconds kPageOpeningLimit{60000};
inline constexpr std::chrono::milliseconds kPageOpeningSpan{10000};

struct ScriptLimits {
  std::chrono::milliseconds playing = kPageScriptLimit;
  std::chrono::milliseconds opening = kPageOpeningLimit;
  std::chrono::milliseconds span = kPageOpeningSpan;
  std::size_t memory = 0;  // the page memory's bound in bytes (0: none)
};

class ScriptWatch {
 public:
  // `closing`: the closes that stop the running script (read from any thread).
  ScriptWatch(ScriptLimits limits, PageClosing closing);
  ScriptWatch(const ScriptWatch&) = delete;
  ScriptWatch& operator=(const ScriptWatch&) = delete;
  ~ScriptWatch();

  // Becomes the runtime's interrupt handler; the watch must outlive the runtime.
  void watch(JSRuntime* rt);
  // The page's load is over: the opening's span starts. Called on the page's thread.
  void opened();
  // The limit of a call that begins now. Read between calls, from any thread.
  std::chrono::milliseconds limit() const;
  // The stopping flag: set while a call that must stop hasn't reached the engine's check yet.
  // Read by the runtime's allocator (RuntimeLimits::stopping), which refuses memory while it is
  // set, and by KR.log (HostState::stopping), which drops what the stop's own errors say.
  const std::atomic<bool>* stopping() const { return &stopping_; }
  // The page's memory, within the limits' bound and refusing while the stopping flag is set: for
  // the runtime (RuntimeLimits::page_memory). Used on the page's thread.
  PageMemory* memory() { return &memory_; }

  // One call into the page, watched for as long as it lives. Scripts run between calls (by code
  // that adds to a page) have no limit. Calls are made on the thread that runs the page.
  class Call {
   public:
    explicit Call(ScriptWatch& watch);
    ~Call();
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;
    // The text the call must fail with at once, without running, when the page is over already.
    std::optional<std::string> refused() const;

   private:
    ScriptWatch& watch_;
  };

  // Whether the running call must stop now (its time is used up or a close was asked); asked
  // before each job, as a chain of short jobs may never reach the engine's handler.
  bool must_stop();
  // Why the current call was stopped, as the error it ends with; none when it wasn't.
  std::optional<std::string> stopped_text() const;

 private:
  // Why the watcher stopped the running call.
  enum class Due : uint8_t { none, overran, closing };
  // Why the page is over.
  enum class Over : uint8_t { no, overran, memory };

  static int interrupt(JSRuntime* rt, void* opaque);
  // The watcher thread's loop.
  void look_on();

  const ScriptLimits limits_;
  const PageClosing closing_;
  std::optional<std::chrono::steady_clock::time_point> opened_at_;  // written once, before any call

  // The page thread's own: the limit of the current call (of the one that overran, once one did).
  std::chrono::milliseconds limit_;

  // The page thread's own.
  bool in_call_ = false;
  Over over_ = Over::no;  // a call used up its time, or the page its memory
  bool closed_ = false;   // the current call was stopped by a close

  // Set by the watcher for the running call, cleared by the page thread.
  std::atomic<Due> due_{Due::none};
  std::atomic<bool> stopping_{false};
  PageMemory memory_;

  // Shared with the watcher under the mutex.
  std::mutex mutex_;
  std::condition_variable wake_;
  bool calling_ = false;
  uint64_t call_number_ = 0;            // counts the calls made
  clockid_t page_clock_{};              // the processor clock of the thread making the call
  std::chrono::nanoseconds ends_at_{};  // on that clock
  bool resting_ = false;                // the watcher waits for the next call
  bool quitting_ = false;
  std::thread watcher_;  // started last, joined first
};

// The text a call ends with when it used up its time.
std::string overran_text(std::chrono::milliseconds limit);
// The text a call ends with when a close stopped it.
std::string closing_text();

}  // namespace js
