/*
 * Prints named clock readings to stderr; the environment is read at the first call only, so
 * setting the variable later changes nothing.
 */
#include "bin/step_times.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "common/format.h"

namespace kestrune {

void mark_step(std::string_view name) {
  static const bool kWanted = std::getenv("KESTRUNE_STEP_TIMES") != nullptr;
  if (!kWanted) return;
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  common::println(stderr, "step {} {:.3f}", name, std::chrono::duration<double, std::milli>(now).count());
}

}  // namespace kestrune
