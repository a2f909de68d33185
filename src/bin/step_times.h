// For measuring a start from outside: with KESTRUNE_STEP_TIMES set in the environment, each
// marked step is written to the error output as "step {name} {ms}", where ms is the system's
// monotonic clock (the one std::chrono::steady_clock reads) in milliseconds, so that the program
// that started this one can subtract its own reading. Without the variable nothing is written.
#pragma once

#include <string_view>

namespace kestrune {

void mark_step(std::string_view name);

}  // namespace kestrune
