#include "editor/scene.h"

#include <string_view>

#include "embedded/embedded.h"

namespace editor {

std::string stand_in_scene_block() {
  std::string block = "\nconst SCENE = { things: [\n] };\n";
  if (auto builder = embedded::text("host/scene.js")) {
    std::string_view script = *builder;
    while (!script.empty() && (script.back() == '\n' || script.back() == ' ')) script.remove_suffix(1);
    block += script;
  } else {
    block += "const krScene = { build: () => 0 };";
  }
  block += "\n";
  return block;
}

}  // namespace editor
