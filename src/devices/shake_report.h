// The --shake report: which controllers the system lists and which the gamepads see, then
// every motor of every controller run for half a second.
#pragma once

#include <iosfwd>

#include "common/result.h"
#include "shake/clock.h"

namespace devices {

// Writes the report to `out` (and SDL's complaints to `err`), waiting on `clock`. Fails only
// with "no way to the machine's controllers" when SDL's gamepads can't be opened; a motor that
// won't run is a line of the report, not a failure.
Result<void> shake_report(std::ostream& out, std::ostream& err, const shake::Clock& clock);
Result<void> shake_report();  // on standard output and error, in real time

}  // namespace devices
