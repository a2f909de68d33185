/*
 * Runs the per-frame state that widgets share: input, the clip stack, the noted rects, and which
 * widget is held by the mouse. begin resets it, widgets then call press_and_release and the clip
 * methods, and end_frame closes the frame and hands out the clipboard text. Calling clip before
 * the first begin breaks an invariant, because begin pushes the window's rect as the bottom clip.
 */
#include "ui/ui.h"

#include <cmath>
#include <utility>

#include "common/invariant.h"

namespace ui {

std::vector<UiKey> keys_to_vec(std::span<const UiKey> keys) { return {keys.begin(), keys.end()}; }

Ui::Ui(float s) : font(font::glyph_tables()), scale(s), glyphs_(font) {}

void Ui::begin(float window_width, float window_height, UiInput frame_input) {
  width = window_width;
  height = window_height;
  input = std::move(frame_input);
  draw_list.clear();
  layer = 0;
  clips.clear();
  clips.push_back(Rect{0, 0, width, height});
  rects.clear();
  if (!input.left_down && !input.left_released) {
    active.reset();
    dragging.reset();
  }
  // Only its own drop-down closes a list: one whose drop-down is no longer drawn would block
  // layer 0 for good.
  if (popup && !popup_owner_drawn_) popup.reset();
  // Cleared only after the test above has read what the last frame left; the other way round, each
  // open list would close at the next begin.
  popup_owner_drawn_ = false;
  closed_list_.reset();
}

std::optional<std::string> Ui::end_frame() {
  if (input.left_released) {
    // The held widget outlives the release until here, because press_and_release compares against
    // it to report the click.
    active.reset();
    dragging.reset();
  }
  return std::exchange(clipboard, std::nullopt);
}

const Rect& Ui::clip() const {
  if (clips.empty()) common::broken_invariant("a widget was called before the first frame began");
  return clips.back();
}

bool Ui::hovered(const Rect& rect) const {
  const Point mouse = input.mouse;
  if (!rect.contains(mouse) || !clip().contains(mouse)) return false;
  // Layer 1 skips the tests below, which keep the mouse from layer 0 widgets lying under a list.
  if (layer == 1) return true;
  if (popup && popup->rect.contains(mouse)) return false;
  return !(closed_list_ && closed_list_->contains(mouse));
}

void Ui::note_rect(std::string_view id, const Rect& rect) {
  const Rect& c = clip();
  // Rects that only touch at an edge don't overlap, and a NaN side makes the comparison false, so
  // neither is noted.
  const bool overlaps = c.x < rect.right() && rect.x < c.right() && c.y < rect.bottom() && rect.y < c.bottom();
  if (!overlaps) return;
  if (const auto found = rects.find(id); found != rects.end())
    found->second = rect;
  else
    rects.emplace(std::string(id), rect);
}

void Ui::push_clip(const Rect& rect) {
  const Rect& c = clip();
  // fmax and fmin take the other value when one is NaN: a NaN clip gives way to the rect.
  const float left = std::fmax(rect.x, c.x);
  const float top = std::fmax(rect.y, c.y);
  const float right = std::fmin(rect.right(), c.right());
  const float bottom = std::fmin(rect.bottom(), c.bottom());
  // Rects that don't meet give an empty clip: with a clip from 0 to 100 and a rect from 120 to
  // 150, left is 120 and right 100, and the width of -20 becomes 0.
  clips.push_back(Rect{left, top, std::fmax(right - left, 0.0f), std::fmax(bottom - top, 0.0f)});
}

void Ui::pop_clip() {
  // The window's own rect stays at the bottom, so an extra pop can't leave clip() without an
  // answer.
  if (clips.size() > 1) clips.pop_back();
}

Press Ui::press_and_release(std::string_view id, const Rect& rect) {
  Press press{id_hash(id), false, false};
  note_rect(id, rect);
  press.hovered = hovered(rect);
  if (press.hovered && input.left_pressed) {
    active = press.id;
    focus.reset();
  }
  // A click needs the press and the release on the same widget; sliding off and back before
  // letting go still counts. The press is handled first, so both may fall in one frame.
  press.clicked = press.hovered && input.left_released && active == press.id;
  return press;
}

}  // namespace ui
