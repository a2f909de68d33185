// Internal to js (value.cpp and its tests): a script runtime's own heap for its blocks of up to
// 1 MiB.
//
// The engine asks for many blocks of 4 KiB or less (the pages of its own pools of small objects,
// and property arrays, strings and the like), and some larger ones (long lists, typed arrays'
// buffers). The C library serves a thread other than the program's first from an arena that it
// grows a page at a time, each page faulted in alone, so a page's first tick, which makes most of
// its objects, spent much of its time in the system. A heap instead reserves a stretch of address
// space once (`kSpanBytes`, aligned to its size, taken from the system only as it is touched)
// advised for huge pages, and carves it into runs of `kRunBytes` (or a few of them together for
// blocks larger than one), each run holding blocks of one size class. A class hands out its freed
// blocks first, then the untouched end of its run, then a fresh run. Blocks above the largest class
// go to the C library, and so does every block once the stretch is used up. A block's heap and
// class are told from its address alone (the engine's usable-size function gets no more than the
// address): a process-wide table marks which stretches are heaps, and the heap at a stretch's start
// keeps the class of each `kRunBytes` of its space.
//
// No locks: a runtime, and so its heap, is used by one thread at a time (the thread running the
// page, which hands it on to another only through a wait).
#pragma once

#include <qjs/quickjs.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "js/page_memory.h"

namespace js {

class ScriptHeap {
 public:
  static constexpr size_t kSpanBytes = size_t{1} << 30;
  static constexpr size_t kRunBytes = size_t{64} << 10;
  static constexpr size_t kLargestBlock = size_t{1} << 20;

  // A heap whose space is the first `space` bytes of its stretch (the whole of it by default; less
  // only to try a full heap), whose blocks the engine takes within `memory` (js/page_memory.h:
  // counted there, and refused past its bound or while its stopping flag is set; no bound when
  // null). None when the system gives no address space for it: the runtime then uses the C
  // library. Freed with release().
  static ScriptHeap* make(PageMemory* memory, size_t space = kSpanBytes);
  // Gives the heap's stretch back to the system, with every block in it; blocks it left to the
  // C library must have been freed before.
  static void release(ScriptHeap* heap);

  // The engine's allocator (for JS_NewRuntime2, the heap as its opaque): each block counted in the
  // heap's page memory, and each call but a free failing where that refuses, as the C library's
  // counting allocator does.
  static const JSMallocFunctions& functions();

  // The allocator's steps, without the refusal. Null only when the C library has no memory.
  void* allocate(size_t size);
  void* allocate_zeroed(size_t size);
  // A block that still fits its class and needs more than half of it stays where it is.
  void* resize(void* block, size_t size);
  void give_back(void* block);
  // A heap block's class size, or what the C library says of its own blocks.
  static size_t usable_size(const void* block);
  // Whether `block` lies in some heap's stretch (and not with the C library).
  static bool holds(const void* block);

  // Has the system give the heap's next `bytes` of fresh space now (while a page loads), so the
  // first blocks carved from it don't each wait for a page fault.
  void touch_ahead(size_t bytes);

 private:
  struct FreeBlock {
    FreeBlock* next;
  };
  static constexpr size_t kRuns = kSpanBytes / kRunBytes;
  static constexpr size_t kClasses = 60;

  explicit ScriptHeap(PageMemory* memory, size_t space);
  static uint8_t class_of(size_t size);
  static uint8_t class_of_block(const void* block);
  bool owns(const void* block) const;
  // Whether the page memory lets a block grow by `bytes`.
  bool admits(size_t bytes) const { return memory_ == nullptr || memory_->admits(bytes); }
  // A block of class `which` from the end of its run or a fresh run; from the C library (`zeroed`
  // as asked) when the stretch is used up. Blocks carved from the stretch are zero.
  void* carve(uint8_t which, bool zeroed);

  static void* engine_calloc(void* opaque, size_t count, size_t size);
  static void* engine_malloc(void* opaque, size_t size);
  static void engine_free(void* opaque, void* block);
  static void* engine_realloc(void* opaque, void* block, size_t size);

  PageMemory* const memory_;
  char* fresh_;        // the first run not yet given to a class
  char* const limit_;  // the end of the heap's space
  char* touched_;      // where the space touch_ahead has made ready ends
  std::array<FreeBlock*, kClasses> free_{};
  std::array<char*, kClasses> next_{};  // each class's untouched end of its run
  std::array<char*, kClasses> end_{};
  std::array<uint8_t, kRuns> run_class_{};
};

}  // namespace js
