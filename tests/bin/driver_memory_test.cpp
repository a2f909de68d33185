#include "bin/driver_memory.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>

namespace {

// With a software driver, a block of a frame's shaded vertices (a few megabytes; here nearly the
// most, past any size malloc may have moved its own thresholds to in this process) comes from
// malloc's heap rather than a map of its own, and freed, stays there for the next frame instead
// of going back to the system. (Sets the thresholds for the rest of this test program.)
TEST(DriverMemory, AFramesBlocksStayInTheHeapWithASoftwareDriver) {
  ASSERT_TRUE(kestrune::keep_driver_memory(true));
  constexpr std::size_t kFrameBlock = kestrune::kHeapBlocksUpTo - (std::size_t{1} << 20);
  const struct mallinfo2 before = mallinfo2();
  void* block = std::malloc(kFrameBlock);
  ASSERT_NE(block, nullptr);
  std::memset(block, 1, kFrameBlock);
  asm volatile("" : : "r"(block) : "memory");  // the block is not left out by the compiler
  const struct mallinfo2 held = mallinfo2();
  EXPECT_EQ(held.hblks, before.hblks) << "the block was mapped of its own";
  std::free(block);
  const struct mallinfo2 freed = mallinfo2();
  EXPECT_GE(freed.arena + kFrameBlock / 2, held.arena) << "the heap's top was given back";
}

}  // namespace
