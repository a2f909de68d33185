#include "editor/undo.h"

namespace editor {

void UndoHistory::push(std::span<const Thing> snapshot) {
  if (!undo.empty() && things_equal(undo.back(), snapshot)) return;
  undo.push_back(things_to_vec(snapshot));
  if (undo.size() > kLimit) undo.erase(undo.begin());
  redo.clear();
}

}  // namespace editor
