#include "js/script_watch.h"

#include <pthread.h>

#include <utility>

#include "common/format.h"
#include "common/invariant.h"
#include "js/processor_time.h"
#include "val/write.h"

namespace js {
namespace {

// While a call runs, the watcher looks this often (on the clock: a look costs a system call, and
// a limit of seconds is kept to within a look); once no call has come for a while, it rests until
// the next one.
constexpr std::chrono::milliseconds kLookEvery{50};
constexpr std::chrono::milliseconds kRestAfter{1000};

// The processor clock of the calling thread, as another thread can read it.
clockid_t this_thread_clock() {
  clockid_t clock{};
  if (pthread_getcpuclockid(pthread_self(), &clock) != 0) common::broken_invariant("a thread without a processor clock");
  return clock;
}

}  // namespace

std::string closing_text() { return "the page's script was stopped: the program is closing"; }

std::string overran_text(std::chrono::milliseconds limit) {
  return common::format("the page's script ran for more than {} seconds",
                     val::number_text(static_cast<double>(limit.count()) / 1000.0));
}

ScriptWatch::ScriptWatch(ScriptLimits limits, PageClosing closing)
    : limits_(limits), closing_(std::move(closing)), limit_(limits.opening), memory_(limits.memory, &stopping_) {
  watcher_ = std::thread([this] { look_on(); });
  pthread_setname_np(watcher_.native_handle(), "script watch");
}

ScriptWatch::~ScriptWatch() {
  {
    std::lock_guard lock(mutex_);
    quitting_ = true;
  }
  wake_.notify_one();
  watcher_.join();
}

void ScriptWatch::watch(JSRuntime* rt) { JS_SetInterruptHandler(rt, &ScriptWatch::interrupt, this); }

void ScriptWatch::opened() { opened_at_ = std::chrono::steady_clock::now(); }

std::chrono::milliseconds ScriptWatch::limit() const {
  const bool opening = !opened_at_ || std::chrono::steady_clock::now() - *opened_at_ < limits_.span;
  return opening ? limits_.opening : limits_.playing;
}

ScriptWatch::Call::Call(ScriptWatch& watch) : watch_(watch) {
  watch_.in_call_ = true;
  watch_.closed_ = false;
  if (watch_.over_ == Over::no) watch_.limit_ = watch_.limit();
  watch_.due_.store(Due::none, std::memory_order_relaxed);
  watch_.stopping_.store(false, std::memory_order_relaxed);
  // The count starts now, with the call.
  const clockid_t clock = this_thread_clock();
  const std::chrono::nanoseconds ends_at = processor_time(clock) + watch_.limit_;
  std::lock_guard lock(watch_.mutex_);
  ++watch_.call_number_;
  watch_.calling_ = true;
  watch_.page_clock_ = clock;
  watch_.ends_at_ = ends_at;
  if (watch_.resting_) watch_.wake_.notify_one();
}

ScriptWatch::Call::~Call() {
  {
    std::lock_guard lock(watch_.mutex_);
    watch_.calling_ = false;
  }
  // A stop the watcher asked for that no check reached still ends this call (a call that used up
  // its time ends the page even when its script finished first), and so does memory refused past
  // the bound (even when the script caught the error).
  switch (watch_.due_.exchange(Due::none, std::memory_order_acquire)) {
    case Due::overran: watch_.over_ = Over::overran; break;
    case Due::closing: watch_.closed_ = true; break;
    case Due::none: break;
  }
  if (watch_.over_ == Over::no && watch_.memory_.passed()) watch_.over_ = Over::memory;
  watch_.stopping_.store(false, std::memory_order_relaxed);
  watch_.in_call_ = false;
}

std::optional<std::string> ScriptWatch::Call::refused() const {
  if (watch_.over_ == Over::overran) return overran_text(watch_.limit_);
  if (watch_.over_ == Over::memory || watch_.memory_.passed()) return memory_text(watch_.memory_.most());
  return std::nullopt;
}

bool ScriptWatch::must_stop() {
  if (over_ != Over::no || closed_) return true;
  if (memory_.passed()) {
    over_ = Over::memory;
  } else if (closing_.asked()) {
    closed_ = true;
  } else if (in_call_) {
    // Acquire: the watcher set stopping_ before due_, so clearing it below comes after.
    switch (due_.load(std::memory_order_acquire)) {
      case Due::overran: over_ = Over::overran; break;
      case Due::closing: closed_ = true; break;
      case Due::none: return false;
    }
  } else {
    return false;
  }
  // The script is stopped for good from here; the error it stops with needs memory.
  stopping_.store(false, std::memory_order_relaxed);
  return true;
}

std::optional<std::string> ScriptWatch::stopped_text() const {
  const Due due = in_call_ ? due_.load(std::memory_order_acquire) : Due::none;
  if (over_ == Over::overran || due == Due::overran) return overran_text(limit_);
  if (over_ == Over::memory || memory_.passed()) return memory_text(memory_.most());
  if (closed_ || due == Due::closing) return closing_text();
  return std::nullopt;
}

// Once stopped, every further step stops too, so no catch or later job gets to run.
int ScriptWatch::interrupt(JSRuntime*, void* opaque) { return static_cast<ScriptWatch*>(opaque)->must_stop() ? 1 : 0; }

void ScriptWatch::look_on() {
  using Clock = std::chrono::steady_clock;
  std::unique_lock lock(mutex_);
  uint64_t stopped_call = 0;  // the last call told to stop (calls are counted from 1)
  uint64_t seen_call = 0;
  Clock::time_point last_seen = Clock::now();  // when a call was last running or made
  while (!quitting_) {
    if (calling_ || call_number_ != seen_call) {
      seen_call = call_number_;
      last_seen = Clock::now();
    }
    if (calling_) {
      if (call_number_ != stopped_call) {
        Due due = Due::none;
        if (closing_.asked()) {
          due = Due::closing;
        } else if (processor_time(page_clock_) >= ends_at_) {
          due = Due::overran;
        }
        if (due != Due::none) {
          stopped_call = call_number_;
          stopping_.store(true, std::memory_order_relaxed);
          due_.store(due, std::memory_order_release);
        }
      }
    } else if (Clock::now() - last_seen >= kRestAfter) {
      resting_ = true;
      wake_.wait(lock, [this] { return quitting_ || calling_; });
      resting_ = false;
      continue;
    }
    wake_.wait_for(lock, kLookEvery, [this] { return quitting_; });
  }
}

}  // namespace js
