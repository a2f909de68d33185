#include "bin/close_signals.h"

#include <cerrno>
#include <csignal>
#include <initializer_list>

#include "js/leaving.h"

namespace kestrune {
namespace {

// Written from a signal handler, so it must be lock-free.
static_assert(std::atomic<bool>::is_always_lock_free);
std::atomic<bool> asked{false};

static_assert(std::atomic<void (*)()>::is_always_lock_free);
std::atomic<void (*)()> step_at_close{nullptr};

// A close also says the program is leaving: a page's call that a signal can't stop is left
// behind soon after.
void ask_to_close(int) {
  // The step's system calls must not change what the interrupted code reads in errno.
  const int interrupted_errno = errno;
  if (void (*step)() = step_at_close.load()) step();
  errno = interrupted_errno;
  asked.store(true, std::memory_order_relaxed);
  js::program_leaving().store(true, std::memory_order_relaxed);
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

const std::atomic<bool>& close_signal() { return asked; }

bool take_close_signal() { return asked.exchange(false, std::memory_order_relaxed); }

}  // namespace kestrune
