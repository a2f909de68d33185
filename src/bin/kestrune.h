// The program's entry: reads the command line, runs the road it chooses, turns the outcome into
// an exit code.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "bin/after_road.h"
#include "common/result.h"

namespace kestrune {

// The usage text printed by -h and --help.
std::string_view usage();

// Runs the road the arguments choose (the arguments after the program's name). Fails with the
// command line's error or the road's own; never prints its error: the caller does.
Result<void> run(std::span<const std::string> args, AfterRoad after = AfterRoad::caller_goes_on);

// Runs the program and gives its exit code: 0, or 1 after printing "kestrune: {}"; after a close by
// a signal, 128 plus its number (bin/close_signals.h).
int main(std::span<const std::string> args, AfterRoad after = AfterRoad::caller_goes_on);

}  // namespace kestrune
