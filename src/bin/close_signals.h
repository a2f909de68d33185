// Interrupt, terminate and hang-up signals ask a window to close, as its close button does, so
// that what a run writes on closing (the recording) is written. The flag is seen by the window
// loop between events and by a page's script watch while a script runs.
#pragma once

#include <atomic>

namespace kestrune {

// Catches SIGINT, SIGTERM and SIGHUP from now on; each sets the close flag and
// js::program_leaving(), after running `at_signal` when one is given (which must be safe in a
// signal handler): what must go at once whatever way the close then takes.
void catch_close_signals(void (*at_signal)() = nullptr);

// Set by a caught signal; stays set until taken.
const std::atomic<bool>& close_signal();

// Whether a signal asked to close since the last call; clears the flag.
bool take_close_signal();

// For a road without a window, which a signal simply ends: from now on SIGINT, SIGTERM and
// SIGHUP first run `cleanup` (which must be safe in a signal handler), then end the program as
// the signal would have.
void clean_up_on_close_signals(void (*cleanup)());

}  // namespace kestrune
