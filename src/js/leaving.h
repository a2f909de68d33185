// The program is leaving: a close was asked (a signal, the window's close, a quit). A call into a
// page or a block still running `kLeaveGrace` after that is left behind with its thread, so a
// close always closes, whatever the page's script is in the middle of.
#pragma once

#include <atomic>
#include <chrono>

namespace js {

// How long a call may go on once it should have stopped (its time used up, or the program
// leaving) before it is left behind.
inline constexpr std::chrono::seconds kLeaveGrace{2};

// Set once, never cleared; set from a signal handler too, so it is lock-free.
std::atomic<bool>& program_leaving();

}  // namespace js
