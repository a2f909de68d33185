// A game's scene as its page holds it.
#pragma once

#include <string_view>

#include "editor/scene.h"

namespace editor {

// A new Scene for the page: the things of its scene block's SCENE (none when the block is
// missing or gives null), rounded as a commit would, with their copy as the saved one; whether
// the page's own code calls "krScene.build(" outside the block; the camera framed on the things.
// A block that doesn't run on its own gives no things and the evaluator's error as `unreadable`.
Scene page_scene(std::string_view page);

}  // namespace editor
