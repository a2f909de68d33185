/*
 * Turns the scene's things into script text in two forms: a block to embed in a game's page,
 * escaped and followed by the builder script, and a bare object for the bench, unescaped.
 */
#include "editor/block.h"

#include <string_view>

#include "common/invariant.h"
#include "embedded/embedded.h"

namespace editor {
namespace {

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  // Resumes after the inserted text, so a replacement containing the pattern isn't matched again.
  // An empty pattern would never end.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

std::string_view builder_script() {
  const std::optional<std::string_view> script = embedded::text("host/scene.js");
  if (!script) common::broken_invariant("the program carries no host/scene.js");
  std::string_view text = *script;
  while (!text.empty() && std::string_view(" \t\n\r\f\v").contains(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

}  // namespace

std::string scene_block_text(std::span<const Thing> things) {
  std::string block =
      "\n// (made in Kestrune's scene editor: the things placed, and what builds them into the game's world)\n"
      "const SCENE = { things: [\n";
  for (const Thing& thing : things) {
    std::string line;
    thing.append_script(line);
    // Inside a script string both escapes read back as the original characters, so the builder
    // sees unchanged values.
    replace_all(line, "<", "\\u003c");
    replace_all(line, "*/", "*\\/");
    block += "  " + line + ",\n";
  }
  block += "] };\n";
  block += builder_script();
  block += "\n";
  return block;
}

std::string bench_scene_text(std::span<const Thing> things) {
  std::string text = "{ things: [";
  for (const Thing& thing : things) {
    // Comparing addresses finds the first thing, which takes no separator.
    if (&thing != things.data()) text += ", ";
    thing.append_script(text);
  }
  return text + "] }";
}

}  // namespace editor
