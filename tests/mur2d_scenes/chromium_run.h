// Running tests/mur2d_scenes/chromium.cjs: Debian's Chromium draws Mur2D pages and writes their game
// canvas as binary PPM files. Both node and chromium must be on the path (they are in the build root).
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "support/ppm.h"

namespace chromium_run {

inline bool available() {
  return std::system("command -v node >/dev/null 2>&1 && command -v chromium >/dev/null 2>&1") == 0;
}

// Runs the script with its arguments; true when it ended well.
inline bool run(const std::vector<std::string>& args) {
  std::string command = "node '" KESTRUNE_SOURCE_DIR "/tests/mur2d_scenes/chromium.cjs'";
  for (const std::string& a : args) command += " '" + a + "'";
  return std::system(command.c_str()) == 0;
}

}  // namespace chromium_run
