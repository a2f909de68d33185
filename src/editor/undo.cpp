/*
 * Keeps undo snapshots as deep copies and compares with the newest only, so returning to an older
 * state is still a new step.
 */
#include "editor/undo.h"

namespace editor {

void UndoHistory::push(std::span<const Thing> snapshot) {
  if (!undo.empty() && things_equal(undo.back(), snapshot)) return;
  undo.push_back(things_to_vec(snapshot));
  if (undo.size() > kLimit) undo.erase(undo.begin());
  redo.clear();
}

void UndoHistory::forget_unchanged(std::span<const Thing> now) {
  if (!undo.empty() && things_equal(undo.back(), now)) undo.pop_back();
}

}  // namespace editor
