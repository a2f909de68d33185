#include "js/script_heap.h"

#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <numeric>

namespace js {
namespace {

// Block sizes: steps of 16 bytes up to 128, then four steps to each next power of two. Every
// size is a multiple of 16, so every block is aligned as the C library aligns its own.
constexpr std::array<uint32_t, 60> kClassSize{
    16,     32,     48,     64,     80,     96,     112,    128,    160,    192,    224,    256,
    320,    384,    448,    512,    640,    768,    896,    1024,   1280,   1536,   1792,   2048,
    2560,   3072,   3584,   4096,   5120,   6144,   7168,   8192,   10240,  12288,  14336,  16384,
    20480,  24576,  28672,  32768,  40960,  49152,  57344,  65536,  81920,  98304,  114688, 131072,
    163840, 196608, 229376, 262144, 327680, 393216, 458752, 524288, 655360, 786432, 917504, 1048576};
static_assert(kClassSize.back() == ScriptHeap::kLargestBlock);

// The class of each size up to 4 KiB, by sixteenths rounded up (larger ones are searched for).
constexpr size_t kTabledBytes = 4096;
constexpr std::array<uint8_t, kTabledBytes / 16 + 1> kClassBySixteenths = [] {
  std::array<uint8_t, kTabledBytes / 16 + 1> table{};
  uint8_t which = 0;
  for (size_t sixteenths = 0; sixteenths < table.size(); ++sixteenths) {
    while (kClassSize[which] < sixteenths * 16) ++which;
    table[sixteenths] = which;
  }
  return table;
}();

// A class's run: kRunBytes for blocks that fit in it (an end no block fills stays unused), else the
// fewest blocks that fill a whole number of kRunBytes (at most four).
size_t run_bytes_of(size_t block) {
  return block <= ScriptHeap::kRunBytes ? ScriptHeap::kRunBytes : std::lcm(block, ScriptHeap::kRunBytes);
}

// Which stretches of the address space are heaps, a bit each: user space addresses below 2^47
// (the system hands out no higher ones unless asked).
constexpr size_t kSpanBits = 30;
static_assert(ScriptHeap::kSpanBytes == size_t{1} << kSpanBits);
constexpr size_t kSpans = size_t{1} << (47 - kSpanBits);
std::array<std::atomic<uint64_t>, kSpans / 64> heap_spans{};

size_t span_of(const void* at) { return reinterpret_cast<uintptr_t>(at) >> kSpanBits; }

}  // namespace

ScriptHeap::ScriptHeap(PageMemory* memory, size_t space)
    : memory_(memory),
      fresh_(reinterpret_cast<char*>(this) + (sizeof(ScriptHeap) + kRunBytes - 1) / kRunBytes * kRunBytes),
      limit_(reinterpret_cast<char*>(this) + space),
      touched_(fresh_) {}

ScriptHeap* ScriptHeap::make(PageMemory* memory, size_t space) {
  space = std::min(space, kSpanBytes);
  // Twice the stretch, to cut one aligned to its size out of it. Never committed: the system
  // gives memory page by page as it is touched.
  void* reserved = mmap(nullptr, 2 * kSpanBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (reserved == MAP_FAILED) return nullptr;
  char* const from = static_cast<char*>(reserved);
  char* const start = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(from) + kSpanBytes - 1) & ~(kSpanBytes - 1));
  char* const end = start + kSpanBytes;
  if (start != from) munmap(from, static_cast<size_t>(start - from));
  if (end != from + 2 * kSpanBytes) munmap(end, static_cast<size_t>(from + 2 * kSpanBytes - end));
  const size_t span = span_of(start);
  if (span >= kSpans) {
    munmap(start, kSpanBytes);
    return nullptr;
  }
  // Huge pages where the system allows them: a page's worth of small blocks is then one fault.
  madvise(start, kSpanBytes, MADV_HUGEPAGE);
  auto* heap = new (start) ScriptHeap(memory, std::max(space, sizeof(ScriptHeap) + kRunBytes));
  heap_spans[span / 64].fetch_or(uint64_t{1} << (span % 64), std::memory_order_release);
  return heap;
}

void ScriptHeap::release(ScriptHeap* heap) {
  if (heap == nullptr) return;
  const size_t span = span_of(heap);
  heap_spans[span / 64].fetch_and(~(uint64_t{1} << (span % 64)), std::memory_order_release);
  heap->~ScriptHeap();
  munmap(heap, kSpanBytes);
}

bool ScriptHeap::holds(const void* block) {
  const size_t span = span_of(block);
  return span < kSpans && ((heap_spans[span / 64].load(std::memory_order_acquire) >> (span % 64)) & 1) != 0;
}

bool ScriptHeap::owns(const void* block) const {
  return static_cast<size_t>(static_cast<const char*>(block) - reinterpret_cast<const char*>(this)) < kSpanBytes;
}

uint8_t ScriptHeap::class_of(size_t size) {
  if (size <= kTabledBytes) return kClassBySixteenths[(size + 15) / 16];
  return static_cast<uint8_t>(std::lower_bound(kClassSize.begin(), kClassSize.end(), size) - kClassSize.begin());
}

uint8_t ScriptHeap::class_of_block(const void* block) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(block);
  const auto* heap = reinterpret_cast<const ScriptHeap*>(at & ~(kSpanBytes - 1));
  return heap->run_class_[(at & (kSpanBytes - 1)) / kRunBytes];
}

size_t ScriptHeap::usable_size(const void* block) {
  if (block == nullptr) return 0;
  if (!holds(block)) return malloc_usable_size(const_cast<void*>(block));
  return kClassSize[class_of_block(block)];
}

void* ScriptHeap::carve(uint8_t which, bool zeroed) {
  const size_t size = kClassSize[which];
  if (static_cast<size_t>(end_[which] - next_[which]) < size) {
    const size_t run = run_bytes_of(size);
    if (static_cast<size_t>(limit_ - fresh_) < run) return zeroed ? std::calloc(1, size) : std::malloc(size);
    const size_t first = static_cast<size_t>(fresh_ - reinterpret_cast<char*>(this)) / kRunBytes;
    std::fill_n(run_class_.begin() + static_cast<std::ptrdiff_t>(first), run / kRunBytes, which);
    next_[which] = fresh_;
    end_[which] = fresh_ + run;
    fresh_ += run;
  }
  char* block = next_[which];
  next_[which] += size;
  return block;
}

void* ScriptHeap::allocate(size_t size) {
  if (size > kLargestBlock) return std::malloc(size);
  const uint8_t which = class_of(size);
  if (FreeBlock* block = free_[which]) {
    free_[which] = block->next;
    return block;
  }
  return carve(which, false);
}

void* ScriptHeap::allocate_zeroed(size_t size) {
  if (size > kLargestBlock) return std::calloc(1, size);
  const uint8_t which = class_of(size);
  if (FreeBlock* block = free_[which]) {
    free_[which] = block->next;
    return std::memset(block, 0, size);
  }
  return carve(which, true);
}

void ScriptHeap::give_back(void* block) {
  if (!owns(block)) {
    std::free(block);
    return;
  }
  const uint8_t which = class_of_block(block);
  auto* freed = static_cast<FreeBlock*>(block);
  freed->next = free_[which];
  free_[which] = freed;
}

void* ScriptHeap::resize(void* block, size_t size) {
  if (block == nullptr) return allocate(size);
  if (size == 0) {
    give_back(block);
    return nullptr;
  }
  if (!owns(block)) return std::realloc(block, size);
  const size_t old_size = kClassSize[class_of_block(block)];
  if (size <= old_size && (size > old_size / 2 || old_size == kClassSize.front())) return block;
  void* moved = allocate(size);
  // A block that shrinks never fails, as with the C library: it stays where it is.
  if (moved == nullptr) return size <= old_size ? block : nullptr;
  std::memcpy(moved, block, std::min(old_size, size));
  give_back(block);
  return moved;
}

void ScriptHeap::touch_ahead(size_t bytes) {
  char* const until = std::min(limit_, fresh_ + bytes);
  if (until <= touched_) return;
  // One call where the system has it; else a write to each page (the space is zero: writing a
  // zero keeps it so).
  if (madvise(touched_, static_cast<size_t>(until - touched_), MADV_POPULATE_WRITE) != 0) {
    for (volatile char* page = touched_; page < until; page += 4096) *page = 0;
  }
  touched_ = until;
}

void* ScriptHeap::engine_calloc(void* opaque, size_t count, size_t size) {
  auto* heap = static_cast<ScriptHeap*>(opaque);
  if ((count != 0 && size > SIZE_MAX / count) || !heap->admits(count * size)) return nullptr;
  void* block = heap->allocate_zeroed(count * size);
  if (block != nullptr && heap->memory_ != nullptr) heap->memory_->took(usable_size(block));
  return block;
}

void* ScriptHeap::engine_malloc(void* opaque, size_t size) {
  auto* heap = static_cast<ScriptHeap*>(opaque);
  if (!heap->admits(size)) return nullptr;
  void* block = heap->allocate(size);
  if (block != nullptr && heap->memory_ != nullptr) heap->memory_->took(usable_size(block));
  return block;
}

void ScriptHeap::engine_free(void* opaque, void* block) {
  auto* heap = static_cast<ScriptHeap*>(opaque);
  if (block == nullptr) return;
  if (heap->memory_ != nullptr) heap->memory_->gave_back(usable_size(block));
  heap->give_back(block);
}

void* ScriptHeap::engine_realloc(void* opaque, void* block, size_t size) {
  auto* heap = static_cast<ScriptHeap*>(opaque);
  if (size == 0) {
    engine_free(opaque, block);
    return nullptr;
  }
  const size_t before = usable_size(block);
  if (!heap->admits(size > before ? size - before : 0)) return nullptr;
  void* moved = heap->resize(block, size);
  if (moved != nullptr && heap->memory_ != nullptr) {
    heap->memory_->gave_back(before);
    heap->memory_->took(usable_size(moved));
  }
  return moved;
}

const JSMallocFunctions& ScriptHeap::functions() {
  static constexpr JSMallocFunctions kFunctions{
      .js_calloc = engine_calloc,
      .js_malloc = engine_malloc,
      .js_free = engine_free,
      .js_realloc = engine_realloc,
      .js_malloc_usable_size = usable_size,
  };
  return kFunctions;
}

}  // namespace js
