/*
 * Edits one line of UTF-8 text in place, working on a decoded copy so that cursor and selection
 * count characters. A call settles focus and mouse first, then applies typed text and keys, writes
 * the text back if it was edited, scrolls the view to the cursor and draws the result. The edit
 * state lives in `fields` while the field has focus and is erased by a call that finds it without,
 * so focusing it again starts with the cursor at the end.
 */
#include "ui/ui.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "common/saturate.h"
#include "common/utf8.h"

namespace ui {
namespace {

using namespace palette;

// Line feeds and tabs fall in these ranges, so inserted text stays on one line.
bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// The field's characters and state while one call edits them.
struct FieldEdit {
  // Both refer to the locals of `text_field`, whose key loop also changes them directly and then
  // has to set `changed` itself.
  std::u32string& chars;
  TextFieldState& state;
  bool changed = false;

  bool has_selection() const { return state.anchor && *state.anchor != state.cursor; }
  // Needs an anchor, as do the end, the deletion and the selected text; callers check
  // `has_selection` first.
  std::size_t selection_start() const { return std::min(*state.anchor, state.cursor); }
  std::size_t selection_end() const { return std::max(*state.anchor, state.cursor); }

  void delete_selection() {
    // Both ends are read before the cursor and anchor change, since they are worked out from them.
    const std::size_t start = selection_start();
    chars.erase(start, selection_end() - start);
    state.cursor = start;
    state.anchor.reset();
    changed = true;
  }

  // Before an insertion or a deletion: a selection goes; an anchor at the cursor, which selects
  // nothing, goes too, or the edit would leave it selecting the text just typed or moved.
  void clear_selection() {
    if (has_selection())
      delete_selection();
    else
      state.anchor.reset();
  }

  // Inserts the text's characters at the cursor, control characters left out, the cursor
  // moving on with them.
  void insert(std::u32string_view text) {
    std::u32string kept;
    kept.reserve(text.size());
    for (char32_t c : text)
      if (!is_control(c)) kept.push_back(c);
    // Text made up of control characters alone doesn't count as a change.
    if (kept.empty()) return;
    chars.insert(state.cursor, kept);
    state.cursor += kept.size();
    changed = true;
  }

  // Left, Right, Home, End with Shift extend the selection from where it began, else drop it.
  void mark(bool shift) {
    // Has to run before the cursor moves: with Shift held, going right twice from 3 leaves the
    // anchor at 3 and the cursor at 5.
    if (!shift)
      state.anchor.reset();
    else if (!state.anchor)
      state.anchor = state.cursor;
  }

  std::string selected_text() const {
    const std::size_t start = selection_start();
    return common::utf8_of(std::u32string_view(chars).substr(start, selection_end() - start));
  }
};

}  // namespace

bool Ui::text_field(std::string_view id, const Rect& rect, std::string& text, std::string_view placeholder) {
  const IdHash h = id_hash(id);
  // Read before `press_and_release`, which takes the focus away on a press.
  const bool had_focus = focus == h;
  const Press press = press_and_release(id, rect);
  const float s = scale;

  std::u32string chars = common::code_points(text);
  TextFieldState state;
  if (const auto stored = fields.find(h); stored != fields.end()) {
    state = stored->second;
    // The caller may have changed the text since the last call, so stored positions are cut to its
    // present length.
    state.cursor = std::min(state.cursor, chars.size());
    if (state.anchor) state.anchor = std::min(*state.anchor, chars.size());
  } else {
    state.cursor = chars.size();
  }

  // At scale 1 a field 100 pixels wide shows floor(94 / 6) = 15 characters; even a tiny field
  // counts as showing one.
  const std::size_t visible =
      std::max<std::size_t>(common::saturate<std::uint32_t>(std::floor((rect.width - 6 * s) / (6 * s))), 1);
  const auto under_mouse = [&] {
    const std::size_t n = chars.size();
    // Rounding picks the nearest gap between characters: 16 pixels into the text at scale 1 is
    // 2.67 columns, so gap 3.
    const double column = std::round((input.mouse.x - rect.x - 3 * s) / (6 * s));
    const std::size_t at = common::saturate<std::size_t>(std::fmax(column, 0.0));
    // Compares without adding first, so a huge column can't overflow. With 10 characters and the
    // view starting at 4, column 3 gives 7 and column 8 gives the end, 10.
    return at >= n || state.first >= n - at ? n : state.first + at;
  };

  // Focus and mouse.
  if (press.hovered && input.left_pressed) {
    focus = h;
    if (had_focus) {
      const std::size_t at = under_mouse();
      if (input.shift) {
        if (!state.anchor) state.anchor = at;
      } else {
        state.anchor.reset();
      }
      state.cursor = at;
    } else {
      state.anchor.reset();
    }
  } else if (press.clicked) {
    focus = h;
  } else if (input.left_pressed && had_focus) {
    // A press on empty space reaches no widget that would take the focus, so the field gives it up
    // here. If a widget called earlier has already taken it, `had_focus` is false and the new
    // focus stays.
    focus.reset();
  }
  if (had_focus && active == h && input.left_down && !input.left_pressed) {
    const std::size_t at = under_mouse();
    if (at != state.cursor) {
      // The anchor takes the old cursor before it moves, so the selection grows from where the
      // drag began.
      if (!state.anchor) state.anchor = state.cursor;
      state.cursor = at;
    }
  }

  const bool focused = focus == h;
  bool changed = false;
  if (focused) {
    FieldEdit edit{chars, state};
    // Typed characters replace a selection; once the first is in, there is none left.
    const std::u32string typed = common::code_points(input.text);
    // Without this test, a lone control character would delete the selection and put nothing in
    // its place.
    if (std::ranges::any_of(typed, [](char32_t c) { return !is_control(c); })) {
      edit.clear_selection();
      edit.insert(typed);
    }
    const bool shift = input.shift;
    for (const UiKey& key : keys_to_vec(input.keys)) {
      // Taken anew for each key, as an earlier key in the same frame may have changed the length.
      const std::size_t n = chars.size();
      switch (key.kind) {
        case UiKey::Backspace:
        case UiKey::Delete:
          if (edit.has_selection()) {
            edit.delete_selection();
            break;
          }
          state.anchor.reset();
          if (key.kind == UiKey::Backspace && state.cursor > 0) {
            chars.erase(--state.cursor, 1);
            edit.changed = true;
          } else if (key.kind == UiKey::Delete && state.cursor < n) {
            chars.erase(state.cursor, 1);
            edit.changed = true;
          }
          break;
        case UiKey::Enter:
        case UiKey::Escape:
        case UiKey::Tab:
          // `focused` keeps its value, so this call still handles the remaining keys and draws the
          // field as focused.
          focus.reset();
          break;
        case UiKey::Left:
          if (edit.has_selection() && !shift) {
            // Goes to the near edge instead of one step left: anchor 2 and cursor 5 give 2. The
            // anchor is dropped afterwards because the start is worked out from it.
            state.cursor = edit.selection_start();
            state.anchor.reset();
          } else {
            edit.mark(shift);
            if (state.cursor > 0) --state.cursor;
          }
          break;
        case UiKey::Right:
          if (edit.has_selection() && !shift) {
            state.cursor = edit.selection_end();
            state.anchor.reset();
          } else {
            edit.mark(shift);
            if (state.cursor < n) ++state.cursor;
          }
          break;
        case UiKey::Up:
        case UiKey::Down:
          break;
        case UiKey::Home:
          edit.mark(shift);
          state.cursor = 0;
          break;
        case UiKey::End:
          edit.mark(shift);
          state.cursor = n;
          break;
        case UiKey::SelectAll:
          state.anchor = 0;
          state.cursor = n;
          break;
        case UiKey::Copy:
          if (edit.has_selection()) clipboard = edit.selected_text();
          break;
        case UiKey::Cut:
          if (edit.has_selection()) {
            // Copied before the deletion, which drops the anchor the copy needs.
            clipboard = edit.selected_text();
            edit.delete_selection();
          }
          break;
        case UiKey::Paste: {
          edit.clear_selection();
          std::u32string pasted = common::code_points(key.text);
          while (!pasted.empty() && (pasted.back() == U'\r' || pasted.back() == U'\n')) pasted.pop_back();
          edit.insert(pasted);
          edit.changed = true;  // even an empty paste counts
          break;
        }
      }
    }
    changed = edit.changed;
    if (changed) text = common::utf8_of(chars);

    // Keep the cursor in view, and the view no further on than the text needs.
    const std::size_t n = chars.size();
    // With 15 visible, a cursor at 20 moves the view from 0 to 5. If deletions then leave 16
    // characters, the limit below pulls it back to 1, so no needless gap opens at the right.
    if (state.cursor < state.first)
      state.first = state.cursor;
    else if (state.cursor - state.first > visible)
      state.first = state.cursor - visible;
    state.first = std::min(state.first, n > visible ? n - visible : 0);
    fields[h] = state;
  } else {
    fields.erase(h);
  }

  // Drawing.
  fill(rect, kBase);
  outline(rect, focused ? kAccent : press.hovered ? kDim : kLine);
  push_clip(Rect{rect.x + s, rect.y + s, std::fmax(rect.width - 2 * s, 0.0f), std::fmax(rect.height - 2 * s, 0.0f)});
  const float tx = rect.x + 3 * s;
  const float ty = rect.y + std::floor((rect.height - kGlyphHeightUnits * s) / 2);
  const float advance = kAdvanceUnits * s;
  const std::u32string_view shown(chars);
  if (focused) {
    if (state.anchor && *state.anchor != state.cursor) {
      const std::size_t start = std::min(*state.anchor, state.cursor);
      const std::size_t end = std::max(*state.anchor, state.cursor);
      // The part left of the view is cut off here: a view from 4 and a selection from 2 to 9 give
      // columns 0 to 5. What runs over on the right is left to the clip.
      const std::size_t lo = start > state.first ? start - state.first : 0;
      const std::size_t hi = end > state.first ? end - state.first : 0;
      if (lo < hi)
        solid_quad({tx + advance * static_cast<float>(lo), ty - s, tx + advance * static_cast<float>(hi), ty + 10 * s},
                   kSelection);
    }
    // One character more than fits is drawn, and the clip cuts it at the edge. `state.first` is at
    // most the text's length here, as `substr` requires.
    this->text(tx, ty, common::utf8_of(shown.substr(state.first, visible + 1)), kBright);
    const float cursor_x = tx + advance * static_cast<float>(state.cursor - state.first);
    solid_quad({cursor_x, ty - s, cursor_x + s, ty + 8 * s}, kAccent);
  } else if (chars.empty()) {
    this->text(tx, ty, placeholder, kMuted);
  } else {
    // Without focus a long text shows its end: 20 characters with 15 visible start at 5.
    this->text(tx, ty, common::utf8_of(shown.substr(chars.size() > visible ? chars.size() - visible : 0)), kBright);
  }
  pop_clip();
  return changed;
}

}  // namespace ui
