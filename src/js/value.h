// Owned handles on the script engine: a runtime, its context and the values they hand out.
// Every JSValue the code holds lives in a Value, so each one is freed exactly once and before
// its context goes.
#pragma once

#include <qjs/quickjs.h>

#include <atomic>
#include <cstddef>
#include <string>

#include "common/result.h"

namespace js {

class PageMemory;
class ScriptHeap;

// One owned engine value (or none: undefined with no context).
class Value {
 public:
  Value() = default;
  // Takes ownership of `owned`.
  Value(JSContext* ctx, JSValue owned) : ctx_(ctx), value_(owned) {}
  // A second reference to a value someone else owns.
  static Value dup(JSContext* ctx, JSValueConst value) { return Value(ctx, JS_DupValue(ctx, value)); }

  Value(const Value&) = delete;
  Value& operator=(const Value&) = delete;
  Value(Value&& other) noexcept : ctx_(other.ctx_), value_(other.release()) {}
  Value& operator=(Value&& other) noexcept {
    if (this != &other) {
      reset();
      ctx_ = other.ctx_;
      value_ = other.release();
    }
    return *this;
  }
  ~Value() { reset(); }

  JSValueConst get() const { return value_; }
  JSContext* context() const { return ctx_; }
  // Gives the reference away (to a call that takes ownership).
  JSValue release() {
    JSValue value = value_;
    value_ = JS_UNDEFINED;
    return value;
  }
  bool is_exception() const { return JS_IsException(value_); }

 private:
  void reset() {
    if (ctx_ != nullptr) JS_FreeValue(ctx_, value_);
    value_ = JS_UNDEFINED;
  }
  JSContext* ctx_ = nullptr;
  JSValue value_ = JS_UNDEFINED;
};

// Limits a runtime is made with; 0 means none.
struct RuntimeLimits {
  size_t stack = 0;   // the engine's own script stack limit in bytes (0: the engine's default)
  size_t memory = 0;  // bytes (the engine's own limit)
  // The page's memory (ScriptWatch::memory(), js/page_memory.h), which counts every block of the
  // runtime and refuses those past its bound, and every one while its stopping flag is set (the
  // script gets the engine's out-of-memory error), so a script whose every step is one long
  // native call that allocates reaches the engine's interrupt check in moments. The host's calls
  // find it through the runtime (PageMemory::of). It must outlive the runtime.
  PageMemory* page_memory = nullptr;
};

// An owned engine runtime. It must be used on the thread that made it (the engine measures its
// stack from there). Its small blocks come from a heap of its own (js/script_heap.h), given back
// whole with the runtime.
class Runtime {
 public:
  // Fails with "the script engine could not make a runtime" (no memory).
  static Result<Runtime> make(RuntimeLimits limits);
  Runtime(Runtime&& other) noexcept : rt_(other.rt_), heap_(other.heap_) {
    other.rt_ = nullptr;
    other.heap_ = nullptr;
  }
  Runtime& operator=(Runtime&& other) noexcept;
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;
  ~Runtime();
  JSRuntime* get() const { return rt_; }
  // Readies the runtime for a burst of `bytes` of new blocks (a page's first tick, which makes most
  // of its objects): has the system give its heap that much fresh memory now, and puts the
  // collector's next run that much further off, so the burst neither waits for page faults nor
  // stops for a collection of the objects it is making.
  void ready_for(size_t bytes);

 private:
  Runtime(JSRuntime* rt, ScriptHeap* heap) : rt_(rt), heap_(heap) {}
  // Frees the runtime, then its heap.
  void free();
  JSRuntime* rt_ = nullptr;
  ScriptHeap* heap_ = nullptr;  // none: the runtime's blocks are the C library's
};

// An owned full context (the standard global objects) of a runtime; drop it before its runtime.
class Context {
 public:
  // Fails with "the script engine could not make a context" (no memory).
  static Result<Context> make(const Runtime& runtime);
  Context(Context&& other) noexcept : ctx_(other.ctx_) { other.ctx_ = nullptr; }
  Context& operator=(Context&& other) noexcept;
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
  ~Context();
  JSContext* get() const { return ctx_; }

 private:
  explicit Context(JSContext* ctx) : ctx_(ctx) {}
  JSContext* ctx_ = nullptr;
};

}  // namespace js
