#include "studio/scene_screen/scene_screen.h"
#include "studio/screens.h"

namespace scene_screen {

void show(studio::Studio&, ui::Ui& ui, ui::Rect area) {
  studio::placeholder_screen(ui, area, "the scene screen isn't built yet");
}

}  // namespace scene_screen
