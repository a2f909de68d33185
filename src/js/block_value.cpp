#include "js/block_value.h"

#include <time.h>

#include <chrono>

#include "common/format.h"
#include "js/binding.h"
#include "js/job_thread.h"
#include "js/leaving.h"
#include "js/page_memory.h"
#include "js/processor_time.h"
#include "js/value.h"
#include "val/read.h"

namespace js {
namespace {

constexpr size_t kBlockMemoryLimit = size_t{64} << 20;

// Counted from just before the block runs. The engine asks every few thousand steps;
// a block is read once, not a frame, so every ask reads the clock. A close asked of the program
// stops the block too.
struct Deadline {
  std::chrono::nanoseconds at;
  bool passed = false;
  bool closing = false;
};

int past_deadline(JSRuntime*, void* opaque) {
  auto* deadline = static_cast<Deadline*>(opaque);
  if (program_closing().asked()) deadline->closing = true;
  if (processor_time(CLOCK_THREAD_CPUTIME_ID) >= deadline->at) deadline->passed = true;
  return deadline->passed || deadline->closing ? 1 : 0;
}

// An exception's text for a block: the message alone, else the value described.
std::string block_error(JSContext* ctx) {
  Value error(ctx, JS_GetException(ctx));
  if (JS_IsObject(error.get())) {
    Value message(ctx, JS_GetPropertyStr(ctx, error.get(), "message"));
    if (JS_IsString(message.get())) return to_text(ctx, message.get()).value_or("");
    if (message.is_exception()) JS_FreeValue(ctx, JS_GetException(ctx));
  }
  return describe(ctx, error.get());
}

std::unexpected<std::string> overran() { return fail("the block ran for more than {} seconds", kBlockSeconds); }
std::unexpected<std::string> took_too_much() {
  return fail("the block took more than {} MiB of memory", kBlockMemoryLimit >> 20);
}
std::unexpected<std::string> stopped_for_closing() { return fail("the block was stopped: the program is closing"); }

Result<std::optional<val::JsonValue>> eval_here(std::string_view block, std::string_view name) {
  // Held to its bound by a page memory of its own, which says when the block went past it: the
  // engine's error for that may be none at all (a null thrown where it had no room to make one).
  PageMemory memory(kBlockMemoryLimit, nullptr);
  Runtime runtime = TRY(Runtime::make({.stack = 0, .page_memory = &memory}));
  Deadline deadline{.at = processor_time(CLOCK_THREAD_CPUTIME_ID) + std::chrono::seconds(kBlockSeconds)};
  JS_SetInterruptHandler(runtime.get(), past_deadline, &deadline);
  Context context = TRY(Context::make(runtime));
  JSContext* ctx = context.get();

  std::string script = common::format("JSON.stringify((function () {{\n{}\nreturn typeof {} === \"undefined\" ? null : {};\n}})())",
                                   block, name, name);
  if (script.find('\0') != std::string::npos) return fail("a script's text holds a NUL character");
  Value result(ctx, JS_Eval(ctx, script.c_str(), script.size(), "eval_script", JS_EVAL_TYPE_GLOBAL | JS_EVAL_FLAG_STRICT));
  if (result.is_exception()) {
    std::string error = block_error(ctx);
    if (deadline.passed) return overran();
    if (deadline.closing) return stopped_for_closing();
    if (memory.passed()) return took_too_much();
    return std::unexpected(error);
  }
  const std::string text = TRY(to_text(ctx, result.get()));
  val::JsonValue value = TRY(val::parse(text));
  if (value.is_null()) return std::nullopt;
  return std::optional<val::JsonValue>(std::move(value));
}

}  // namespace

// On a thread of its own, waited for with a bound: a native step the engine's check can't reach
// (a sort of a huge array, again and again) is left behind rather than holding the caller.
Result<std::optional<val::JsonValue>> eval_block_value(std::string_view block, std::string_view name) {
  using Answer = Result<std::optional<val::JsonValue>>;
  if (std::optional<std::string> refused = left_behind_refusal()) return std::unexpected(std::move(*refused));
  if (program_closing().asked()) return stopped_for_closing();
  auto answer = std::make_shared<Answer>(std::nullopt);
  JobThread thread;
  const JobThread::Outcome outcome = thread.run(
      [answer, block = std::string(block), name = std::string(name)] { *answer = eval_here(block, name); },
      std::chrono::seconds(kBlockSeconds) + kLeaveGrace);
  switch (outcome) {
    case JobThread::Outcome::done: return std::move(*answer);
    case JobThread::Outcome::overran: return overran();
    case JobThread::Outcome::leaving: return stopped_for_closing();
  }
  return overran();
}

}  // namespace js
