// Keeps a page's script from holding the program. Each call into a page (its load, a tick with
// the jobs it runs, a key, an event, a question) may use so much processor time; a script still
// running when it has used it up is stopped, and the page is over: every later call fails at once
// with the same text. Processor time, not time on the clock, so a machine busy with other work
// never stops a sound page. A close asked from outside (a signal) stops whatever script runs at
// that moment.
//
// The engine calls the watch's interrupt handler every few thousand steps of a script; the
// handler reads the thread's processor clock only on every 32nd of those calls, and the job loop
// on every 64th job, so a call too short to reach either reads no clock at all. The first reading
// starts the call's count, so the little that ran before it is not counted.
#pragma once

#include <qjs/quickjs.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace js {

// How much processor time one call into a page may use.
inline constexpr std::chrono::milliseconds page_script_limit{5000};

class ScriptWatch {
 public:
  // `closing`, when given, is a flag another thread or a signal handler may set; it must
  // outlive the watch.
  ScriptWatch(std::chrono::milliseconds limit, const std::atomic<bool>* closing);
  ScriptWatch(const ScriptWatch&) = delete;
  ScriptWatch& operator=(const ScriptWatch&) = delete;

  // Becomes the runtime's interrupt handler; the watch must outlive the runtime.
  void watch(JSRuntime* rt);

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
  static int interrupt(JSRuntime* rt, void* opaque);
  // Reads the thread's processor clock: the first reading of a call starts its count; gives
  // whether the call has used up its time.
  bool used_up();

  std::chrono::milliseconds limit_;
  const std::atomic<bool>* closing_;
  std::chrono::nanoseconds ends_at_{};  // on the thread's processor clock
  bool counting_ = false;               // ends_at_ is set for the current call
  uint32_t calls_ = 0;                  // the engine's handler calls in this call
  uint32_t jobs_ = 0;                   // jobs asked about in this call
  bool in_call_ = false;
  bool overran_ = false;  // a call used up its time: the page is over
  bool closed_ = false;   // the current call was stopped by a close
};

// The text a call ends with when it used up its time.
std::string overran_text(std::chrono::milliseconds limit);

}  // namespace js
