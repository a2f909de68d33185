/*
 * Builds a Scene from a page's text by evaluating its scene block, with rounding done before the
 * saved copy is taken and the camera framed once the things are in place.
 */
#include "editor/page_scene.h"

#include <algorithm>
#include <string>
#include <vector>

#include "js/block_value.h"
#include "maker/text/blocks.h"

namespace editor {

Scene page_scene(std::string_view page) {
  const std::vector<text::PageBlock> blocks = text::read_blocks(page);
  const auto block = std::ranges::find(blocks, "scene", &text::PageBlock::name);
  Scene scene;
  std::string searched(page);
  if (block != blocks.end()) {
    // Cut out by the block's offsets into the page, so a call inside the block itself doesn't set
    // page_builds_scene.
    searched.erase(block->start, block->end - block->start);
    if (auto value = js::eval_block_value(block->text, "SCENE"); !value) {
      scene.unreadable = std::move(value.error());
    } else if (*value) {
      scene.things = things_from_json(**value);
    }
  }
  scene.page_builds_scene = searched.contains("krScene.build(");
  // Rounded when read, so a value written by hand with more digits is no change.
  scene.round_values();
  scene.saved = things_to_vec(scene.things);
  scene.frame_all();
  return scene;
}

}  // namespace editor
