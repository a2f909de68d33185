// Interrupt, terminate and hang-up signals ask a window to close, as its close button does, so
// that what a run writes on closing (the recording) is written. A signal asks the program's close
// (js::program_closing(), whose header says how a close travels): the window loop takes it
// between events, and a page's script watch stops the script that runs at that moment.
#pragma once

namespace kestrune {

// Catches SIGINT, SIGTERM and SIGHUP from now on; each asks js::program_closing(), after running
// `at_signal` when one is given (which must be safe in a signal handler): what must go at once
// whatever way the close then takes.
void catch_close_signals(void (*at_signal)() = nullptr);

// For a road without a window, which a signal simply ends: from now on SIGINT, SIGTERM and
// SIGHUP first run `cleanup` (which must be safe in a signal handler), then end the program as
// the signal would have.
void clean_up_on_close_signals(void (*cleanup)());

}  // namespace kestrune
