// A frame that is a carried 2D canvas: kept as the canvas's picture, no pass drawing it again
// (presenter.cpp copies it into the window, or scales it there on the processor).
#include <bit>
#include <cstring>

#include "player/frame_renderer.h"
#include "player/frame_walk.h"
#include "stream/decode.h"

namespace player {

bool nearest_ties(std::uint32_t texels, std::uint32_t pixels) {
  // Pixel i's centre falls on texel (2i + 1) · texels / (2 · pixels); it is a whole number for
  // some odd 2i + 1 below 2 · pixels exactly when texels holds more factors of two than pixels.
  return std::countr_zero(texels) > std::countr_zero(pixels);
}

const std::string& FrameRenderer::carried_name() {
  static const std::string name = stream::picture_name(stream::kCarriedCanvas);
  return name;
}

const UploadedPicture* FrameRenderer::carried_canvas(const Walk& walk) const {
  if (!presenter_.copies_canvas() || !targets_ || walk.ui.size() != 1 || !walk.world.empty() || !walk.casters.empty() ||
      !walk.post.empty())
    return nullptr;
  const Targets& t = *targets_;
  const UiDraw& ui = walk.ui.front();
  const UploadedPicture* picture = pictures_.find(ui.sheet);
  if (ui.sheet != carried_name() || picture == nullptr || t.samples != 1 || t.scaled_width != t.width ||
      picture->width != t.width || picture->height != t.height || ui.count != 6)
    return nullptr;
  // tap.js's one quad over the whole picture: every pixel's centre on a texel's, the vertex
  // colour white, so the pass would write each texel as it is (an opaque picture over the clear).
  const float w = static_cast<float>(t.width), h = static_cast<float>(t.height);
  const std::array<float, 4> view{2 / w, -2 / h, -1, 1};
  if (ui.view != view) return nullptr;
  constexpr float kCorners[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
  for (std::size_t v = 0; v < 6; ++v) {
    stream::QuadVertex vertex;
    std::memcpy(&vertex, walk.ui_bytes.data() + (ui.first + v) * stream::kVertexBytes, sizeof vertex);
    const auto [across, down] = kCorners[v];
    if (vertex.x != across * w || vertex.y != down * h || vertex.u != across || vertex.v != down || vertex.r != 255 ||
        vertex.g != 255 || vertex.b != 255 || vertex.a != 255)
      return nullptr;
  }
  return picture;
}

wgpu::TextureFormat copied_format(wgpu::TextureFormat window) {
  return window == wgpu::TextureFormat::BGRA8Unorm ? window : wgpu::TextureFormat::RGBA8Unorm;
}

}  // namespace player
