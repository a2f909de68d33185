#include "studio/bench_screens.h"

#include <algorithm>

#include "maker/setup/catalogues.h"
#include "studio/bench.h"
#include "studio/look.h"
#include "studio/studio.h"
#include "ui/ui.h"

namespace studio {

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
  static const val::JsonValue::Array none;
  const val::JsonValue* entry = state.get(key);
  const val::JsonValue::Array* list = entry != nullptr ? entry->as_array() : nullptr;
  return list != nullptr ? *list : none;
}

float label_and_value(ui::Ui& ui, float x, float y, float width, std::string_view label, std::string_view value) {
  const float s = ui.scale;
  ui.text(x, y, label, kDim);
  return 11 * s + ui.wrapped_text(x, y + 11 * s, width, value, kText) + 4 * s;
}

}  // namespace studio
