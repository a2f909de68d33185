#include "js/value.h"

#include <malloc.h>

#include <cstdlib>
#include <utility>

#include "js/script_heap.h"

namespace js {
namespace {

// The C library's allocator, refusing while the flag the runtime was made with is set.
bool refused(void* opaque) { return static_cast<const std::atomic<bool>*>(opaque)->load(std::memory_order_relaxed); }

void* refusing_calloc(void* opaque, size_t count, size_t size) {
  return refused(opaque) ? nullptr : std::calloc(count, size);
}

void* refusing_malloc(void* opaque, size_t size) { return refused(opaque) ? nullptr : std::malloc(size); }

void refusing_free(void*, void* block) { std::free(block); }

void* refusing_realloc(void* opaque, void* block, size_t size) {
  if (size != 0 && refused(opaque)) return nullptr;
  return std::realloc(block, size);
}

size_t usable_size(const void* block) { return block == nullptr ? 0 : malloc_usable_size(const_cast<void*>(block)); }

constexpr JSMallocFunctions kRefusingAllocator{
    .js_calloc = refusing_calloc,
    .js_malloc = refusing_malloc,
    .js_free = refusing_free,
    .js_realloc = refusing_realloc,
    .js_malloc_usable_size = usable_size,
};

}  // namespace

// A heap of the runtime's own where the address space can be had; else the C library.
Result<Runtime> Runtime::make(RuntimeLimits limits) {
  ScriptHeap* heap = ScriptHeap::make(limits.stopping);
  JSRuntime* rt = nullptr;
  if (heap != nullptr) {
    rt = JS_NewRuntime2(&ScriptHeap::functions(), heap);
  } else if (limits.stopping == nullptr) {
    rt = JS_NewRuntime();
  } else {
    rt = JS_NewRuntime2(&kRefusingAllocator, const_cast<std::atomic<bool>*>(limits.stopping));
  }
  if (rt == nullptr) {
    ScriptHeap::release(heap);
    return fail("the script engine could not make a runtime");
  }
  if (limits.stack != 0) JS_SetMaxStackSize(rt, limits.stack);
  if (limits.memory != 0) JS_SetMemoryLimit(rt, limits.memory);
  return Runtime(rt, heap);
}

void Runtime::ready_for(size_t bytes) {
  if (heap_ != nullptr) heap_->touch_ahead(bytes);
  JS_SetGCThreshold(rt_, JS_GetGCThreshold(rt_) + bytes);
}

void Runtime::free() {
  if (rt_ != nullptr) JS_FreeRuntime(rt_);
  ScriptHeap::release(heap_);
  rt_ = nullptr;
  heap_ = nullptr;
}

Runtime& Runtime::operator=(Runtime&& other) noexcept {
  if (this != &other) {
    free();
    rt_ = std::exchange(other.rt_, nullptr);
    heap_ = std::exchange(other.heap_, nullptr);
  }
  return *this;
}

Runtime::~Runtime() { free(); }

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
