// Helpers for the kit's tests: input frames and what a frame drew, read back from the draw list.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "common/utf8.h"
#include "ui/ui.h"

namespace kit {

// The input of one frame with the mouse at (x, y) and nothing else.
inline ui::UiInput at(float x, float y) {
  ui::UiInput input;
  input.mouse = {x, y};
  return input;
}
// The left button goes down during the frame.
inline ui::UiInput press(float x, float y) {
  ui::UiInput input = at(x, y);
  input.left_down = input.left_pressed = true;
  return input;
}
// The left button stays down.
inline ui::UiInput hold(float x, float y) {
  ui::UiInput input = at(x, y);
  input.left_down = true;
  return input;
}
// The left button goes up during the frame.
inline ui::UiInput release(float x, float y) {
  ui::UiInput input = at(x, y);
  input.left_released = true;
  return input;
}
// Down and up within one frame.
inline ui::UiInput click(float x, float y) {
  ui::UiInput input = at(x, y);
  input.left_pressed = input.left_released = true;
  return input;
}

struct Quad {
  int layer = 0;
  ui::UiFill fill;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
  std::uint32_t colour = 0;
  bool solid() const { return u0 == ui::kSolidTexel && u1 == ui::kSolidTexel; }
};

// Every quad of both layers in drawing order (layer 0 first), from its first and third vertex.
inline std::vector<Quad> quads(const ui::DrawList& list) {
  std::vector<Quad> out;
  for (int layer = 0; layer < 2; ++layer) {
    const ui::DrawLayer& l = list.layers[static_cast<std::size_t>(layer)];
    for (const ui::UiBatch& batch : l.batches) {
      for (std::uint32_t v = batch.first; v < batch.first + batch.count; v += 6) {
        const ui::UiVertex& a = l.vertices[v];
        const ui::UiVertex& b = l.vertices[v + 2];
        out.push_back({layer, batch.fill, a.x, a.y, b.x, b.y, a.u, a.v, b.u, b.v, a.colour});
      }
    }
  }
  return out;
}

// The solid boxes of one colour.
inline std::vector<Quad> boxes(const ui::Ui& ui, std::uint32_t colour) {
  std::vector<Quad> out;
  for (const Quad& q : quads(ui.draw_list))
    if (q.solid() && q.colour == colour) out.push_back(q);
  return out;
}

// The letters drawn in one colour on one row (glyph tops at y), read back from their atlas
// cells; a gap of a whole advance or more reads as spaces.
inline std::string letters(const ui::Ui& ui, std::uint32_t colour, float y) {
  const ui::PixelFont& font = ui.font;
  std::string text;
  float next = NAN;
  for (const Quad& q : quads(ui.draw_list)) {
    if (q.solid() || q.fill.kind != ui::UiFill::Atlas || q.colour != colour || q.y0 != y) continue;
    const float advance = (q.x1 - q.x0) / 7 * 6;
    if (!std::isnan(next))
      for (float gap = q.x0 - next; gap >= advance - 0.01f; gap -= advance) text += ' ';
    const auto column = static_cast<std::size_t>(std::lround(q.u0 * 128 / 8));
    const auto row = static_cast<std::size_t>(std::lround(q.v0 * 128 / 10));
    common::append_utf8(text, font.code_points[row * 16 + column]);
    next = q.x0 + advance;
  }
  return text;
}

}  // namespace kit
