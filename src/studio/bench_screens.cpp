/*
 * Lays out two side panels and the middle between them, draws the grouped list and the figures
 * that go in the panels, and reads entries out of a bench state. Sizes are multiples of the scale
 * s. The readers give an empty text, an empty list, false or the caller's default for an entry
 * that is missing or of another kind, so the drawing code can use what it gets without checks of
 * its own.
 */
#include "studio/bench_screens.h"

#include <algorithm>

#include "common/format.h"
#include "maker/setup/catalogues.h"
#include "studio/bench.h"
#include "studio/look.h"
#include "studio/studio.h"
#include "ui/ui.h"
#include "unicode_text/unicode.h"

namespace studio {

// The left panel takes its width first and the right one gets at most what remains, so the middle
// doesn't go below zero. With s = 1 and a width of 500 the columns are narrow: 84, 192 and 224. At
// a width of 200 they are 84, 116 and 0.
BenchColumns bench_columns(const ui::Rect& area, float s) {
  const float character = 6 * s;
  BenchColumns c;
  c.narrow = area.width < 600 * s;
  c.left = std::min((c.narrow ? 14 : 18) * character, area.width);
  c.right = std::min((c.narrow ? 32 : 40) * character, area.width - c.left);
  c.middle = area.width - c.left - c.right;
  return c;
}

void draw_bench_columns(ui::Ui& ui, const ui::Rect& area, const BenchColumns& c) {
  ui.fill({area.x, area.y, c.left, area.height}, kPanel);
  ui.fill({area.x + area.width - c.right, area.y, c.right, area.height}, kPanel);
  ui.fill({area.x + c.left - 1, area.y, 1, area.height}, kLine);
  ui.fill({area.x + area.width - c.right, area.y, 1, area.height}, kLine);
}

ui::Rect left_panel_room(const ui::Rect& area, float left, float s) {
  return {area.x + 8 * s, area.y + 8 * s, std::max(left - 16 * s, 0.0f), std::max(area.height - 16 * s, 0.0f)};
}

ui::Rect right_panel_room(const ui::Rect& area, float right, float s) {
  return {area.x + area.width - right + 8 * s, area.y + 8 * s, std::max(right - 16 * s, 0.0f),
          std::max(area.height - 16 * s, 0.0f)};
}

std::optional<std::string> grouped_list(ui::Ui& ui, const ui::Rect& area, float left, std::string_view scroll,
                                        const val::JsonValue::Array& entries, std::string_view prefix,
                                        std::string_view chosen, GroupNames names) {
  const float s = ui.scale;
  const ui::Rect list = left_panel_room(area, left, s);
  // The offset begin_scroll gives moves the rows up; y minus top at the end is their full height,
  // whatever the offset.
  const float top = list.y - ui.begin_scroll(scroll, list);
  float y = top;
  std::string group;
  std::optional<std::string> clicked;
  for (const val::JsonValue& entry : entries) {
    const std::string id = state_text(entry, "id"), next = state_text(entry, "group");
    // A name is written only when the group differs from the entry before, so the entries of one
    // group must stand together or its name shows again.
    if (next != group) {
      if (!group.empty()) y += 6 * s;
      if (names == GroupNames::prompts) {
        y += ui.prompt_line(list.x, y, next);
      } else {
        ui.text(list.x, y, unicode_text::upper(next), kWarning, 1, s);
        y += 13 * s;
      }
      group = next;
    }
    if (ui.button(common::format("{}:{}", prefix, id), {list.x, y, list.width - 3 * s, 17 * s}, state_text(entry, "name"),
                  ui::ButtonStyle::flat, id == chosen)) {
      clicked = id;
    }
    y += 18 * s;
  }
  ui.end_scroll(scroll, list, y - top);
  return clicked;
}

std::string floor_short_name(const Studio& studio) { return setup::floor_lines(setup_floor(studio)).second; }

float button_width(std::string_view label, float s) { return text_width(label, s) + 8 * s; }

std::string state_text(const val::JsonValue& state, std::string_view key) {
  const val::JsonValue* entry = state.get(key);
  const std::string* text = entry != nullptr ? entry->as_string() : nullptr;
  return text != nullptr ? *text : std::string();
}

double state_number(const val::JsonValue& state, std::string_view key, double otherwise) {
  const val::JsonValue* entry = state.get(key);
  const std::optional<double> number = entry != nullptr ? entry->as_number() : std::nullopt;
  return number.value_or(otherwise);
}

bool state_true(const val::JsonValue& state, std::string_view key) {
  const val::JsonValue* entry = state.get(key);
  return entry != nullptr && val::JsonValue::eq(*entry, true);
}

const val::JsonValue::Array& state_list(const val::JsonValue& state, std::string_view key) {
  // Static, so the reference given back for a missing list outlives the call.
  static const val::JsonValue::Array kNone;
  const val::JsonValue* entry = state.get(key);
  const val::JsonValue::Array* list = entry != nullptr ? entry->as_array() : nullptr;
  return list != nullptr ? *list : kNone;
}

float label_and_value(ui::Ui& ui, float x, float y, float width, std::string_view label, std::string_view value) {
  const float s = ui.scale;
  ui.text(x, y, label, kDim);
  // 11s for the label's line, then the wrapped value, then 4s of room below.
  return 11 * s + ui.wrapped_text(x, y + 11 * s, width, value, kText) + 4 * s;
}

}  // namespace studio
