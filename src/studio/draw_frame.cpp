/*
 * Lets draw_played_game paint the whole frame when it can; otherwise the painter draws the list,
 * with the bench's picture handed over once there is one.
 */
#include "studio/draw_frame.h"

#include <vector>

#include "studio/studio.h"
#include "ui/paint/painter.h"
#include "ui/draw_list.h"

namespace studio {

void draw_frame(Studio& studio, ui::paint::UiPainter& painter, const ui::DrawList& list,
                const wgpu::CommandEncoder& encoder, const wgpu::Texture& texture, const wgpu::TextureView& view,
                std::uint32_t width, std::uint32_t height) {
  if (draw_played_game(studio, painter, list, encoder, texture, view, width, height)) return;
  std::vector<ui::paint::UiPicture> pictures;
  // The renderer is tested before it is asked; without a picture the list is painted with none.
  if (studio.bench_picture_drawn && studio.renderer && studio.renderer->has_picture()) {
    pictures.push_back({studio.renderer->output_view(), true});
  }
  painter.draw(*studio.gpu, encoder, view, texture.GetFormat(), width, height, list, pictures,
               ui::paint::ClearColour{5, 7, 6});
}

}  // namespace studio
