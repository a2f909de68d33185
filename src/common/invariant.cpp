/*
 * Prints the place and message, then flushes before aborting, since abort needn't write out
 * buffered output.
 */
#include "common/invariant.h"

#include <cstdio>
#include <cstdlib>

#include "common/format.h"

namespace common {

void broken_invariant(std::string_view what, std::source_location where) {
  common::println(stderr, "{}:{}: {}", where.file_name(), where.line(), what);
  std::fflush(stderr);
  std::abort();
}

}  // namespace common
