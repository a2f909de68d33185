/*
 * Draws the interface's controls and handles their mouse input in the same call: a control takes
 * its rectangle, paints itself and returns what happened. Buttons, enabled cards and the slider
 * learn of hovering and clicks from press_and_release, while drag works on the shared active,
 * focus and dragging members itself. The slider keeps no value of its own: the caller passes one
 * in and gets a new one back when it moves. label_size and flow paint nothing; they work out the
 * sizes and places of rectangles.
 */
#include "ui/ui.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "common/utf8.h"
#include "unicode_text/unicode.h"

namespace ui {
namespace {

using namespace palette;

struct ButtonLook {
  std::optional<Colour> fill;
  std::optional<Colour> outline;
  Colour label = kBright;
};

// The order of the tests decides the look. Warning returns first, so it ignores selected and hot;
// selected is tested before flat, so a selected flat button is drawn as a selection.
ButtonLook button_look(ButtonStyle style, bool selected, bool hot) {
  const Colour rest_outline = hot ? kDim : kLine;
  if (style == ButtonStyle::warning) return {std::nullopt, kWarning, kWarning};
  if (style == ButtonStyle::plain) return selected ? ButtonLook{std::nullopt, kWarning, kWarning} : ButtonLook{std::nullopt, rest_outline, kBright};
  // Styles past the last named one look as the last does.
  if (selected) return static_cast<unsigned>(style) >= static_cast<unsigned>(ButtonStyle::warned_choice) ? ButtonLook{std::nullopt, kWarning, kWarning} : ButtonLook{kAccent, kAccent, kBase};
  if (style == ButtonStyle::flat) return hot ? ButtonLook{kFlatHover, std::nullopt, kBright} : ButtonLook{std::nullopt, std::nullopt, kDim};
  return {std::nullopt, rest_outline, hot ? kBright : kDim};
}

}  // namespace

bool Ui::button(std::string_view id, const Rect& rect, std::string_view label, ButtonStyle style, bool selected) {
  const Press press = press_and_release(id, rect);
  const ButtonLook look = button_look(style, selected, press.hovered);
  if (look.fill) fill(rect, *look.fill);
  if (look.outline) outline(rect, *look.outline);
  const float s = scale;
  // The floor keeps the label a whole number of pixels below the top edge, and the lower bound of
  // 0 keeps it from starting above a rectangle shorter than a glyph.
  const float label_y = rect.y + std::floor(std::fmax((rect.height - kGlyphHeightUnits * s) / 2, 0.0f));
  // Labels other than flat ones are centred, but start no closer than 3 units to the left edge. At
  // scale 1 in a width of 100, a text 60 wide starts at 20, and one 98 wide starts at 3 and is cut
  // by the clip on the right.
  const float label_x =
      style == ButtonStyle::flat ? rect.x + 3 * s
                 : rect.x + std::floor(std::fmax((rect.width - text_width(common::code_point_count(label), s)) / 2, 3 * s));
  push_clip(rect);
  text(label_x, label_y, label, look.label);
  pop_clip();
  return press.clicked;
}

bool Ui::option_card(std::string_view id, const Rect& rect, std::string_view title, std::string_view note,
                     bool selected, bool disabled) {
  Press press;
  if (disabled)
    note_rect(id, rect);  // a disabled card is never active and ignores the mouse
  else
    press = press_and_release(id, rect);
  Colour title_colour = kDim;
  Colour note_colour = kMuted;
  if (selected) {
    fill(rect, kAccent);
    title_colour = kBase;
    note_colour = kSelectedNote;
  } else {
    outline(rect, press.hovered ? kDim : kLine);
    if (press.hovered) title_colour = kBright;
  }
  // Fading comes last so that it applies to whichever colours the selected state chose above.
  if (disabled) {
    title_colour = with_alpha(title_colour, kDisabledAlpha);
    note_colour = with_alpha(note_colour, kDisabledAlpha);
  }
  const float s = scale;
  push_clip(rect);
  text(rect.x + 3 * s, rect.y + 2 * s, title, title_colour);
  if (!note.empty()) text(rect.x + 3 * s, rect.y + 13 * s, note, note_colour);
  pop_clip();
  return press.clicked && !disabled;
}

// Must agree with where option_card puts its text: 6 units are its left margin of 3 and as much on
// the right, and a note adds 11, the step from the title at 2 to the note at 13.
Size Ui::label_size(std::string_view title, std::string_view note, float min_width) const {
  const float s = scale;
  const float widest = std::fmax(text_width(common::code_point_count(title), s),
                                 text_width(common::code_point_count(note), s));
  return {std::fmax(min_width, 6 * s + widest), note.empty() ? 15 * s : 26 * s};
}

// Gives a value only while the slider is held and the mouse asks for a different one. low may be
// greater than high: from 10 to 0, a value of 4 gives (4 - 10) / -10, so the knob stands at 0.6 of
// the width.
std::optional<double> Ui::slider(std::string_view id, const Rect& rect, double value, double low, double high,
                                 Colour colour) {
  const Press press = press_and_release(id, rect);
  // Holding goes by id and not by hovering, so the pointer may leave the track during a move.
  const bool held = active == press.id;
  const float s = scale;
  const float mid = rect.y + rect.height / 2;
  // A range of nothing (or not a number) and a value that isn't one put the knob at the start
  // instead of dividing into a NaN.
  const double range = high - low;
  const bool usable_range = std::isfinite(range) && range != 0;
  const double fraction = usable_range && std::isfinite(value) ? std::clamp((value - low) / range, 0.0, 1.0) : 0.0;
  const float knob = rect.x + static_cast<float>(fraction) * rect.width;
  // The picture shows the value passed in; a move found below appears once the caller passes the
  // new value back.
  solid_quad({rect.x, mid - s, rect.right(), mid + s}, kLine);
  solid_quad({rect.x, mid - s, knob, mid + s}, with_alpha(colour, kSliderFillAlpha));
  solid_quad({knob - 3 * s, mid - 3 * s, knob + 3 * s, mid + 3 * s}, press.hovered || held ? kBright : colour);
  if (!held || !input.left_down) return std::nullopt;
  // With the track at 20 and 200 wide, a mouse at 70 gives 0.25, which on a range from 0 to 8 is
  // 2.
  const double t = std::clamp((double{input.mouse.x} - rect.x) / rect.width, 0.0, 1.0);
  const double moved = usable_range ? low + range * t : low;
  // With an unusable range moved is low itself, which may not be finite.
  if (!std::isfinite(moved)) return std::nullopt;
  // A value that isn't finite skips this comparison, so the mouse can replace it with a finite
  // one.
  if (std::isfinite(value) && std::fabs(moved - value) <= 1e-9) return std::nullopt;
  return moved;
}

std::optional<DragMove> Ui::drag(std::string_view id, const Rect& rect) {
  const IdHash h = id_hash(id);
  note_rect(id, rect);
  if (hovered(rect) && input.left_pressed) {
    active = h;
    focus.reset();
  }
  // The call that sees the release still reports a move, so the last stretch of motion isn't lost.
  if (active != h || (!input.left_down && !input.left_released)) return std::nullopt;
  // Without an earlier position for this id the step is 0; after that it is the change since the
  // last call, so 100 then 104 gives 4. The y given back is the mouse's position, not a step.
  const float dx = dragging && dragging->id == h ? input.mouse.x - dragging->last.x : 0;
  dragging = UiDrag{h, input.mouse};
  return DragMove{dx, input.mouse.y};
}

void Ui::progress(const Rect& rect, float fraction) {
  fill(rect, kTrough);
  outline(rect, kLine);
  solid_quad({rect.x, rect.y, rect.x + std::clamp(fraction, 0.0f, 1.0f) * rect.width, rect.bottom()}, kAccent);
}

// Returns the height used, so that the caller can move y down to the next line.
float Ui::prompt_line(float x, float y, std::string_view line) {
  const float s = scale;
  text(x, y, ">", kWarning);
  text(x + 12 * s, y, unicode_text::upper(line), kAccent, 1, s);
  return 13 * s;
}

// Places the sizes left to right in their given order and wraps to a new row when one doesn't fit.
// In a width of 100 with a gap of 5, 40x10 and 50x20 share a row, 30x10 goes to x 0, y 25, and the
// height is 35.
FlowLayout flow(float x, float y, float width, std::span<const Size> sizes, float gap) {
  FlowLayout layout;
  layout.rects.reserve(sizes.size());
  float cursor = x;
  float row_top = y;
  float row_height = 0;
  for (const Size& size : sizes) {
    // The first test keeps an item wider than the whole row from wrapping when it already stands
    // at the row's start.
    if (cursor > x && cursor + size.width > x + width) {
      row_top += row_height + gap;
      row_height = 0;
      cursor = x;
    }
    layout.rects.push_back(Rect{cursor, row_top, size.width, size.height});
    cursor += size.width + gap;
    row_height = std::fmax(row_height, size.height);
  }
  layout.height = sizes.empty() ? 0 : row_top + row_height - y;
  return layout;
}

}  // namespace ui
