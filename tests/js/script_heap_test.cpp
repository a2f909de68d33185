// A script runtime's own heap: blocks by size class and above them, moving and keeping blocks on
// resize, freed blocks taken again, a used-up heap leaving blocks to the C library, the refusal
// while a page is stopped, and a runtime's memory limit counted through it.
#include "js/script_heap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "js/binding.h"
#include "js/page_memory.h"
#include "js/value.h"

namespace {

using js::ScriptHeap;

// A heap freed when the test ends.
struct Heap {
  explicit Heap(js::PageMemory* memory = nullptr, size_t space = ScriptHeap::kSpanBytes)
      : heap(ScriptHeap::make(memory, space)) {}
  ~Heap() { ScriptHeap::release(heap); }
  Heap(const Heap&) = delete;
  Heap& operator=(const Heap&) = delete;
  ScriptHeap* operator->() const { return heap; }
  ScriptHeap* heap;
};

bool all_bytes(const void* block, size_t size, unsigned char value) {
  const auto* bytes = static_cast<const unsigned char*>(block);
  for (size_t i = 0; i < size; ++i) {
    if (bytes[i] != value) return false;
  }
  return true;
}

TEST(ScriptHeap, BlocksTakeTheirClassAndLargerOnesGoToTheCLibrary) {
  Heap heap;
  ASSERT_NE(heap.heap, nullptr);
  struct Case {
    size_t size;
    size_t usable;  // 0: the C library's block
  };
  for (Case c : {Case{1, 16}, Case{16, 16}, Case{17, 32}, Case{120, 128}, Case{129, 160}, Case{257, 320},
                 Case{1000, 1024}, Case{2049, 2560}, Case{4096, 4096}, Case{4097, 5120}, Case{40000, 40960},
                 Case{70000, 81920}, Case{114689, 131072}, Case{262145, 327680}, Case{1 << 20, 1 << 20},
                 Case{(1 << 20) + 1, 0}}) {
    SCOPED_TRACE(c.size);
    void* block = heap->allocate(c.size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
    EXPECT_EQ(ScriptHeap::holds(block), c.usable != 0);
    if (c.usable != 0) {
      EXPECT_EQ(ScriptHeap::usable_size(block), c.usable);
    }
    EXPECT_GE(ScriptHeap::usable_size(block), c.size);
    std::memset(block, 0xa5, ScriptHeap::usable_size(block));
    heap->give_back(block);
  }
  EXPECT_EQ(ScriptHeap::usable_size(nullptr), 0u);
}

// Blocks larger than a run share runs of several run lengths: each block, wherever it starts in
// its run, is told its class, and the blocks after the run are another class's.
TEST(ScriptHeap, LargeBlocksInRunsOfSeveralRunLengthsKeepTheirClass) {
  Heap heap;
  ASSERT_NE(heap.heap, nullptr);
  std::vector<void*> large;
  for (int k = 0; k < 6; ++k) large.push_back(heap->allocate(70000));
  void* after = heap->allocate(20000);
  for (void* block : large) {
    EXPECT_TRUE(ScriptHeap::holds(block));
    EXPECT_EQ(ScriptHeap::usable_size(block), 81920u);
    std::memset(block, 3, 81920);
  }
  EXPECT_EQ(ScriptHeap::usable_size(after), 20480u);
  for (void* block : large) EXPECT_TRUE(all_bytes(block, 81920, 3));
  heap->give_back(large[2]);
  EXPECT_EQ(heap->allocate(81920), large[2]);
}

TEST(ScriptHeap, AFreedBlockIsTakenAgainAndZeroedWhenAsked) {
  Heap heap;
  ASSERT_NE(heap.heap, nullptr);
  void* first = heap->allocate(40);
  void* second = heap->allocate(48);
  EXPECT_NE(first, second);
  std::memset(first, 0xff, 48);
  heap->give_back(first);
  // The same class, the last freed first.
  EXPECT_EQ(heap->allocate(33), first);
  heap->give_back(first);
  void* zeroed = heap->allocate_zeroed(48);
  EXPECT_EQ(zeroed, first);
  EXPECT_TRUE(all_bytes(zeroed, 48, 0));
  // Fresh blocks are zero as carved.
  void* fresh = heap->allocate_zeroed(3000);
  EXPECT_TRUE(ScriptHeap::holds(fresh));
  EXPECT_TRUE(all_bytes(fresh, 3000, 0));
}

TEST(ScriptHeap, ResizingKeepsABlockThatFitsAndMovesOneThatDoesnt) {
  Heap heap;
  ASSERT_NE(heap.heap, nullptr);
  void* block = heap->allocate(40);
  std::memset(block, 7, 40);
  struct Step {
    size_t size;
    bool stays;
    bool in_heap;
  };
  size_t kept = 40;  // the bytes that must come along
  for (Step s : {Step{48, true, true}, Step{25, true, true}, Step{200, false, true}, Step{120, true, true},
                 Step{100, false, true}, Step{5000, false, true}, Step{5100, true, true}, Step{90000, false, true},
                 Step{300000, false, true}, Step{2000000, false, false}, Step{100, false, false}}) {
    SCOPED_TRACE(s.size);
    void* moved = heap->resize(block, s.size);
    ASSERT_NE(moved, nullptr);
    if (s.stays) {
      EXPECT_EQ(moved, block);
    } else if (s.in_heap) {
      EXPECT_NE(moved, block);
    }
    EXPECT_EQ(ScriptHeap::holds(moved), s.in_heap);
    kept = std::min(kept, s.size);
    EXPECT_TRUE(all_bytes(moved, kept, 7));
    std::memset(moved, 7, s.size);
    kept = s.size;
    block = moved;
  }
  EXPECT_EQ(heap->resize(block, 0), nullptr);
  void* from_nothing = heap->resize(nullptr, 64);
  EXPECT_TRUE(ScriptHeap::holds(from_nothing));
  heap->give_back(from_nothing);
}

TEST(ScriptHeap, AUsedUpHeapLeavesBlocksToTheCLibraryAndTakesItsFreedOnesAgain) {
  Heap heap(nullptr, size_t{1} << 20);
  ASSERT_NE(heap.heap, nullptr);
  std::vector<void*> in_heap;
  void* outside = nullptr;
  while (outside == nullptr) {
    void* block = heap->allocate(64);
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, 64);
    if (ScriptHeap::holds(block)) {
      in_heap.push_back(block);
    } else {
      outside = block;
    }
  }
  // The heap's space less the runs its own bookkeeping takes.
  EXPECT_GT(in_heap.size() * 64, size_t{900} << 10);
  EXPECT_LE(in_heap.size() * 64, size_t{1} << 20);
  EXPECT_GE(ScriptHeap::usable_size(outside), 64u);
  void* zeroed_outside = heap->allocate_zeroed(100);
  EXPECT_FALSE(ScriptHeap::holds(zeroed_outside));
  EXPECT_TRUE(all_bytes(zeroed_outside, 100, 0));
  heap->give_back(zeroed_outside);
  heap->give_back(outside);
  heap->give_back(in_heap.back());
  EXPECT_EQ(heap->allocate(50), in_heap.back());
  for (void* block : in_heap) heap->give_back(block);
}

TEST(ScriptHeap, EveryCallButAFreeIsRefusedWhileStopping) {
  std::atomic<bool> stopping{false};
  js::PageMemory memory(0, &stopping);
  Heap heap(&memory);
  ASSERT_NE(heap.heap, nullptr);
  const JSMallocFunctions& engine = ScriptHeap::functions();
  void* small = engine.js_malloc(heap.heap, 32);
  void* large = engine.js_malloc(heap.heap, 10000);
  ASSERT_NE(small, nullptr);
  ASSERT_NE(large, nullptr);
  stopping = true;
  EXPECT_EQ(engine.js_malloc(heap.heap, 32), nullptr);
  EXPECT_EQ(engine.js_malloc(heap.heap, 10000), nullptr);
  EXPECT_EQ(engine.js_calloc(heap.heap, 2, 16), nullptr);
  EXPECT_EQ(engine.js_realloc(heap.heap, small, 200), nullptr);
  EXPECT_EQ(engine.js_realloc(heap.heap, nullptr, 8), nullptr);
  engine.js_free(heap.heap, large);
  EXPECT_EQ(engine.js_realloc(heap.heap, small, 0), nullptr);
  stopping = false;
  EXPECT_NE(engine.js_calloc(heap.heap, 2, 16), nullptr);
  EXPECT_EQ(engine.js_calloc(heap.heap, SIZE_MAX / 2, 4), nullptr);
}

// The page memory counts every block the engine takes and gives back, small and large, moved or
// kept where it is on resize, and refuses what would take it past its bound.
TEST(ScriptHeap, ThePageMemoryCountsEveryBlockAndRefusesPastItsBound) {
  js::PageMemory memory(size_t{64} << 20, nullptr);
  Heap heap(&memory);
  ASSERT_NE(heap.heap, nullptr);
  const JSMallocFunctions& engine = ScriptHeap::functions();
  std::vector<void*> blocks;
  for (const size_t size : {size_t{16}, size_t{100}, size_t{5000}, ScriptHeap::kLargestBlock + 1}) {
    blocks.push_back(engine.js_malloc(heap.heap, size));
    blocks.push_back(engine.js_calloc(heap.heap, 3, size));
  }
  for (void*& block : blocks) {
    ASSERT_NE(block, nullptr);
    block = engine.js_realloc(heap.heap, block, ScriptHeap::usable_size(block) / 3 + 1);  // kept or moved smaller
    ASSERT_NE(block, nullptr);
    block = engine.js_realloc(heap.heap, block, ScriptHeap::usable_size(block) * 2);  // moved larger
    ASSERT_NE(block, nullptr);
  }
  size_t held = 0;
  for (void* block : blocks) held += ScriptHeap::usable_size(block);
  EXPECT_EQ(memory.used(), held);
  EXPECT_FALSE(memory.passed());
  // Past the bound: refused, and the page memory says so.
  while (void* more = engine.js_malloc(heap.heap, 300000)) blocks.push_back(more);
  EXPECT_TRUE(memory.passed());
  EXPECT_LE(memory.used(), memory.most());
  EXPECT_EQ(engine.js_realloc(heap.heap, blocks.front(), size_t{16} << 20), nullptr);
  for (void* block : blocks) engine.js_free(heap.heap, block);
  EXPECT_EQ(memory.used(), 0u);
}

// A runtime's blocks live in its heap, and its memory limit, counted by their class sizes,
// still ends a script that keeps small objects without end (with the engine's out-of-memory
// error, or null where not even that could be made).
TEST(ScriptHeap, ARuntimesMemoryLimitStopsAScriptKeepingSmallObjects) {
  js::Runtime runtime = js::Runtime::make({.stack = 0, .memory = size_t{8} << 20}).value();
  js::Context context = js::Context::make(runtime).value();
  js::Value object(context.get(), JS_NewObject(context.get()));
  EXPECT_TRUE(ScriptHeap::holds(JS_VALUE_GET_PTR(object.get())));
  auto ran = js::eval_value(context.get(), "const kept = []; for (;;) kept.push({n: kept.length});", "keep", false);
  ASSERT_FALSE(ran);
  EXPECT_TRUE(ran.error().find("out of memory") != std::string::npos || ran.error() == "Null(null)") << ran.error();
  JSMemoryUsage usage{};
  JS_ComputeMemoryUsage(runtime.get(), &usage);
  EXPECT_LE(usage.malloc_size, int64_t{8} << 20);
}

}  // namespace
