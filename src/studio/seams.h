// Where later work joins the studio. Each function here stands in for something not built yet
// and says who builds it; that work replaces the stand-in (and its line here) with the real
// thing, and the callers stay as they are. The member functions of `Studio` that are still
// stand-ins are listed too; they are defined in seams.cpp.
//
// [bench] (the hidden bench page, the kit and poses screens):
//   bench_start, show_game_on_bench, reopen_game_on_bench, Studio::bench_do, kit_screen,
//   poses_screen.
// [scene-editor] (the scene screen): scene_screen::show, the stand-ins in scene_screen.h and
//   take_scene_as_saved.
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

// [bench] The bench page of a games folder; none for now, so no folder has one.
Result<std::optional<js::PageHost>> bench_start(const std::filesystem::path& games_folder);

// [bench] Opening a game sends it to the bench and reads back its poses, its own models' names
// and the kit's state. Nothing without a bench.
void show_game_on_bench(Studio& studio);

// [bench] After a save the bench hears of it and opens the game again, keeping its edits.
void reopen_game_on_bench(Studio& studio);

// [scene-editor] After a save the scene takes its things as what the page holds.
void take_scene_as_saved(Studio& studio);

// The play screen (play_screen.cpp), run by the main screen: one frame of the played game and its
// bar; whether the game stopped in it (its status says why, and the screen play came from shows).
bool play_screen(Studio& studio, ui::Ui& ui);

// On the play screen with a game running: presents the game's picture and
// paints the interface over it; whether it did (else the frame is the interface's own).
bool draw_played_game(Studio& studio, ui::paint::UiPainter& painter, const ui::Ui& ui,
                      const wgpu::CommandEncoder& encoder, const wgpu::Texture& texture, const wgpu::TextureView& view,
                      std::uint32_t width, std::uint32_t height);

// The screens still to come: each says so in the content area.
void setup_screen(Studio& studio, ui::Ui& ui, ui::Rect area);  // setup_screen.cpp
void kit_screen(Studio& studio, ui::Ui& ui, ui::Rect area);    // [bench]
void poses_screen(Studio& studio, ui::Ui& ui, ui::Rect area);  // [bench]

}  // namespace studio
