/*
 * Prints where and what broke, then aborts, so no destructors or exit handlers run.
 */
#include "ui/invariant.h"

#include <cstdio>
#include <cstdlib>
#include <print>

namespace ui {

void broken_invariant(std::string_view what, std::source_location where) {
  std::println(stderr, "{}:{}: {}", where.file_name(), where.line(), what);
  std::abort();
}

}  // namespace ui
