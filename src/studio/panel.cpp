/*
 * Paints a panel's background, then a line one unit high, unscaled, over its top edge.
 */
#include "studio/look.h"
#include "studio/screens.h"
#include "ui/ui.h"

namespace studio {

void panel(ui::Ui& ui, const ui::Rect& rect) {
  ui.fill(rect, kPanel);
  ui.fill({rect.x, rect.y, rect.width, 1}, kLine);
}

}  // namespace studio
