// What the kit and poses screens share: their three columns and the readings of the bench's
// cached states.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ui/rect.h"
#include "val/json_value.h"

namespace ui {
class Ui;
}

namespace studio {

struct Studio;

// The side panels and the middle between them; narrow below 600s (100 characters).
struct BenchColumns {
  float left = 0, right = 0, middle = 0;
  bool narrow = false;
};
BenchColumns bench_columns(const ui::Rect& area, float s);

// Fills the two side panels and draws the lines along their inner edges.
void draw_bench_columns(ui::Ui& ui, const ui::Rect& area, const BenchColumns& columns);

// The room inside the left panel of that width, and inside the right one: 8s in from each edge.
ui::Rect left_panel_room(const ui::Rect& area, float left, float s);
ui::Rect right_panel_room(const ui::Rect& area, float right, float s);

// How a grouped list writes its groups' names: in capitals spaced out (the kit's things), or as
// prompt lines (the poses screen's looks).
enum class GroupNames : std::uint8_t { capitals, prompts };

// The left panel's list: a scroll area `scroll` in its room showing the entries ({id, name,
// group} each) as flat buttons "{prefix}:{id}" under their groups' names: 6s between groups, 13s
// for a name, 18s a button. The entry whose id is `chosen` shows chosen. Gives the id clicked.
std::optional<std::string> grouped_list(ui::Ui& ui, const ui::Rect& area, float left, std::string_view scroll,
                                        const val::JsonValue::Array& entries, std::string_view prefix,
                                        std::string_view chosen, GroupNames names);

// The floor's short name for the picture button: "laptop", "pi 3", "browser", …, "floor".
std::string floor_short_name(const Studio& studio);

// A button's width for its label: the label's width + 8s.
float button_width(std::string_view label, float s);

// The state's entry when it is text; empty otherwise (also for a state that isn't an object).
std::string state_text(const val::JsonValue& state, std::string_view key);
// The state's entry when it is a number, else `otherwise`.
double state_number(const val::JsonValue& state, std::string_view key, double otherwise);
// Whether the state's entry is true.
bool state_true(const val::JsonValue& state, std::string_view key);
// The state's entry when it is a list; an empty one otherwise.
const val::JsonValue::Array& state_list(const val::JsonValue& state, std::string_view key);

// A label and under it its value wrapped to the width, as the side panels show a figure; gives
// the height taken.
float label_and_value(ui::Ui& ui, float x, float y, float width, std::string_view label, std::string_view value);

}  // namespace studio
