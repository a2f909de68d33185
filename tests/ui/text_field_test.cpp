/*
 * Checks how a one-line text field edits its text, gains and loses focus, and scrolls to keep the
 * cursor in view. Most checks run a single frame: begin takes the input, the test plants focus and
 * cursor state straight into the Ui, and text_field then edits the caller's string in place. That
 * order matters, as the planted state has to be there before the field is called. One test instead
 * plants nothing and runs several frames on the same Ui, to follow the focus from one to the next.
 * What is drawn is read back from the draw list by colour.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "kit.h"
#include "ui/ui.h"

namespace {

using ui::TextFieldState;
using ui::UiKey;
using namespace ui::palette;

// The field under test: 130 × 30 at the origin, at scale 2, so 9 characters show, the text
// starts at x 6 and character i's left edge lies at 6 + 12i.
constexpr ui::Rect kField{0, 0, 130, 30};
// Must be the hash of the name passed to text_field, since focus, active and the kept state are
// all looked up by it.
const ui::IdHash kId = ui::id_hash("name");
// A press at column(2), x 30, is expected to put the cursor before character 2.
float column(int i) { return 6 + 12.0f * static_cast<float>(i); }

// The mouse rests outside the field, so keys and typed text act without a hover or a press mixed
// in.
ui::UiInput idle() { return kit::at(300, 80); }
ui::UiInput typing(std::string text) {
  ui::UiInput input = idle();
  input.text = std::move(text);
  return input;
}
ui::UiInput keys(std::vector<UiKey> list, bool shift = false) {
  ui::UiInput input = idle();
  input.keys = std::move(list);
  input.shift = shift;
  return input;
}
ui::UiInput shifted(ui::UiInput input) {
  input.shift = true;
  return input;
}

// One frame's start, input and expected end. The defaults suit the commonest case: the text is
// unchanged, the focus stays, no button was held before and nothing reaches the clipboard.
struct FieldCase {
  const char* what;
  std::string text;
  std::optional<TextFieldState> state;  // focused with this state, else unfocused
  ui::UiInput input;
  std::string text_after;
  std::optional<TextFieldState> state_after;  // none: the field keeps no state
  bool changed = false;
  bool focused_after = true;
  bool held = false;  // the left button went down on the field in an earlier frame
  std::optional<std::string> clipboard{};
};

// Takes the cursor first, though TextFieldState begins with the anchor: at(4, 1) is a selection
// from 1 to 4 with the cursor at its end.
TextFieldState at(std::size_t cursor, std::optional<std::size_t> anchor = std::nullopt, std::size_t first = 0) {
  return TextFieldState{anchor, cursor, first};
}

TEST(TextField, EditsByTheTable) {
  // Positions count characters from 0. For "typing replaces the selection", at(4, 1) in "hello"
  // covers "ell"; typing "x" leaves "hxo" with the cursor at 2 and no anchor. For the shortened
  // text, cursor 10 and anchor 8 are both pulled back to 2, the length of "hi", and the first
  // shown character returns to 0. In the Backspace-then-paste case the anchor must go with the
  // deleted letter, or the paste would replace a selection nobody made.
  const std::vector<FieldCase> cases = {
      {"a press into an unfocused field puts the cursor at the end", "hello", {}, kit::press(column(1), 15), "hello", at(5)},
      {"a press into a focused field moves the cursor there", "hello", at(5, 1), kit::press(column(2), 15), "hello", at(2)},
      {"Shift with the press keeps the anchor", "hello", at(2, 1), shifted(kit::press(column(4), 15)), "hello", at(4, 1)},
      {"Shift with the press and no anchor", "hello", at(2), shifted(kit::press(column(4), 15)), "hello", at(4, 4)},
      {"held into the next frame selects to the end", "hello", at(5), kit::hold(column(2), 15), "hello", at(2, 5),
       false, true, true},
      {"the mouse past the end", "hello", at(0), kit::press(column(8), 15), "hello", at(5)},
      {"a press away drops the focus and the state", "hello", at(2), kit::press(300, 80), "hello", {}, false, false},
      {"an unfocused field keeps no state", "hello", {}, typing("x"), "hello", {}, false, false},
      {"typing inserts at the cursor", "hello", at(2), typing("ab"), "heabllo", at(4), true},
      {"typing replaces the selection", "hello", at(4, 1), typing("x"), "hxo", at(2), true},
      {"control characters are skipped", "hello", at(5), typing("\t\x7f\u0085\r"), "hello", at(5)},
      {"typing after select-all of nothing keeps every letter", "", at(0, 0), typing("ab"), "ab", at(2), true},
      {"Backspace", "hello", at(2), keys({UiKey::Backspace}), "hllo", at(1), true},
      {"Backspace at the start", "hello", at(0), keys({UiKey::Backspace}), "hello", at(0)},
      {"Backspace with an anchor at the cursor, then a paste", "abc", at(2, 2),
       keys({UiKey::Backspace, UiKey::paste("x")}), "axc", at(2), true},
      {"Delete", "hello", at(2), keys({UiKey::Delete}), "helo", at(2), true},
      {"Delete at the end", "hello", at(5), keys({UiKey::Delete}), "hello", at(5)},
      {"Delete the selection", "hello", at(1, 4), keys({UiKey::Delete}), "ho", at(1), true},
      {"Enter drops the focus; later keys still apply", "hello", at(2), keys({UiKey::Enter, UiKey::Backspace}),
       "hllo", at(1), true, false},
      {"Escape", "hello", at(2), keys({UiKey::Escape}), "hello", at(2), false, false},
      {"Left collapses a selection, then moves", "hello", at(4, 1), keys({UiKey::Left}), "hello", at(1)},
      {"Left twice", "hello", at(4, 1), keys({UiKey::Left, UiKey::Left}), "hello", at(0)},
      {"Shift Left extends", "hello", at(3), keys({UiKey::Left}, true), "hello", at(2, 3)},
      {"Left at the start", "hello", at(0), keys({UiKey::Left}), "hello", at(0)},
      {"Right collapses to the end", "hello", at(1, 4), keys({UiKey::Right}), "hello", at(4)},
      {"Right at the end", "hello", at(5), keys({UiKey::Right, UiKey::Up, UiKey::Down}), "hello", at(5)},
      {"Shift Home selects to the start", "hello", at(3), keys({UiKey::Home}, true), "hello", at(0, 3)},
      {"End", "hello", at(3, 1), keys({UiKey::End}), "hello", at(5)},
      {"select all and copy", "héllo", at(2), keys({UiKey::SelectAll, UiKey::Copy}), "héllo", at(5, 0), false, true,
       false, "héllo"},
      {"copy without a selection", "hello", at(2), keys({UiKey::Copy}), "hello", at(2)},
      {"select all and cut", "hello", at(2), keys({UiKey::SelectAll, UiKey::Cut}), "", at(0), true, true, false,
       "hello"},
      {"paste drops line breaks inside", "hello", at(5), keys({UiKey::paste("a\nb")}), "helloab", at(7), true},
      {"paste drops line ends", "", at(0), keys({UiKey::paste("xy\r\n")}), "xy", at(2), true},
      {"an empty paste is a change", "hello", at(5), keys({UiKey::paste("")}), "hello", at(5), true},
      {"a text shortened by its caller", "hi", at(10, 8, 4), idle(), "hi", at(2, 2)},
      {"the cursor scrolls the text", "abcdefghijkl", at(12), idle(), "abcdefghijkl", at(12, {}, 3)},
      {"back to the start", "abcdefghijkl", at(12, {}, 3), keys({UiKey::Home}), "abcdefghijkl", at(0)},
  };
  for (const FieldCase& c : cases) {
    // A new Ui for each case, so no focus, state or clipboard leaks from one row into the next.
    ui::Ui ui(2);
    ui.begin(400, 100, c.input);
    if (c.state) {
      ui.focus = kId;
      ui.fields[kId] = *c.state;
    }
    // Stands in for the press of an earlier frame: the input only says that the button is down,
    // and active says which widget it went down on.
    if (c.held) ui.active = kId;
    // The field edits the string it is given, and the table's rows are const.
    std::string text = c.text;
    const bool changed = ui.text_field("name", kField, text, "type here");
    EXPECT_EQ(text, c.text_after) << c.what;
    EXPECT_EQ(changed, c.changed) << c.what;
    EXPECT_EQ(ui.focus == kId, c.focused_after) << c.what;
    const auto kept = ui.fields.find(kId);
    if (c.state_after) {
      // Stops before the iterator is read when the field kept no state.
      ASSERT_NE(kept, ui.fields.end()) << c.what;
      EXPECT_EQ(kept->second, *c.state_after) << c.what << ": cursor " << kept->second.cursor << " anchor "
                                              << kept->second.anchor.value_or(99) << " first " << kept->second.first;
    } else {
      EXPECT_EQ(kept, ui.fields.end()) << c.what;
    }
    EXPECT_EQ(ui.clipboard, c.clipboard) << c.what;
  }
}

// Follows one Ui through whole frames, where the table above plants its state. The first press
// lands on column 1 but the field was unfocused, so the cursor goes to the end and "!" makes
// "hello!".
TEST(TextField, TheFocusFromPressToEnterAndAfter) {
  ui::Ui ui(2);
  std::string text = "hello";
  const auto frame = [&](ui::UiInput input) {
    ui.begin(400, 100, std::move(input));
    const bool changed = ui.text_field("name", kField, text, "type here");
    (void)ui.end_frame();
    return changed;
  };
  frame(kit::press(column(1), 15));
  frame(kit::release(column(1), 15));
  EXPECT_EQ(ui.focus, kId);
  EXPECT_TRUE(frame(typing("!")));
  EXPECT_EQ(text, "hello!");
  frame(keys({UiKey::Enter}));
  EXPECT_FALSE(ui.focus);
  // Enter drops the focus within its own frame; the kept state goes only when the field is next
  // drawn unfocused, which is why this extra frame comes before the check.
  frame(idle());
  EXPECT_FALSE(ui.fields.contains(kId));
  // A press on another widget takes the focus too.
  frame(kit::press(column(1), 15));
  // The press at (200, 50) misses the field and falls inside the button drawn below, which spans
  // 150 to 250 by 40 to 70.
  ui.begin(400, 100, kit::press(200, 50));
  (void)ui.text_field("name", kField, text, "");
  (void)ui.button("other", {150, 40, 100, 30}, "", ui::ButtonStyle::plain, false);
  EXPECT_FALSE(ui.focus);
}

// What a field shows: its letters, the selection box and the cursor box.
struct Shown {
  std::string letters;
  std::size_t selections = 0;
  std::size_t cursors = 0;
};
// Draws one frame, focused with the given state or unfocused without one, and gathers what
// appeared.
Shown shown(std::string text, std::optional<TextFieldState> state, ui::Rect rect = kField) {
  ui::Ui ui(2);
  ui.begin(400, 100, idle());
  if (state) {
    ui.focus = kId;
    ui.fields[kId] = *state;
  }
  (void)ui.text_field("name", rect, text, "type here");
  Shown out;
  // The colour tells text from hint: only an empty, unfocused field is searched for muted letters.
  // An empty focused one is searched for bright ones, so an empty answer there means no typed text
  // was drawn. The 6 is the line's top, (30 − 18) / 2.
  out.letters = kit::letters(ui, state ? kBright : (text.empty() ? kMuted : kBright), 6);
  out.selections = kit::boxes(ui, kSelection).size();
  // The cursor is told from other accent boxes by its width, one unit or 2 pixels at this scale.
  for (const kit::Quad& q : kit::boxes(ui, kAccent)) out.cursors += q.x1 - q.x0 == 2 ? 1 : 0;
  return out;
}

TEST(TextField, WhatItShows) {
  EXPECT_EQ(shown("", {}).letters, "type here");
  const Shown focused_empty = shown("", at(0));
  EXPECT_EQ(focused_empty.letters, "");
  EXPECT_EQ(focused_empty.cursors, 1u);
  // Twelve characters with room for nine: the first shown is 12 − 9 = 3, the "d".
  EXPECT_EQ(shown("abcdefghijkl", {}).letters, "defghijkl");  // a long text shows its end
  EXPECT_EQ(shown("abcdefghijkl", at(0)).letters, "abcdefghij");  // v + 1 from the first
  const Shown selected = shown("hello", at(1, 4));
  EXPECT_EQ(selected.selections, 1u);
  EXPECT_EQ(selected.cursors, 1u);
  // A field 10s wide shows one character; focused, the cursor keeps the text in view.
  const ui::Rect narrow{0, 0, 20, 30};
  EXPECT_EQ(shown("hello", {}, narrow).letters, "o");
  ui::Ui ui(2);
  ui.begin(400, 100, idle());
  ui.focus = kId;
  ui.fields[kId] = at(5);
  std::string text = "hello";
  (void)ui.text_field("name", narrow, text, "");
  // With room for one character and the cursor after the fifth, the text has to start at 5 − 1 =
  // 4.
  EXPECT_EQ(ui.fields.at(kId).first, 4u);
}

}  // namespace
