#include "js/script_watch.h"

#include <time.h>

#include <format>

#include "maker/val/write.h"

namespace js {
namespace {

// The engine calls the handler about every ten thousand steps; reading the processor clock is a
// system call, so it is read on every 32nd call (a fraction of a millisecond of script).
constexpr uint32_t kCallsPerClockRead = 32;
constexpr uint32_t kJobsPerClockRead = 64;

constexpr std::string_view kClosingText = "the page's script was stopped: the program is closing";

std::chrono::nanoseconds thread_processor_time() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

}  // namespace

std::string overran_text(std::chrono::milliseconds limit) {
  return std::format("the page's script ran for more than {} seconds",
                     val::number_text(static_cast<double>(limit.count()) / 1000.0));
}

ScriptWatch::ScriptWatch(std::chrono::milliseconds limit, const std::atomic<bool>* closing)
    : limit_(limit), closing_(closing) {}

void ScriptWatch::watch(JSRuntime* rt) { JS_SetInterruptHandler(rt, &ScriptWatch::interrupt, this); }

ScriptWatch::Call::Call(ScriptWatch& watch) : watch_(watch) {
  watch_.in_call_ = true;
  watch_.closed_ = false;
  watch_.counting_ = false;
  watch_.calls_ = 0;
  watch_.jobs_ = 0;
}

ScriptWatch::Call::~Call() { watch_.in_call_ = false; }

std::optional<std::string> ScriptWatch::Call::refused() const {
  if (watch_.overran_) return overran_text(watch_.limit_);
  return std::nullopt;
}

bool ScriptWatch::used_up() {
  const std::chrono::nanoseconds now = thread_processor_time();
  if (!counting_) {
    counting_ = true;
    ends_at_ = now + limit_;
    return false;
  }
  return now >= ends_at_;
}

bool ScriptWatch::must_stop() {
  if (overran_ || closed_) return true;
  if (closing_ != nullptr && closing_->load(std::memory_order_relaxed)) {
    closed_ = true;
    return true;
  }
  if (in_call_ && ++jobs_ % kJobsPerClockRead == 0 && used_up()) overran_ = true;
  return overran_;
}

std::optional<std::string> ScriptWatch::stopped_text() const {
  if (overran_) return overran_text(limit_);
  if (closed_) return std::string(kClosingText);
  return std::nullopt;
}

int ScriptWatch::interrupt(JSRuntime*, void* opaque) {
  auto* self = static_cast<ScriptWatch*>(opaque);
  // Once stopped, every further step stops too, so no catch or later job gets to run.
  if (self->overran_ || self->closed_) return 1;
  if (self->closing_ != nullptr && self->closing_->load(std::memory_order_relaxed)) {
    self->closed_ = true;
    return 1;
  }
  if (!self->in_call_ || ++self->calls_ % kCallsPerClockRead != 0) return 0;
  if (self->used_up()) self->overran_ = true;
  return self->overran_ ? 1 : 0;
}

}  // namespace js
