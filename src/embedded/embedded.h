// Texts carried inside the program: host scripts, engines, WGSL programs, templates.
// They are ordinary files in the source tree, compiled in by the build (see cmake/Embed.cmake),
// and named by their path from the top of the tree ("host/clock.js", "src/bin/usage.txt"); the
// engines, which the build joins from their source files, by their path from the build folder
// ("engines/mur3d.js", read through engines/engines.h).
#pragma once

#include <optional>
#include <vector>
#include <string_view>

namespace embedded {

struct Text {
  std::string_view name;
  std::string_view text;
};

// One row of the generated table: the bytes as the build embedded them.
struct Carried {
  const char* name;
  const unsigned char* bytes;
  size_t size;
};

// Every carried text, in the order the build lists them.
std::vector<Text> all();

// The carried text of that name, or none.
std::optional<std::string_view> text(std::string_view name);

}  // namespace embedded
