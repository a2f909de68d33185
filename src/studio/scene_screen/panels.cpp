/*
 * Draws the panels around the scene view and turns presses, drags and typed text into edits. The
 * widgets are made anew each frame from studio.scene; what has to outlast a frame (a drag from the
 * palette, a dragged row, half-typed texts) is kept in the scene itself. Structural edits go
 * through the functions of scene_screen.h. The inspector changes a thing in place, and there the
 * order is fixed: remember_for_undo, then the change, then commit. A palette drag only starts
 * here, and the view's mouse code finishes it.
 */
#include "studio/scene_screen/panels.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>

#include "common/format.h"
#include "common/utf8.h"
#include "studio/look.h"
#include "studio/scene_screen/scene_screen.h"
#include "studio/screens.h"
#include "studio/studio.h"
#include "ui/ui.h"
#include "unicode_text/unicode.h"
#include "val/write.h"

namespace scene_screen {
namespace {

constexpr ui::Colour kItem = 0xff060705;
constexpr const char* kVectorRows[] = {"position", "rotation", "scale"};
constexpr const char* kAxisLetters[] = {"x", "y", "z"};

// 6s a character, less the gap after the last, plus 8s of padding: "fir" at scale 1 is 18 - 1 + 8
// = 25. Code points are counted, not bytes, so "−" takes the room of one character.
float item_width(std::string_view label, float s) {
  return 6 * s * static_cast<float>(common::code_point_count(label)) - s + 8 * s;
}

bool key_among(const ui::Ui& ui, ui::UiKey::Kind kind) {
  return std::ranges::any_of(ui.input.keys, [kind](const ui::UiKey& key) { return key.kind == kind; });
}

// A field's number: the usual decimal forms. "inf", "infinity" and "nan" don't read: a thing
// can't stand at infinity, and a NaN would never again equal the page's copy.
std::optional<double> read_number(std::string_view text) {
  // from_chars takes no leading plus, so one is cut off: "+2.5" reads as 2.5.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // The number must use up the whole text, so "2.5x" is refused, as is a value too large for a
  // double.
  if (text.empty() || error != std::errc{} || stop != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

// round(v x 1000) / 1000 as the script writes numbers, -0 as 0.
std::string field_number(double v) {
  const double rounded = std::round(v * 1000) / 1000;
  // -0.0004 rounds to -0, which compares equal to 0 and is written from the plain 0.
  return val::number_text(rounded == 0 ? 0.0 : rounded);
}

// The name is text 0 and the vectors follow row by row, so rotation y is 1 + 3 + 1 = 5. The
// inspector reads its fields back by the same sum.
std::array<std::string, 10> fresh_texts(const editor::Thing& thing) {
  std::array<std::string, 10> texts;
  texts[0] = thing.name;
  const editor::Vec3* vectors[] = {&thing.at, &thing.turn, &thing.size};
  for (size_t row = 0; row < 3; ++row) {
    for (size_t axis = 0; axis < 3; ++axis) texts[1 + 3 * row + axis] = field_number((*vectors[row])[axis]);
  }
  return texts;
}

}  // namespace

// Pressing an item starts a drag that view_mouse ends over the view; releasing on the item itself
// places the thing at once.
void kit_palette(studio::Studio& studio, ui::Ui& ui, const ui::Rect& area) {
  const float s = ui.scale;
  editor::Scene& scene = studio.scene;
  studio::panel(ui, area);
  const ui::Rect inner{area.x + 5 * s, area.y + 5 * s, std::max(area.width - 10 * s, 0.0f),
                       std::max(area.height - 10 * s, 0.0f)};
  const std::vector<KitEntry> entries = kit_list(studio);
  std::vector<ui::Size> sizes;
  sizes.reserve(entries.size());
  for (const KitEntry& entry : entries) sizes.push_back({item_width(entry.name, s), 15 * s});
  const float scrolled = ui.begin_scroll("scene.assets", inner);
  // The scroll is taken off the starting height, so the rectangles are already where the items are
  // drawn and pressed.
  const ui::FlowLayout layout = ui::flow(inner.x, inner.y - scrolled, inner.width - 4 * s, sizes, 3 * s);
  for (size_t i = 0; i < entries.size(); ++i) {
    const KitEntry& entry = entries[i];
    const ui::Rect& item = layout.rects[i];
    const ui::Press press = ui.press_and_release(common::format("asset:{}", entry.id), item);
    if (press.hovered && ui.input.left_pressed) scene.palette_drag = entry.id;
    const bool dragged = scene.palette_drag == entry.id;
    ui.fill(item, dragged || press.hovered ? studio::kRowHover : kItem);
    ui.outline(item, dragged ? studio::kWarning : studio::kLine);
    ui.text(item.x + 4 * s, item.y + 2 * s, entry.name, press.hovered ? studio::kAccent : studio::kText);
    if (press.clicked) {
      // The press may have come in this same frame and set the drag just above. Left standing, it
      // could make the view place a second thing in the next frame.
      scene.palette_drag.reset();
      // Height 0 is the ground that ground_point uses too, so a clicked thing stands on it beneath
      // or above the camera's target.
      place_kit_thing(studio, entry.id, {scene.camera.target[0], 0, scene.camera.target[2]});
    }
  }
  ui.end_scroll("scene.assets", inner, layout.height);
}

void hierarchy_panel(studio::Studio& studio, ui::Ui& ui, const ui::Rect& area) {
  const float s = ui.scale;
  editor::Scene& scene = studio.scene;
  const float x = area.x + 6 * s;
  const float inner_width = std::max(area.width - 12 * s, 0.0f);
  ui.prompt_line(x, area.y + 6 * s, "hierarchy");
  const float buttons_y = area.y + 6 * s + 13 * s;
  const std::array<const char*, 3> labels{"+ group", "copy", "delete"};
  std::vector<ui::Size> sizes;
  for (const char* label : labels) sizes.push_back({item_width(label, s), 15 * s});
  // The buttons wrap in a narrow panel; the list below starts from the height they really took.
  const ui::FlowLayout buttons = ui::flow(x, buttons_y, inner_width, sizes, 2 * s);
  if (ui.button("scene.group", buttons.rects[0], labels[0], ui::ButtonStyle::plain, false)) add_group(studio);
  if (ui.button("scene.dup", buttons.rects[1], labels[1], ui::ButtonStyle::plain, false)) duplicate_selection(studio);
  if (ui.button("scene.del", buttons.rects[2], labels[2], ui::ButtonStyle::plain, false)) delete_selection(studio);

  std::vector<std::pair<editor::ThingId, int>> rows;
  // Read after the buttons have acted, so the rows already show a group added or a thing deleted
  // in this frame. Parent 0 is the top level.
  scene.subtree(0, 0, rows);
  // Each row's thing by id: a search of the list for every row would grow with the square of it.
  std::unordered_map<editor::ThingId, const editor::Thing*> by_id;
  by_id.reserve(scene.things.size());
  // These pointers hold only while the list isn't changed. That is why a drop is just noted in the
  // loop and carried out after it.
  for (const editor::Thing& thing : scene.things) by_id.emplace(thing.id, &thing);
  const float list_y = buttons_y + buttons.height + 6 * s;
  const ui::Rect list{x, list_y, inner_width, std::max(area.bottom() - 6 * s - list_y, 0.0f)};
  const float scrolled = ui.begin_scroll("scene.hierarchy", list);
  const ui::Point mouse = ui.input.mouse;
  std::optional<editor::ThingId> target;
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto [id, depth] = rows[i];
    const editor::Thing* thing = by_id.at(id);
    const ui::Rect row{list.x, list.y - scrolled + 15 * s * static_cast<float>(i), list.width - 3 * s, 15 * s};
    const ui::Press press = ui.press_and_release(common::format("row:{}", id), row);
    if (press.hovered && ui.input.left_pressed) {
      // One press both selects and starts a drag. Released over its own row it has no target, so a
      // plain click moves nothing.
      scene.selection = id;
      scene.hierarchy_drag = id;
    }
    const bool drop = scene.hierarchy_drag && *scene.hierarchy_drag != id && row.y <= mouse.y &&
                      mouse.y < row.bottom() && row.x <= mouse.x && mouse.x < row.right();
    if (drop) target = id;
    const bool selected = scene.selection == id;
    if (selected) {
      ui.fill(row, studio::kAccent);
    } else if (press.hovered || drop) {
      ui.fill(row, studio::kRowHover);
    }
    if (drop) ui.outline(row, studio::kWarning);
    const bool group = !thing->kit;
    ui.text(list.x + 3 * s + 12 * s * static_cast<float>(depth), row.y + 2 * s,
            common::format("{}{}", group ? "▶ " : "", thing->name),
            selected ? ui::palette::kBase : group ? studio::kAccent : studio::kText);
  }
  ui.end_scroll("scene.hierarchy", list, 15 * s * static_cast<float>(rows.size()));

  // On release, a row under the mouse becomes the parent; the empty part of the list below the
  // last row means the top level. With 4 rows at scale 1, unscrolled, that part starts 60 below
  // the list's top. Anywhere else the drag just ends.
  if (scene.hierarchy_drag && !ui.input.left_down) {
    const editor::ThingId dragged = *scene.hierarchy_drag;
    scene.hierarchy_drag.reset();
    if (target) {
      if (!reparent(studio, dragged, *target)) {
        studio.set_status("It can't go under itself, or under what's under it.", true);
      }
    } else if (list.contains(mouse) && mouse.y > list.y - scrolled + 15 * s * static_cast<float>(rows.size())) {
      (void)reparent(studio, dragged, 0);
    }
  }
  if (rows.empty()) {
    ui.wrapped_text(list.x, list.y, list.width, "Nothing placed yet: drag a thing of the kit from below into the view.",
                    studio::kPathText);
  }
}

// The fields edit kept.texts, not the thing. The name is taken over on Enter, a number on Enter or
// Tab, and the detail and seed buttons act at once.
void inspector_panel(studio::Studio& studio, ui::Ui& ui, const ui::Rect& area) {
  const float s = ui.scale;
  editor::Scene& scene = studio.scene;
  const float x = area.x + 8 * s;
  const float width = std::max(area.width - 16 * s, 0.0f);
  ui.prompt_line(x, area.y + 8 * s, "inspector");
  const float c = area.y + 8 * s + 13 * s;
  if (!scene.selection) {
    ui.wrapped_text(x, c, width, "Pick a thing in the view or the hierarchy.", studio::kPathText);
    return;
  }
  const editor::ThingId id = *scene.selection;
  // What follows dereferences find(id) freely. That holds because no edit in this panel removes a
  // thing.
  if (!scene.find(id)) return;

  editor::InspectorTexts& kept = scene.inspector;
  const std::array<std::string, 10> fresh = fresh_texts(*scene.find(id));
  // The texts are read afresh when another thing is selected, or when nothing has the focus and
  // they differ from the thing. So typing isn't overwritten midway, text left without Enter or Tab
  // falls back, and a handle drag shows in the numbers.
  if (!(kept.id == id && (ui.focus || kept.texts == fresh))) {
    kept.texts = fresh;
    kept.id = id;
  }
  const auto had_focus = [&ui](std::string_view field) { return ui.focus == ui::id_hash(field); };

  // The name: renamed on Enter to the trimmed text, when there is one and it differs.
  ui.text(x, c + 2 * s, "name", studio::kDim);
  // Asked before the field runs, since the field may itself give up the focus on the key that
  // should take the text over.
  const bool name_focused = had_focus("ins.name");
  ui.text_field("ins.name", {x + 54 * s, c, width - 54 * s, 15 * s}, kept.texts[0], "a name");
  if (name_focused && key_among(ui, ui::UiKey::Enter)) {
    const std::string name = unicode_text::trim_white_space(kept.texts[0]);
    // An empty or unchanged name is left out here so that Enter alone adds no undo step.
    if (!name.empty() && name != scene.find(id)->name) {
      remember_for_undo(studio);
      scene.find(id)->name = name;
      commit(studio);
    }
  }

  const editor::Thing& shown = *scene.find(id);
  std::string kind;
  if (!shown.kit) {
    kind = "a group: it moves what's under it";
  } else if (shown.kit->starts_with("model:")) {
    // The six characters cut off are "model:", which kit_list puts before a model's name.
    kind = common::format("this game's own model: {}", shown.kit->substr(6));
  } else {
    kind = common::format("of the kit: {}", kit_name(studio, *shown.kit));
  }
  ui.text(x, c + 21 * s, kind, studio::kPathText);
  const bool is_group = !shown.kit;

  const bool narrow = width < 216 * s;
  const float label_column = narrow ? 0 : 54 * s;
  // Three fields share what the label and two gaps of 3s leave: at scale 1 and width 240, (240 -
  // 54 - 6) / 3 = 60.
  const float field_width = std::floor((width - label_column - 6 * s) / 3);
  float row_y = c + 38 * s;
  float fields_top = row_y;
  for (size_t row = 0; row < 3; ++row) {
    ui.text(x, row_y + 2 * s, kVectorRows[row], studio::kDim);
    fields_top = narrow ? row_y + 13 * s : row_y;
    for (size_t axis = 0; axis < 3; ++axis) {
      const std::string field = common::format("ins.{}.{}", kVectorRows[row], kAxisLetters[axis]);
      const float fx = x + label_column + static_cast<float>(axis) * (field_width + 3 * s);
      const bool focused = had_focus(field);
      std::string& text = kept.texts[1 + 3 * row + axis];
      ui.text_field(field, {fx, fields_top, field_width, 15 * s}, text, kAxisLetters[axis]);
      ui.text(fx + field_width - 6 * s - 2 * s, fields_top + 2 * s, kAxisLetters[axis], kAxisColours[axis]);
      if (!focused || !(key_among(ui, ui::UiKey::Enter) || key_among(ui, ui::UiKey::Tab))) continue;
      const std::optional<double> number = read_number(unicode_text::trim_white_space(text));
      // A text that doesn't read leaves the thing alone and stays in the field until the focus
      // goes.
      if (!number) continue;
      remember_for_undo(studio);
      editor::Thing& thing = *scene.find(id);
      editor::Vec3& vector = row == 0 ? thing.at : row == 1 ? thing.turn : thing.size;
      // A scale nearer to 0 than 0.001 becomes 0.001, so 0 and -0.0005 both do, while -2 stays and
      // mirrors the axis. Position and rotation take any finite number.
      vector[axis] = row == 2 && std::fabs(*number) < 0.001 ? 0.001 : *number;
      commit(studio);
    }
    row_y = fields_top + 19 * s;
  }

  float under_y = fields_top + 23 * s;
  if (!is_group) {
    const float detail_y = fields_top + 23 * s;
    ui.text(x, detail_y + 2 * s, "detail", studio::kDim);
    float bx = x + 54 * s;
    for (int detail = 0; detail <= 2; ++detail) {
      const std::string label = std::to_string(detail);
      const float w = item_width(label, s);
      // The second test keeps a click on the detail already chosen from adding an undo step.
      if (ui.button(common::format("ins.detail:{}", detail), {bx, detail_y, w, 15 * s}, label, ui::ButtonStyle::choice,
                    scene.find(id)->detail == detail) &&
          scene.find(id)->detail != detail) {
        remember_for_undo(studio);
        scene.find(id)->detail = detail;
        commit(studio);
      }
      bx += w + 2 * s;
    }
    const float seed_y = detail_y + 19 * s;
    ui.text(x, seed_y + 2 * s, "seed", studio::kDim);
    bx = x + 54 * s;
    for (const auto& [field, label, step] : {std::tuple{"ins.seed-", "−", -1}, std::tuple{"ins.seed+", "+", 1}}) {
      const float w = item_width(label, s);
      if (ui.button(field, {bx, seed_y, w, 15 * s}, label, ui::ButtonStyle::plain, false)) {
        remember_for_undo(studio);
        // At seed 1 the minus button gives 0, which the clamp brings back to 1.
        std::int64_t& seed = scene.find(id)->seed;
        // Within what a script number holds exactly, so the bench's key stays the editor's.
        seed = std::clamp<std::int64_t>(seed + step, 1, editor::kWholeNumberLimit);
        commit(studio);
      }
      bx += w + 2 * s;
    }
    // The loop left bx 2s past the last button; that is taken back to put the number 6s after it.
    ui.text(bx - 2 * s + 6 * s, seed_y + 2 * s, std::to_string(scene.find(id)->seed), studio::kText);
    under_y = seed_y + 23 * s;
  }

  const editor::Thing& thing = *scene.find(id);
  std::string under = "the scene";
  // A parent id of 0 means the top level. An id that finds no thing shows an empty name instead of
  // being dereferenced.
  if (thing.parent != 0) {
    const editor::Thing* parent = scene.find(thing.parent);
    under = parent ? parent->name : "";
  }
  ui.text(x, under_y, common::format("under: {}", under), studio::kPathText);
  // The position fields show the thing's own `at`; this line shows where its world matrix puts it.
  const editor::Vec3 world = editor::translation(scene.world_matrix(id));
  ui.text(x, under_y + 15 * s,
          common::format("in the world: {}, {}, {}", field_number(world[0]), field_number(world[1]),
                      field_number(world[2])),
          studio::kPathText);
}

}  // namespace scene_screen
