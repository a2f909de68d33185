// Where later work joins the studio. Each function here stands in for something not built yet
// and says who builds it; that work replaces the stand-in (and its line here) with the real
// thing, and the callers stay as they are. The member functions of `Studio` that are still
// stand-ins are listed too; they are defined in seams.cpp.
//
// [studio-play-setup] (play inside the studio, the setup screen, exports, site jobs, automation):
//   Studio::play, Studio::play_key, Studio::stop_play, Studio::pump_play_sound, play_screen,
//   draw_played_game, setup_screen, Studio::export_game; in the window, the after-frame hook
//   and `automation_built`.
#pragma once

#include <webgpu/webgpu_cpp.h>

#include <cstdint>
#include <filesystem>
#include <optional>

#include "common/result.h"
#include "js/page_host.h"
#include "studio/studio.h"
#include "ui/rect.h"

namespace ui {
class Ui;
namespace paint {
class UiPainter;
}
}  // namespace ui

namespace studio {

// [studio-play-setup] One frame of the played game and its bar; whether the game stopped in it.
bool play_screen(Studio& studio, ui::Ui& ui);

// [studio-play-setup] On the play screen with a game running: presents the game's picture and
// paints the interface over it; whether it did (else the frame is the interface's own).
bool draw_played_game(Studio& studio, ui::paint::UiPainter& painter, const ui::Ui& ui,
                      const wgpu::CommandEncoder& encoder, const wgpu::Texture& texture, const wgpu::TextureView& view,
                      std::uint32_t width, std::uint32_t height);

// The screen still to come says so in the content area.
void setup_screen(Studio& studio, ui::Ui& ui, ui::Rect area);  // [studio-play-setup]

}  // namespace studio
