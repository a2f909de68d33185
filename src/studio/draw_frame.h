// Puts a studio frame into a texture: the window's, or a shot's.
#pragma once

#include <webgpu/webgpu_cpp.h>

#include <cstdint>

namespace ui {
struct DrawList;
namespace paint {
class UiPainter;
}
}  // namespace ui

namespace studio {

struct Studio;

// The interface's draw list (a frame's, or the one last presented, shown again) put into the
// texture: on the play screen, the played game's picture with the interface (its bar) over it;
// on any other screen, the interface on the background, with the bench's picture wherever a
// screen arranged it once the bench has drawn one. Records into the encoder; the caller submits.
void draw_frame(Studio& studio, ui::paint::UiPainter& painter, const ui::DrawList& list,
                const wgpu::CommandEncoder& encoder, const wgpu::Texture& texture, const wgpu::TextureView& view,
                std::uint32_t width, std::uint32_t height);

// On the play screen with a game running: presents the game's picture and paints the interface
// (its bar) over it; whether it did (else the frame is the interface's own).
bool draw_played_game(Studio& studio, ui::paint::UiPainter& painter, const ui::DrawList& list,
                      const wgpu::CommandEncoder& encoder, const wgpu::Texture& texture, const wgpu::TextureView& view,
                      std::uint32_t width, std::uint32_t height);

}  // namespace studio
