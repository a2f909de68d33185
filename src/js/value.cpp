/*
 * Makes the engine's runtimes and contexts and frees them in the order they depend on each other.
 * A runtime draws its blocks from a ScriptHeap when one can be made, and otherwise from the C
 * library, through the counting functions here when a page memory was given. Those functions ask
 * the page memory before they allocate and report to it what they took or gave back. A context is
 * made from a runtime and has to be dropped first.
 */
#include "js/value.h"

#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <utility>

#include "js/page_memory.h"
#include "js/script_heap.h"

namespace js {
namespace {

// The C library's allocator, counting each block in the page memory given as its opaque and
// refusing where that refuses.
PageMemory& memory_of(void* opaque) { return *static_cast<PageMemory*>(opaque); }

size_t usable_size(const void* block) { return block == nullptr ? 0 : malloc_usable_size(const_cast<void*>(block)); }

// Counts the block's usable size rather than the size asked for, since that is the figure
// counting_free can read again; the two then cancel exactly.
void* counted(void* opaque, void* block) {
  if (block != nullptr) memory_of(opaque).took(usable_size(block));
  return block;
}

// The division catches a product that would wrap: with a count of 2 and a size just over SIZE_MAX
// / 2, count * size would come out tiny and be admitted.
void* counting_calloc(void* opaque, size_t count, size_t size) {
  if ((count != 0 && size > SIZE_MAX / count) || !memory_of(opaque).admits(count * size)) return nullptr;
  return counted(opaque, std::calloc(count, size));
}

void* counting_malloc(void* opaque, size_t size) {
  return memory_of(opaque).admits(size) ? counted(opaque, std::malloc(size)) : nullptr;
}

void counting_free(void* opaque, void* block) {
  // The size has to be read while the block is still allocated. A null block gives back 0.
  memory_of(opaque).gave_back(usable_size(block));
  std::free(block);
}

void* counting_realloc(void* opaque, void* block, size_t size) {
  if (size == 0) {
    counting_free(opaque, block);
    return nullptr;
  }
  const size_t before = usable_size(block);
  // Only the growth is asked for: from 100 usable bytes to 160 asks for 60, and shrinking asks for
  // 0.
  if (!memory_of(opaque).admits(size > before ? size - before : 0)) return nullptr;
  void* moved = std::realloc(block, size);
  // When realloc fails the old block is still there and still counted, so the count changes only
  // on success.
  if (moved != nullptr) {
    memory_of(opaque).gave_back(before);
    counted(opaque, moved);
  }
  return moved;
}

constexpr JSMallocFunctions kCountingAllocator{
    .js_calloc = counting_calloc,
    .js_malloc = counting_malloc,
    .js_free = counting_free,
    .js_realloc = counting_realloc,
    .js_malloc_usable_size = usable_size,
};

}  // namespace

// A heap of the runtime's own where the address space can be had; else the C library.
Result<Runtime> Runtime::make(RuntimeLimits limits) {
  ScriptHeap* heap = ScriptHeap::make(limits.page_memory);
  JSRuntime* rt = nullptr;
  if (heap != nullptr) {
    rt = JS_NewRuntime2(&ScriptHeap::functions(), heap);
  } else if (limits.page_memory == nullptr) {
    rt = JS_NewRuntime();
  } else {
    rt = JS_NewRuntime2(&kCountingAllocator, limits.page_memory);
  }
  if (rt == nullptr) {
    ScriptHeap::release(heap);
    return fail("the script engine could not make a runtime");
  }
  if (limits.stack != 0) JS_SetMaxStackSize(rt, limits.stack);
  if (limits.memory != 0) JS_SetMemoryLimit(rt, limits.memory);
  JS_SetRuntimeOpaque(rt, limits.page_memory);
  return Runtime(rt, heap);
}

void Runtime::ready_for(size_t bytes) {
  if (heap_ != nullptr) heap_->touch_ahead(bytes);
  // Adds to the present threshold, so repeated calls push the collection further off each time.
  JS_SetGCThreshold(rt_, JS_GetGCThreshold(rt_) + bytes);
}

void Runtime::free() {
  // The runtime goes first because its blocks lie in the heap. Both pointers are then cleared, so
  // a later call, such as the destructor's, doesn't free them again.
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
