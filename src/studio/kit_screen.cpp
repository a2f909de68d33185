// The kit screen: each thing of Mur3D's kit as the folder's own Mur3D builds it on the bench, at
// a detail and seed, with what it costs and the line a game writes for it.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/format.h"
#include "studio/bench.h"
#include "studio/bench_screens.h"
#include "studio/look.h"
#include "studio/screens.h"
#include "studio/studio.h"
#include "ui/ui.h"
#include "val/write.h"

namespace studio {
namespace {

// The screen draws from studio.kit_state, the bench's last word on the kit: a list of things on
// the left, the view over its toolbar and lights in the middle, and the chosen thing's costs and
// code on the right. State is asked for only while it is null. A click doesn't edit the state
// here; it is sent to the bench through bench_do as a krbench command, and the buttons show as
// chosen whatever the state says. Without a bench there is just a line of help.
constexpr std::string_view kNoBench = "Open a games folder to see the kit: Mur3D builds each thing on this computer.";

// A detail as the bench takes it back: text as it is, anything else as script.
std::string detail_text(const val::JsonValue& detail) {
  const std::string* text = detail.as_string();
  return text != nullptr ? *text : val::to_script(detail);
}

// What the thing costs and the line a game writes for it.
void thing_panel(Studio& studio, ui::Ui& ui, const val::JsonValue& state, const ui::Rect& area, float right) {
  const float s = ui.scale;
  const ui::Rect panel = right_panel_room(area, right, s);
  const float text_room = panel.width - 4 * s;
  // Content starts at the panel's top less the scroll offset. Each piece adds its height to y, so
  // y - top at the end is the full content height, which end_scroll is given.
  const float top = panel.y - ui.begin_scroll("kit.right", panel);
  const float x = panel.x;
  float y = top;
  y += ui.prompt_line(x, y, "this thing");
  y += ui.wrapped_text(x, y, text_room, state_text(state, "about"), kDim) + 6 * s;
  if (const std::string error = state_text(state, "error"); !error.empty()) {
    y += ui.wrapped_text(x, y, text_room, common::format("This Mur3D can't build it: {}", error), kWarning) + 6 * s;
  }
  y += label_and_value(ui, x, y, text_room, "triangles", state_text(state, "tris"));
  y += label_and_value(ui, x, y, text_room, "on the GPU", state_text(state, "bytes"));
  y += label_and_value(ui, x, y, text_room, "stands", state_text(state, "size"));
  y += 4 * s;
  y += ui.prompt_line(x, y, state_text(state, "fitH"));
  ui.text(x, y, "tris", kDim);
  // A state without "fit" counts as 0.
  ui.progress({x + 42 * s, y + 2 * s, text_room - 42 * s, 4 * s}, static_cast<float>(state_number(state, "fit", 0)));
  // The text stands 12 units under the bar's line; y moves past both only once the text has been
  // drawn and its height is known.
  y += 12 * s + ui.wrapped_text(x + 42 * s, y + 12 * s, text_room - 42 * s, state_text(state, "fitN"), kText) + 4 * s;
  y += ui.wrapped_text(x, y, text_room, state_text(state, "note"), kDim) + 8 * s;
  y += ui.prompt_line(x, y, "in the game");
  const std::string code = state_text(state, "code");
  const auto lines = static_cast<float>(ui.wrap_lines(code, text_room - 6 * s).size());
  // Each line takes 11 units, with 6 more for the box, and the box is never under 33: one line
  // would need 17 and gets 33, four lines get 50.
  const float code_height = std::max(lines * 11 * s + 6 * s, 33 * s);
  ui.log_panel("kit.code", {x, y, text_room, code_height}, code);
  y += code_height + 6 * s;
  if (ui.button("kit.copy", {x, y, 31 * s, 15 * s}, "copy", ui::ButtonStyle::plain, false)) {
    // The code goes out as a request carrying its own copy of the text; the clipboard isn't
    // touched here.
    studio.requests.push_back({StudioRequest::copy_text, code});
  }
  y += 15 * s;
  ui.end_scroll("kit.right", panel, y - top);
}

}  // namespace

void kit_screen(Studio& studio, ui::Ui& ui, ui::Rect area) {
  const float s = ui.scale;
  if (!studio.bench) {
    ui.wrapped_text(area.x + 16 * s, area.y + 16 * s, area.width - 32 * s, kNoBench, kDim);
    return;
  }
  // A failed ask leaves the state null, so the next frame asks again and this one is drawn from an
  // empty state.
  if (studio.kit_state.is_null()) {
    Result<val::JsonValue> asked = bench_ask(studio, krbench::state(StudioScreen::kit));
    studio.kit_state = asked ? std::move(*asked) : val::JsonValue(nullptr);
  }
  // A copy, so a command sent halfway through the frame can't change what the rest is drawn from,
  // and chosen_detail below keeps pointing at a living value.
  const val::JsonValue state = studio.kit_state;
  const BenchColumns columns = bench_columns(area, s);
  draw_bench_columns(ui, area, columns);
  // The kit's things grouped under their groups' names, one flat button each.
  if (const std::optional<std::string> thing = grouped_list(ui, area, columns.left, "kit.list", state_list(state, "list"),
                                                            "thing", state_text(state, "thing"), GroupNames::capitals)) {
    studio.bench_do(krbench::kit_thing(*thing));
  }

  // The middle: the view over the toolbar (one strip, or two when it doesn't fit) and the lights.
  const float pixels_label_width = button_width(common::format("{} picture", floor_short_name(studio)), s);
  std::vector<std::string> detail_labels;
  float details_width = 0;
  for (const val::JsonValue& detail : state_list(state, "details")) {
    detail_labels.push_back(common::format("detail {}", detail_text(detail)));
    details_width += button_width(detail_labels.back(), s);
  }
  // The 32 units are the gaps between and around the buttons. With three details they come to 5 +
  // 3×2 + 4 + 2 + 6 + 4 = 27, which leaves 5 at the right edge. The long labels are measured; two
  // rows use shorter ones for the seed and the row of five.
  const bool one_row = columns.middle >= 32 * s + details_width + button_width("seed −", s) +
                                              button_width("seed +", s) + button_width("a row of five", s) +
                                              pixels_label_width;
  const float mx = area.x + columns.left;
  // The strips take their height from the bottom up and the view gets the rest, so no height goes
  // below zero. At scale 1 with 60 units and two rows, the lights and the lower strip get 25 each,
  // the upper one 10 and the view none.
  float left_over = area.height;
  const float lights_height = std::min(25 * s, left_over);
  left_over -= lights_height;
  const float lower_height = std::min(25 * s, left_over);
  left_over -= lower_height;
  const float upper_height = one_row ? 0 : std::min(25 * s, left_over);
  left_over -= upper_height;
  const ui::Rect view{mx, area.y, columns.middle, left_over};
  const ui::Rect lights{mx, area.y + area.height - lights_height, columns.middle, lights_height};
  const ui::Rect lower{mx, lights.y - lower_height, columns.middle, lower_height};
  // In one row both names mean the same strip, so the detail buttons and the seed buttons after
  // them stand on one line.
  const ui::Rect upper = one_row ? lower : ui::Rect{mx, lower.y - upper_height, columns.middle, upper_height};

  bench_view(studio, ui, view, StudioScreen::kit, state_text(state, "hud"));
  panel(ui, upper);
  if (!one_row) panel(ui, lower);

  const val::JsonValue* chosen_detail = state.get("detail");
  float bx = mx + 5 * s;
  std::size_t index = 0;
  for (const val::JsonValue& detail : state_list(state, "details")) {
    // Labels and details were read from the same copied state in the same order, so counting along
    // keeps them paired.
    const std::string& label = detail_labels[index++];
    const float width = button_width(label, s);
    const bool selected = chosen_detail != nullptr && val::JsonValue::eq(detail, *chosen_detail);
    if (ui.button(common::format("detail:{}", detail_text(detail)), {bx, upper.y + 5 * s, width, 15 * s}, label, ui::ButtonStyle::choice, selected)) {
      studio.bench_do(krbench::kit_detail(detail));
    }
    bx += width + 2 * s;
  }
  if (one_row) {
    bx += 4 * s;  // 6s after the last detail button
  } else {
    ui.text(mx + 5 * s, lower.y + 7 * s, "seed", kDim);
    bx = mx + 35 * s;
  }
  const bool seeded = state_true(state, "seeded");
  const long seed = std::lround(state_number(state, "seed", 1));
  // Draws one button at bx on the lower strip and moves bx past it; the caller adds the gap that
  // follows.
  const auto toolbar_button = [&](std::string_view id, std::string_view label, bool selected) {
    const float width = button_width(label, s);
    const bool clicked = ui.button(id, {bx, lower.y + 5 * s, width, 15 * s}, label, ui::ButtonStyle::plain, selected);
    bx += width;
    return clicked;
  };
  // The button call stands left of the &&, so it is drawn for a thing without a seed too, where a
  // click does nothing.
  if (toolbar_button("kit.prev", one_row ? "seed −" : "−", false) && seeded) {
    // The seed doesn't go below 1: stepping back from 1 asks for 1 again.
    studio.bench_do(krbench::kit_seed(std::max(1L, seed - 1)));
  }
  bx += 2 * s;
  if (toolbar_button("kit.next", one_row ? "seed +" : "+", false) && seeded) {
    studio.bench_do(krbench::kit_seed(seed + 1));
  }
  bx += 6 * s;
  const bool row = state_true(state, "row"), pixels = state_true(state, "pixels");
  if (toolbar_button("kit.row", one_row ? "a row of five" : "row of 5", row)) {
    // Sends the opposite of what the state says; the button changes its look once the state does.
    studio.bench_do(krbench::kit_row(!row));
  }
  bx += 4 * s;
  if (toolbar_button("kit.pixels", common::format("{} picture", floor_short_name(studio)), pixels)) {
    studio.bench_do(krbench::kit_pixels(!pixels));
  }

  panel(ui, lights);
  const std::string light = state_text(state, "light");
  bx = mx + 5 * s;
  for (const val::JsonValue& entry : state_list(state, "lights")) {
    const std::string id = state_text(entry, "id"), name = state_text(entry, "name");
    const float width = button_width(name, s);
    if (ui.button(common::format("light:{}", id), {bx, lights.y + 5 * s, width, 15 * s}, name, ui::ButtonStyle::choice, id == light)) {
      studio.bench_do(krbench::kit_light(id));
    }
    bx += width + 2 * s;
  }

  thing_panel(studio, ui, state, area, columns.right);
}

}  // namespace studio
