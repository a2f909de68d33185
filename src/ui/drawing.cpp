/*
 * Turns the kit's drawing calls into quads on the draw list. Each call reads the current layer,
 * and the visible ones the clip, from the Ui object, so both have to be set beforehand. Fills and
 * outlines share one helper, text pushes a quad per visible letter, and a line is one slanted
 * quad.
 */
#include "ui/ui.h"

#include <cmath>

#include "common/utf8.h"

namespace ui {
namespace {

// Both corners are the centre of texel 124, inside the solid block at 120 to 127, so a box of any
// size samples one lit texel.
constexpr Corners kSolidTexture = {kSolidTexel, kSolidTexel, kSolidTexel, kSolidTexel};
constexpr float kAtlasSide = static_cast<float>(font::kAtlasSide);

}  // namespace

void Ui::solid_quad(const Corners& position, Colour colour) {
  draw_list.push_quad(layer, UiFill{}, corners_of(clip()), position, kSolidTexture, colour);
}

void Ui::fill(const Rect& rect, Colour colour) { solid_quad(corners_of(rect), colour); }

// The fill names picture 0, so the painter must be given at least one picture or it skips the
// batch.
void Ui::picture(const Rect& rect, Colour tint, const Corners& texture) {
  draw_list.push_quad(layer, UiFill{UiFill::Picture, 0}, corners_of(clip()), corners_of(rect), texture, tint);
}

void Ui::text(float x, float y, std::string_view line, Colour colour, float size, float spacing) {
  const auto [x0, y0, x1, y1] = corners_of(clip());
  y = std::round(y);
  if (line.empty()) return;
  x = std::round(x);
  // At scale 2 and size 1, k is 2: letters are 14 by 18 pixels and, without extra spacing, 12
  // apart, so neighbours overlap only by an empty column.
  const float k = size * scale;
  const float advance = kAdvanceUnits * k + spacing;
  const float glyph_width = kGlyphWidthUnits * k;
  const float glyph_height = kGlyphHeightUnits * k;
  // Every glyph of the line shares its rows: a line above or below the clip pushes nothing.
  if (!(y < y1 && y0 < y + glyph_height)) return;
  for (std::size_t at = 0; at < line.size();) {
    // Past the clip's right edge no later glyph can show, when the text only moves right.
    if (!(x < x1) && advance >= 0) return;
    const char32_t c = common::next_code_point(line, at);
    if (c != U' ' && x < x1 && x0 < x + glyph_width) {
      const std::size_t glyph = glyphs_.glyph_or_question(font::substitute(c));
      const float cx = static_cast<float>(font::cell_x(glyph));
      const float cy = static_cast<float>(font::cell_y(glyph));
      draw_list.push_quad(layer, UiFill{}, {x0, y0, x1, y1}, {x, y, x + glyph_width, y + glyph_height},
                          {cx / kAtlasSide, cy / kAtlasSide, (cx + kGlyphWidthUnits) / kAtlasSide,
                           (cy + kGlyphHeightUnits) / kAtlasSide},
                          colour);
    }
    x += advance;
  }
}

void Ui::outline(const Rect& r, Colour colour) {
  // Half the scale, but at least one pixel: scale 2 gives 1, and scale 3 gives 1.5, which rounds
  // to 2.
  const float t = std::round(std::fmax(scale / 2, 1.0f));
  const float right = r.right();
  const float bottom = r.bottom();
  solid_quad({r.x, r.y, right, r.y + t}, colour);
  solid_quad({r.x, bottom - t, right, bottom}, colour);
  solid_quad({r.x, r.y, r.x + t, bottom}, colour);
  solid_quad({right - t, r.y, right, bottom}, colour);
}

void Ui::line(Point a, Point b, float thickness, Colour colour) {
  const float dx = b.x - a.x;
  const float dy = b.y - a.y;
  const float length = std::sqrt(dx * dx + dy * dy);
  // Also false for NaN: a line without a direction draws nothing.
  if (!(length >= 0.01f)) return;
  // (nx, ny) is the line's normal, half the thickness long. From (0, 0) to (10, 0) with thickness
  // 2 it is (0, 1), so the corners run (0, 1), (10, 1), (10, -1), (0, -1).
  const float nx = -dy / length * thickness / 2;
  const float ny = dx / length * thickness / 2;
  const auto corner = [&](float x, float y) { return UiVertex{x, y, kSolidTexel, kSolidTexel, colour}; };
  draw_list.push_corners(layer, UiFill{}, corners_of(clip()),
                         {corner(a.x + nx, a.y + ny), corner(b.x + nx, b.y + ny), corner(b.x - nx, b.y - ny),
                          corner(a.x - nx, a.y - ny)});
}

}  // namespace ui
