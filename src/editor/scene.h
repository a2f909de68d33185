// The scene of the open game, as the studio keeps it. For now it holds what the shell itself
// reads: whether the page's own code builds its scene, and the names of the game's own models.
// The things, their saved copy, the history and the view come with the scene editor
// ([scene-editor]), which grows this record.
#pragma once

#include <string>
#include <vector>

namespace editor {

struct Scene {
  // Whether the game's code calls the scene builder outside its scene block.
  bool page_builds_scene = false;
  // The game's own models, as the bench names them.
  std::vector<std::string> model_names;
};

// The scene block of a scene with no things, for a new 3D game's page. The builder script
// travels inside the block; until the program carries one, a builder that builds nothing stands
// in its place. ([scene-editor] replaces this with the scene block text of no things.)
std::string stand_in_scene_block();

}  // namespace editor
