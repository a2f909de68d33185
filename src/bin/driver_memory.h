// How the process's allocator keeps memory where the GPU is a software driver. Such a driver
// (lavapipe) takes the vertices it shades for a draw from malloc on its queue's thread and frees
// them when the draw is done, megabytes a frame for a mesh of some thousand boxes: past malloc's
// own thresholds each frame's block was mapped and unmapped, or the heap's top given back and
// faulted in again, a page at a time, on the thread every frame waits for.
#pragma once

#include <cstddef>

namespace kestrune {

// Blocks up to this size come from malloc's heaps rather than maps of their own (malloc's most).
inline constexpr std::size_t kHeapBlocksUpTo = std::size_t{32} << 20;
// A heap's free top is given back to the system only past this size.
inline constexpr std::size_t kHeapTopKept = std::size_t{64} << 20;

// Where `software` (the adapter is a CPU), sets malloc's thresholds to the sizes above for the
// whole process; else leaves them as they are. Gives whether it set them.
bool keep_driver_memory(bool software);

}  // namespace kestrune
