#include "bin/close_signals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <initializer_list>

#include "js/leaving.h"

namespace kestrune {
namespace {

static_assert(std::atomic<void (*)()>::is_always_lock_free);
std::atomic<void (*)()> step_at_close{nullptr};

// The close also leaves behind a page's call that the signal can't stop.
void ask_to_close(int) {
  // The step's system calls must not change what the interrupted code reads in errno.
  const int interrupted_errno = errno;
  if (void (*step)() = step_at_close.load()) step();
  errno = interrupted_errno;
  js::program_closing().ask();
}

std::atomic<void (*)()> cleanup_then_end{nullptr};

// The handler is reset to the default as it runs (SA_RESETHAND), so the signal raised again is
// delivered as it returns and ends the program with the signal's own status.
void clean_up_and_end(int signal) {
  if (void (*cleanup)() = cleanup_then_end.load()) cleanup();
  std::raise(signal);
}

}  // namespace

void catch_close_signals(void (*at_signal)()) {
  step_at_close.store(at_signal);
  struct sigaction action {};
  action.sa_handler = ask_to_close;
  sigemptyset(&action.sa_mask);
  // Interrupted system calls go on; the loop looks at the flag between events.
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

void clean_up_on_close_signals(void (*cleanup)()) {
  cleanup_then_end.store(cleanup);
  struct sigaction action {};
  action.sa_handler = clean_up_and_end;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

}  // namespace kestrune
