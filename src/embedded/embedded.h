// Texts carried inside the program: host scripts, engines, WGSL programs, templates.
// They are ordinary files in the source tree, compiled in by the build (see cmake/Embed.cmake),
// and named by their path from the top of the tree ("host/clock.js", "src/bin/usage.txt").
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace embedded {

struct Text {
  std::string_view name;
  std::string_view text;
};

// Every carried text, in the order the build lists them.
std::span<const Text> all();

// The carried text of that name, or none.
std::optional<std::string_view> text(std::string_view name);

}  // namespace embedded
