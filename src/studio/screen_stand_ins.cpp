// The stand-ins of the screens still to come (see seams.h).
#include "studio/screens.h"
#include "studio/seams.h"
#include "ui/ui.h"

namespace studio {

void kit_screen(Studio&, ui::Ui& ui, ui::Rect area) { placeholder_screen(ui, area, "the kit screen isn't built yet"); }

void poses_screen(Studio&, ui::Ui& ui, ui::Rect area) {
  placeholder_screen(ui, area, "the poses screen isn't built yet");
}

}  // namespace studio
