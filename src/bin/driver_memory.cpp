#include "bin/driver_memory.h"

#include <malloc.h>

namespace kestrune {

bool keep_driver_memory(bool software) {
  if (!software) return false;
  // Setting either threshold ends malloc's own moving of them, so both are set.
  const bool mapped = mallopt(M_MMAP_THRESHOLD, static_cast<int>(kHeapBlocksUpTo)) == 1;
  const bool trimmed = mallopt(M_TRIM_THRESHOLD, static_cast<int>(kHeapTopKept)) == 1;
  return mapped && trimmed;
}

}  // namespace kestrune
