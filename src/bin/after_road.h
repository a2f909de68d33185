// What follows a road of the program.
#pragma once

namespace kestrune {

// The caller goes on (everything a road made is dropped before it returns), or the process ends
// as soon as it returns: a road may then leave what the exit frees anyway (a page's runtime, the
// GPU device, the window) once what it writes is written.
enum class AfterRoad { caller_goes_on, process_ends };

}  // namespace kestrune
