// The three engine scripts the program carries and serves to pages whose games folder lacks them,
// as the build makes them (cmake/Engines.cmake): mur3d.js and mur2d.js joined from their source
// folders under src/engines/, pad.js as it is.
#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace engines {

// The engines' file names in table order, carried or not.
inline constexpr std::array<std::string_view, 3> kEngineNames = {"mur3d.js", "mur2d.js", "pad.js"};

struct EngineFile {
  std::string_view name;  // "mur3d.js", "mur2d.js", "pad.js"
  std::string_view text;
};

// The carried engine named exactly so (no folder part, case-sensitive), or none.
std::optional<std::string_view> builtin_engine(std::string_view file_name);

// The carried engines in table order: mur3d.js, mur2d.js, pad.js.
std::vector<EngineFile> engine_files();

}  // namespace engines
