#include "bin/close_signals.h"

#include <pthread.h>
#include <semaphore.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "common/format.h"
#include "common/path_error.h"
#include "common/test_wait.h"
#include "js/leaving.h"

namespace kestrune {
namespace {

using Clock = std::chrono::steady_clock;

// How long the window thread may go without answering before the watch counts it as stuck, and
// how often the watch looks.
constexpr std::chrono::milliseconds kAnswersWithin{300};
constexpr std::chrono::milliseconds kLooksEvery{20};
// However the window thread answers, and once it carries its close out, the watch ends the program
// this long after the grace (or after the last write of a file the user asked for, which comes
// after the window has gone and may take what the disk takes): its own close is bounded by the
// grace, so this is only ever a thread that answers and never ends, or one stuck after it took
// the close.
constexpr std::chrono::milliseconds kLastWait{1500};

static_assert(std::atomic<void (*)()>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<Clock::rep>::is_always_lock_free);
std::atomic<void (*)()> step_at_close{nullptr};
std::atomic<int> caught{0};
std::atomic<Clock::rep> last_answer{0};
std::atomic<bool> closing_under_way{false};
// A close of the user's own (the close button, a quit) is watched: set as the window carries it
// out, cleared once its road has come back.
std::atomic<bool> user_close_watched{false};
// The files the user asked for being written now, what a second signal says meanwhile, and when
// the last such write ended.
std::atomic<int> user_writes{0};
std::atomic<const char*> said_if_ended{nullptr};
std::atomic<Clock::rep> last_write_ended{0};
sem_t woken;
// Whether this thread is the watch: its own writes (what it keeps) say nothing of the window's.
thread_local bool on_the_watch = false;
std::atomic<bool> watch_running{false};

// What the watch keeps first, and whether it has.
struct Keeping {
  std::mutex mutex;
  std::condition_variable changed;
  std::function<void()> keep;
  bool began = false;
  bool kept = false;
};

Keeping& keeping() {
  static Keeping* const record = new Keeping;  // never freed: the watch may use it at the exit
  return *record;
}

void say_unsafely(std::string_view text) {
  // Straight to the file: the window thread may hold the stream's lock where it is stuck.
  while (!text.empty()) {
    const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

// The close also leaves behind a page's call that the signal can't stop. A signal after the first
// while a file the user asked for is written ends the program at once, saying so.
void ask_to_close(int signal) {
  // The step's system calls must not change what the interrupted code reads in errno.
  const int interrupted_errno = errno;
  if (void (*step)() = step_at_close.load()) step();
  int first = 0;
  if (caught.compare_exchange_strong(first, signal)) {
    sem_post(&woken);
  } else if (const char* said = said_if_ended.load(); said != nullptr) {
    say_unsafely(said);
    ::_exit(128 + first);
  }
  errno = interrupted_errno;
  js::program_closing().ask();
}

// Runs what the watch keeps, once a close, recording that it began and that it is over.
void keep_once(bool& kept) {
  if (kept) return;
  kept = true;
  Keeping& record = keeping();
  std::function<void()> keep;
  {
    const std::scoped_lock lock(record.mutex);
    keep = record.keep;
    record.began = true;
  }
  if (keep) keep();
  {
    const std::scoped_lock lock(record.mutex);
    record.kept = true;
  }
  record.changed.notify_all();
}

// Watches one close from the moment it woke the watch: returns only when the road that closed
// came back by itself with no signal caught (the caller goes on), and otherwise ends the program
// once the window's close has taken too long.
void watch_close() {
  const Clock::time_point deadline = Clock::now() + js::kLeaveGrace;
  // The window thread counts as answering from the close on.
  window_answers();
  bool kept = false;
  for (;;) {
    // A signal keeps what the close would lose at once; a close of the user's own only once it
    // turns out the window won't carry it out.
    if (caught.load() != 0) keep_once(kept);
    std::this_thread::sleep_for(kLooksEvery);
    if (caught.load() == 0 && !user_close_watched.load()) return;
    // Ending now would lose the file, and the end would wait for the disk all the same.
    if (user_writes.load() > 0) continue;
    const Clock::time_point now = Clock::now();
    const Clock::time_point answered{Clock::duration(last_answer.load())};
    const Clock::time_point written{Clock::duration(last_write_ended.load())};
    const bool stuck = now - answered >= kAnswersWithin && !closing_under_way.load();
    if ((now >= deadline && stuck) || now >= std::max(deadline, written) + kLastWait) {
      if (!kept) {
        // Looked at again afterwards: the road may have come back meanwhile, or begun a write.
        keep_once(kept);
        continue;
      }
      say_unsafely("kestrune: the window didn't answer the close; the program ends without it\n");
      const int signal = caught.load();
      ::_exit(signal != 0 ? 128 + signal : 1);
    }
  }
}

void watch() {
  // The signals go to the other threads: this one only waits to be woken.
  sigset_t closing;
  sigemptyset(&closing);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&closing, signal);
  pthread_sigmask(SIG_BLOCK, &closing, nullptr);
  on_the_watch = true;
  for (;;) {
    while (sem_wait(&woken) != 0) {
    }
    watch_close();
  }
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
  static std::once_flag watch_started;
  std::call_once(watch_started, [] {
    sem_init(&woken, 0, 0);
    std::thread watcher(watch);
    pthread_setname_np(watcher.native_handle(), "close watch");
    watcher.detach();
    watch_running.store(true);
  });
  step_at_close.store(at_signal);
  struct sigaction action {};
  action.sa_handler = ask_to_close;
  sigemptyset(&action.sa_mask);
  // Interrupted system calls go on; the loop looks at the flag between events.
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

void keep_at_close_signal(std::function<void()> keep) {
  Keeping& record = keeping();
  const std::scoped_lock lock(record.mutex);
  record.keep = std::move(keep);
}

void window_answers() { last_answer.store(Clock::now().time_since_epoch().count()); }

void window_closes() {
  closing_under_way.store(true);
  if (watch_running.load() && !user_close_watched.exchange(true)) sem_post(&woken);
}

void wait_as_a_stuck_let_go_for_tests() {
  static const std::chrono::seconds kWait = common::test_wait("KESTRUNE_TEST_LET_GO_WAIT");
  if (kWait.count() > 0) std::this_thread::sleep_for(kWait);
}

void window_road_over() {
  user_close_watched.store(false);
  closing_under_way.store(false);
}

int close_signal() { return caught.load(); }

UserFileWrite::UserFileWrite(const std::filesystem::path& path) {
  // Never freed: a signal handler may read it at any moment, even after the write. A run writes a
  // few such files at most.
  const auto* said = new std::string(common::format(
      "kestrune: {}\n", common::path_error(path, "not written: the program was ended by a second signal while it was "
                                                  "written, and what was there is as it was")));
  user_writes.fetch_add(1);
  said_before_ = said_if_ended.exchange(said->c_str());
}

UserFileWrite::~UserFileWrite() {
  said_if_ended.store(said_before_);
  // The writer's thread answered: one stuck elsewhere is found so a moment later.
  if (!on_the_watch) window_answers();
  last_write_ended.store(Clock::now().time_since_epoch().count());
  user_writes.fetch_sub(1);
}

int status_after_close(int code) {
  const int signal = caught.load();
  Keeping& record = keeping();
  std::unique_lock lock(record.mutex);
  if (signal != 0) {
    // What the watch began to keep is written whole, however long the disk takes; the bound is
    // only for a watch that never woke.
    record.changed.wait_for(lock, js::kLeaveGrace + kLastWait, [&] { return record.kept || record.began; });
  }
  // Likewise what it began to keep at a close of the user's that the window was slow to carry out.
  record.changed.wait(lock, [&] { return record.kept || !record.began; });
  return signal != 0 ? 128 + signal : code;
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
