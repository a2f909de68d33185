// The stand-ins of the screens and the play frame still to come (see seams.h).
#include "studio/screens.h"
#include "studio/seams.h"
#include "ui/paint/painter.h"
#include "ui/ui.h"

namespace studio {

bool play_screen(Studio&, ui::Ui&) { return false; }

bool draw_played_game(Studio&, ui::paint::UiPainter&, const ui::Ui&, const wgpu::CommandEncoder&, const wgpu::Texture&,
                      const wgpu::TextureView&, std::uint32_t, std::uint32_t) {
  return false;
}

void setup_screen(Studio&, ui::Ui& ui, ui::Rect area) {
  placeholder_screen(ui, area, "the setup screen isn't built yet");
}

}  // namespace studio
