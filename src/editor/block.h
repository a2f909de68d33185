// The scene block of a game's page (the SCENE constant and the scene builder script that
// builds it into the game's world) and the scene as the bench is sent it.
#pragma once

#include <span>
#include <string>

#include "editor/thing.h"

namespace editor {

// A line feed, the heading comment, "const SCENE = { things: [", one line a thing (its script
// text with "<" written "\u003c" and "*/" written "*\/", so the block never closes the page's
// script element or a comment, and a comma), "] };", then host/scene.js and one line feed.
std::string scene_block_text(std::span<const Thing> things);

// "{ things: [...] }" with the things' script texts joined by ", ".
std::string bench_scene_text(std::span<const Thing> things);

}  // namespace editor
