// Keeps a page's script from holding the program. Each call into a page (its load, a tick with
// the jobs it runs, a key, an event, a question) has a deadline; a script still running when it
// passes is stopped, and the page is over: every later call fails at once with the same text.
// A close asked from outside (a signal) stops whatever script runs at that moment.
//
// The engine calls the watch's interrupt handler every few thousand steps of a script; the
// handler reads the clock only on every 16th of those calls, so watching costs nothing a frame
// could measure.
#pragma once

#include <qjs/quickjs.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace js {

// How long one call into a page may run.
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

  // One call into the page, watched for as long as it lives, with a deadline of now plus the
  // limit. Scripts run between calls (by code that adds to a page) have no deadline.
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

  // Whether the running call must stop now (the deadline passed or a close was asked); checked
  // between jobs, where the engine's handler may not be called.
  bool must_stop();
  // Why the current call was stopped, as the error it ends with; none when it wasn't.
  std::optional<std::string> stopped_text() const;

 private:
  static int interrupt(JSRuntime* rt, void* opaque);

  std::chrono::milliseconds limit_;
  const std::atomic<bool>* closing_;
  std::chrono::steady_clock::time_point deadline_;
  uint32_t calls_ = 0;
  bool in_call_ = false;
  bool overran_ = false;  // a deadline passed: the page is over
  bool closed_ = false;   // the current call was stopped by a close
};

// The text a call ends with when it ran past its deadline.
std::string overran_text(std::chrono::milliseconds limit);

}  // namespace js
