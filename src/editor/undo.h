// The scene's undo list of snapshots (at most 300) and its redo list.
#pragma once

#include <span>
#include <vector>

#include "editor/thing.h"

namespace editor {

struct UndoHistory {
  static constexpr size_t kLimit = 300;

  std::vector<std::vector<Thing>> undo;  // newest last
  std::vector<std::vector<Thing>> redo;  // newest last

  // Remembers a snapshot. One equal to the newest changes nothing at all (the redo list stays);
  // any other is appended, the oldest dropped beyond the limit, and the redo list emptied.
  void push(std::span<const Thing> snapshot);
  // Drops the newest snapshot when it equals `now`: an edit remembered as it began (a handle
  // grabbed) that ended changing nothing leaves no step to undo.
  void forget_unchanged(std::span<const Thing> now);
};

}  // namespace editor
