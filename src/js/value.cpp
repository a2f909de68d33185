#include "js/value.h"

namespace js {

Result<Runtime> Runtime::make(RuntimeLimits limits) {
  JSRuntime* rt = JS_NewRuntime();
  if (rt == nullptr) return fail("the script engine could not make a runtime");
  if (limits.stack != 0) JS_SetMaxStackSize(rt, limits.stack);
  if (limits.memory != 0) JS_SetMemoryLimit(rt, limits.memory);
  return Runtime(rt);
}

Runtime& Runtime::operator=(Runtime&& other) noexcept {
  if (this != &other) {
    if (rt_ != nullptr) JS_FreeRuntime(rt_);
    rt_ = other.rt_;
    other.rt_ = nullptr;
  }
  return *this;
}

Runtime::~Runtime() {
  if (rt_ != nullptr) JS_FreeRuntime(rt_);
}

Result<Context> Context::make(const Runtime& runtime) {
  JSContext* ctx = JS_NewContext(runtime.get());
  if (ctx == nullptr) return fail("the script engine could not make a context");
  return Context(ctx);
}

Context& Context::operator=(Context&& other) noexcept {
  if (this != &other) {
    if (ctx_ != nullptr) JS_FreeContext(ctx_);
    ctx_ = other.ctx_;
    other.ctx_ = nullptr;
  }
  return *this;
}

Context::~Context() {
  if (ctx_ != nullptr) JS_FreeContext(ctx_);
}

}  // namespace js
