/*
 * Reads a wait from the environment; text without a leading number parses as 0 and, like values
 * outside 1 to 3600, gives no wait.
 */
#include "common/test_wait.h"

#include <cstdlib>

namespace common {

std::chrono::seconds test_wait(const char* name) {
  const char* given = std::getenv(name);
  if (given == nullptr) return std::chrono::seconds(0);
  const long seconds = std::strtol(given, nullptr, 10);
  return std::chrono::seconds(seconds > 0 && seconds <= 3600 ? seconds : 0);
}

}  // namespace common
