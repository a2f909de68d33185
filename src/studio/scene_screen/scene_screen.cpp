/*
 * Makes a scene that records whether the page's text holds "krScene.build(" outside its block
 * named "scene", which is cut out of a copy before the search; duplicate, undo and redo do nothing
 * here.
 */
#include "studio/scene_screen/scene_screen.h"

#include <algorithm>
#include <string>

#include "maker/text/blocks.h"

namespace scene_screen {

editor::Scene show_page_scene(std::string_view page) {
  const std::vector<text::PageBlock> blocks = text::read_blocks(page);
  const auto scene = std::ranges::find(blocks, "scene", &text::PageBlock::name);
  std::string searched(page);
  if (scene != blocks.end()) searched.erase(scene->start, scene->end - scene->start);
  editor::Scene made;
  made.page_builds_scene = searched.contains("krScene.build(");
  return made;
}

void duplicate_selection(studio::Studio&) {}
void undo(studio::Studio&) {}
void redo(studio::Studio&) {}

}  // namespace scene_screen
