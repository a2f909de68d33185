// For the tests of a step that hangs (a frozen file system, a driver that doesn't answer): an
// environment variable that makes the step sleep first, using no processor time.
#pragma once

#include <chrono>

namespace common {

// The whole seconds the variable `name` gives (at most an hour), none when unset or otherwise.
std::chrono::seconds test_wait(const char* name);

}  // namespace common
