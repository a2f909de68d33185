// The --shake report: which controllers the system lists and which the gamepads see, then
// every motor of every controller run for half a second.
#pragma once

#include <iosfwd>

#include "common/result.h"
#include "shake/clock.h"

namespace devices {

Result<void> shake_report(std::ostream& out, std::ostream& err, const shake::Clock& clock);
Result<void> shake_report();

}  // namespace devices
