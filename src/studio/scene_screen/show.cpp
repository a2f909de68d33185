// One frame of the scene screen: the layout, the keys, the toolbar, the traffic with the bench,
// the view with its mouse (orbit, pan, zoom, picking, handle drags, a dropped thing of the kit)
// and what is drawn over the view. The panels around it are in panels.cpp.
#include <algorithm>
#include <cmath>
#include <charconv>
#include <limits>

#include "common/format.h"
#include "editor/bench_sync.h"
#include "editor/handles.h"
#include "maker/block_value.h"
#include "maker/setup/catalogues.h"
#include "val/write.h"
#include "studio/look.h"
#include "studio/scene_screen/panels.h"
#include "studio/scene_screen/scene_screen.h"
#include "studio/screens.h"
#include "studio/bench.h"
#include "studio/studio.h"
#include "ui/ui.h"

namespace scene_screen {
namespace {

using editor::SceneTool;
using editor::operator+;
using editor::operator*;

constexpr ui::Colour kView = 0xff060705;
constexpr ui::Colour kHighlight = 0xff96eeff;
constexpr ui::Colour kSelectionBox = 0xe65ac8ff;
constexpr ui::Colour kNotice = 0xffd1b3ff;

struct ToolInfo {
  SceneTool tool;
  const char* word;
  const char* key;
  const char* help;
};
// info() finds a row by the tool's number, so the rows must keep the order of SceneTool's values.
constexpr ToolInfo kTools[] = {
    {SceneTool::view, "view", "Q", "Q: the mouse moves the view"},
    {SceneTool::move, "move", "W", "W: drag an arrow to move"},
    {SceneTool::turn, "turn", "E", "E: drag a ring to turn"},
    {SceneTool::size, "size", "R", "R: drag a handle to size"},
};

const ToolInfo& info(SceneTool tool) { return kTools[static_cast<size_t>(tool) % 4]; }

// A button's width for its label: 6s a character and 7s more.
float button_width(std::string_view label, float s) {
  return 6 * s * static_cast<float>(common::code_point_count(label)) - s + 8 * s;
}

// The camera and the handles count pixels from the view's corner, the drawing from the window's:
// (10, 20) in a view at (108, 25) is drawn at (118, 45).
ui::Point offset(const editor::Pixel& p, const ui::Rect& view) {
  return {view.x + static_cast<float>(p.x), view.y + static_cast<float>(p.y)};
}

void keys(studio::Studio& studio, ui::Ui& ui) {
  // With a field focused the keys belong to it. Otherwise a "q" in a name would change the tool,
  // and Backspace would delete the thing being renamed.
  if (ui.focus) return;
  editor::Scene& scene = studio.scene;
  for (char c : ui.input.text) {
    // Capitals count as their small letters, so the keys work with Shift or Caps Lock on.
    switch (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) {
      case 'q': scene.tool = SceneTool::view; break;
      case 'w': scene.tool = SceneTool::move; break;
      case 'e': scene.tool = SceneTool::turn; break;
      case 'r': scene.tool = SceneTool::size; break;
      case 'f': scene.frame_selection(); break;
      default: break;
    }
  }
  const bool erase = std::ranges::any_of(ui.input.keys, [](const ui::UiKey& key) {
    return key.kind == ui::UiKey::Backspace || key.kind == ui::UiKey::Delete;
  });
  // Once a frame at most, however many erase keys came in.
  if (erase) delete_selection(studio);
}

void toolbar(studio::Studio& studio, ui::Ui& ui, const ui::Rect& bar) {
  const float s = ui.scale;
  editor::Scene& scene = studio.scene;
  studio::panel(ui, bar);
  const bool narrow = 420 * s > bar.width;
  const float y = bar.y + 5 * s, h = 15 * s;
  float x = bar.x + 5 * s;
  for (const ToolInfo& t : kTools) {
    const std::string label = narrow ? std::string(t.word) : common::format("{} {}", t.key, t.word);
    const float w = button_width(label, s);
    if (ui.button(common::format("scene.tool:{}", t.word), {x, y, w, h}, label, ui::ButtonStyle::choice, scene.tool == t.tool)) scene.tool = t.tool;
    x += w + 2 * s;
  }
  x += narrow ? 2 * s : 6 * s;
  const auto fits = [&](float w) { return x + w <= bar.right(); };
  // Draws one button and moves x on past it. A button that would cross the bar's right edge is
  // neither drawn nor pressed; x moves on all the same, so those after it are left out too.
  const auto next = [&](std::string_view id, std::string_view label, ui::ButtonStyle style, bool selected, float gap) {
    const float w = button_width(label, s);
    const bool clicked = fits(w) && ui.button(id, {x, y, w, h}, label, style, selected);
    x += w + gap;
    return clicked;
  };
  if (next("scene.snap", "snap", ui::ButtonStyle::choice, scene.snap, 6 * s)) scene.snap = !scene.snap;
  if (next("scene.frame", narrow ? "frame" : "F frame", ui::ButtonStyle::plain, false, 2 * s)) scene.frame_selection();
  if (next("scene.undo", "undo", ui::ButtonStyle::plain, false, 2 * s)) undo(studio);
  if (next("scene.redo", "redo", ui::ButtonStyle::plain, false, 0)) redo(studio);
}

// The model boxes of the bench's answer: entries of six numbers.
void take_boxes(editor::Scene& scene, const val::JsonValue& answer) {
  const val::JsonValue::Object* entries = answer.as_object();
  if (!entries) return;
  // Cleared only once the answer is known to be an object, so a useless answer leaves the old
  // boxes in place.
  scene.model_boxes.clear();
  for (const val::JsonEntry& entry : *entries) {
    const val::JsonValue::Array* values = entry.value.as_array();
    if (!values || values->size() != 6) continue;
    editor::ModelBox box{};
    bool numbers = true;
    for (size_t i = 0; i < 6 && numbers; ++i) {
      const std::optional<double> n = (*values)[i].as_number();
      // The first value that isn't a number ends the loop, and the entry is then dropped whole,
      // not stored with zeros.
      numbers = n.has_value();
      box[i] = n.value_or(0);
    }
    if (numbers) scene.model_boxes.insert_or_assign(entry.key, box);
  }
}

// How many models the bench's scene state says are still to build; 0 without a state.
double models_to_build(const val::JsonValue& state) {
  const val::JsonValue* building = state.get("building");
  return building != nullptr ? building->as_number().value_or(0) : 0;
}

// Sends the bench what changed in the things, then the camera and selection, then asks for a
// frame, and last reads model boxes if some are due. The things go before the selection because
// the selection names one of them.
void bench_traffic(studio::Studio& studio, const ui::Rect& view) {
  editor::Scene& scene = studio.scene;
  if (std::optional<editor::BenchChange> change = editor::bench_scene_change(scene.things, scene.bench_sent)) {
    if (studio.bench) {
      const Result<val::JsonValue> answer =
          studio::bench_ask(studio, studio::krbench::scene_things(*change, scene.things));
      // Only a partial change needs the bench's true. A whole list isn't sent a second time,
      // whatever the answer.
      if (!change->whole && !(answer && answer->as_bool() == std::optional<bool>(true))) {
        // The bench doesn't hold the list it was last sent: it is sent whole.
        scene.bench_sent.things.reset();
        change = editor::bench_scene_change(scene.things, scene.bench_sent);
        (void)studio::bench_ask(studio, studio::krbench::scene_things(*change, scene.things));
      }
      // Added to what is already due, since building can take several frames and an edit without
      // new models must not cancel the wait.
      scene.boxes_due = scene.boxes_due || change->new_models;
    }
  }
  studio.bench_do(studio::krbench::scene_view(scene.camera, scene.selection));
  // The sizes are held at 0 or more because converting a negative float to an unsigned type is
  // undefined.
  studio::bench_frame(studio, studio::StudioScreen::scene, static_cast<std::uint32_t>(std::max(view.width, 0.0f)),
                      static_cast<std::uint32_t>(std::max(view.height, 0.0f)));
  // The bench builds the models its frames want a few at a time: their boxes are read once the
  // last is built (at once for the few of an edit).
  if (scene.boxes_due && studio.bench && models_to_build(studio.scene_state) == 0) {
    // Cleared before asking, so a failed answer isn't asked for again each frame, only when new
    // models come.
    scene.boxes_due = false;
    if (Result<val::JsonValue> boxes = studio::bench_ask(studio, studio::krbench::scene_boxes())) take_boxes(scene, *boxes);
  }
}

void picture(studio::Studio& studio, ui::Ui& ui, const ui::Rect& view) {
  ui.fill(view, kView);
  const std::optional<std::pair<float, float>> target = studio::bench_picture_size(studio);
  if (studio.bench_picture_drawn && target && target->first > 0 && target->second > 0) {
    // The drawn canvas can be smaller than the picture that holds it, and only its share is shown:
    // a canvas 800 wide in a picture 1024 wide gives 0.78125. Without a usable canvas size the
    // whole picture is shown. The sizes were checked above 0 because they divide here.
    auto [cw, ch] = *target;
    if (const val::JsonValue* canvas = studio.scene_state.get("canvas")) {
      const val::JsonValue::Array* size = canvas->as_array();
      if (size && size->size() == 2 && (*size)[0].as_number() && (*size)[1].as_number()) {
        cw = static_cast<float>(*(*size)[0].as_number());
        ch = static_cast<float>(*(*size)[1].as_number());
      }
    }
    ui.picture(view, 0xffffffff, {0, 0, std::min(cw / target->first, 1.0f), std::min(ch / target->second, 1.0f)});
  }
  // A press in the view takes the focus from a field, and widgets drawn later don't take it.
  (void)ui.press_and_release("scene.view", view);
}

// The distance from p to the segment a-b.
double segment_distance(const editor::Pixel& p, const editor::Pixel& a, const editor::Pixel& b) {
  const double ex = b.x - a.x, ey = b.y - a.y, l2 = ex * ex + ey * ey;
  // t is how far along the segment the nearest point lies, held between its ends. For a = (0, 0)
  // and b = (10, 0), the point (3, 4) gives t 0.3 and distance 4, and (13, 4) gives t 1 and
  // distance 5. A segment of almost no length counts as the point a, which avoids dividing by 0.
  const double t = l2 < 1e-9 ? 0 : std::clamp(((p.x - a.x) * ex + (p.y - a.y) * ey) / l2, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * ex), p.y - (a.y + t * ey));
}

// `pick` is a left press that started no camera drag; view_mouse decides whether it grabs a handle
// or selects a thing.
enum class Click : std::uint8_t { none, pick };

// What a press in the view starts: a camera drag, or a click that grabs or picks.
Click start_drags(editor::Scene& scene, const ui::UiInput& in, bool inside) {
  // One drag at a time: a second button pressed during a drag starts nothing.
  if (!inside || scene.view_drag || scene.handle_drag || scene.palette_drag) return Click::none;
  const std::array<float, 2> at{in.mouse.x, in.mouse.y};
  using Kind = editor::ViewDrag::Kind;
  // Ctrl is ruled out here so that Alt+Ctrl with the left button reaches the next branch and moves
  // the view instead.
  if (in.right_pressed || (in.left_pressed && in.alt && !in.ctrl)) {
    scene.view_drag = editor::ViewDrag{Kind::turn, at};
  } else if ((in.left_pressed && in.alt && in.ctrl) || in.middle_pressed ||
             (in.left_pressed && scene.tool == SceneTool::view)) {
    scene.view_drag = editor::ViewDrag{Kind::move, at};
  } else if (in.left_pressed) {
    return Click::pick;
  }
  return Click::none;
}

void camera_drag(editor::Scene& scene, const ui::UiInput& in, double view_height) {
  if (!scene.view_drag) return;
  const double dx = in.mouse.x - scene.view_drag->last[0], dy = in.mouse.y - scene.view_drag->last[1];
  editor::OrbitCamera& camera = scene.camera;
  if (scene.view_drag->kind == editor::ViewDrag::Kind::turn) {
    // 100 pixels to the right take 0.8 off the yaw, which has no limit; the pitch stops at 1.5
    // either way.
    camera.yaw -= 0.008 * dx;
    camera.pitch = std::clamp(camera.pitch + 0.008 * dy, -1.5, 1.5);
  } else {
    camera.pan(dx, dy, view_height);
  }
  // Without this the next frame would add the same movement again.
  scene.view_drag->last = {in.mouse.x, in.mouse.y};
  // The drag doesn't record which button began it, so it lasts until all three are up.
  if (!in.left_down && !in.right_down && !in.middle_down) scene.view_drag.reset();
}

void end_or_go_on_with_handle_drag(studio::Studio& studio, const ui::UiInput& in, const editor::Pixel& at, double w,
                                   double h) {
  editor::Scene& scene = studio.scene;
  if (!scene.handle_drag) return;
  // The handle follows the mouse before the button is looked at, so the place of release counts.
  // Ctrl snaps for as long as it is held, even with snap off.
  editor::drag_handle(scene, *scene.handle_drag, scene.camera, at.x, at.y, w, h, in.ctrl || scene.snap);
  if (in.left_down) return;
  scene.handle_drag.reset();
  // The things were remembered when the handle was grabbed. If the drag changed nothing, that step
  // is taken back, so a mere click on a handle can't be undone. The scene's change is brought up
  // to date only now, not during the drag.
  scene.history.forget_unchanged(scene.things);
  commit(studio);
}

// Where the ray through the pixel meets the ground in front of the eye.
std::optional<editor::Vec3> ground_point(const editor::OrbitCamera& camera, const editor::Pixel& at, double w,
                                         double h) {
  const editor::Ray ray = camera.ray_through(at.x, at.y, w, h);
  // A ray this close to level meets the ground nowhere, or absurdly far off.
  if (std::fabs(ray.direction[1]) < 1e-9) return std::nullopt;
  // The ground is height 0: from an eye at height 10 with a direction falling 0.5 per unit, t is
  // 20. A negative t would lie behind the eye, as when the mouse is above the horizon.
  const double t = -ray.origin[1] / ray.direction[1];
  if (t < 0) return std::nullopt;
  return ray.origin + ray.direction * t;
}

// What view_mouse found out in this frame and over_view draws: the handles, the axis under the
// mouse and the place a palette thing would land.
struct ViewOverlay {
  std::vector<editor::HandleSegment> shapes;
  std::optional<int> grabbed_axis;
  std::optional<editor::Vec3> drop_point;
};

// The camera moves first, by wheel or drag, so that the handles, the picking ray and the drop
// point are all worked out from where it ends up. Then a press grabs or picks, a handle drag goes
// on, and a palette drag ends when the button is up.
ViewOverlay view_mouse(studio::Studio& studio, ui::Ui& ui, const ui::Rect& view) {
  editor::Scene& scene = studio.scene;
  ui::UiInput& in = ui.input;
  const float s = ui.scale;
  const bool inside = view.contains(in.mouse);
  const double w = view.width, h = view.height;
  const editor::Pixel at{in.mouse.x - view.x, in.mouse.y - view.y};
  ViewOverlay overlay;

  if (inside && in.wheel != 0) {
    // A wheel step of 1 takes the distance from 10 to 11.5, and -1 takes it to about 8.7.
    scene.camera.distance = std::clamp(scene.camera.distance * std::pow(1.15, in.wheel), 0.5, 2000.0);
    // Used up here, so that nothing run later in the frame scrolls by it as well.
    in.wheel = 0;
  }
  const Click click = start_drags(scene, in, inside);
  camera_drag(scene, in, h);

  if (scene.selection && scene.find(*scene.selection)) {
    overlay.shapes = editor::handle_shapes(scene, *scene.selection, scene.tool, scene.camera, w, h);
  }
  if (inside && !scene.view_drag) {
    double nearest = 7 * s;
    std::optional<size_t> grabbed;
    for (size_t i = 0; i < overlay.shapes.size(); ++i) {
      const double d = segment_distance(at, overlay.shapes[i].from, overlay.shapes[i].to);
      // The nearest segment within 7s wins, and the earlier one on a tie. The second test lets a
      // segment at exactly 7s count while none is found yet.
      if (d < nearest || (d == nearest && !grabbed)) {
        nearest = d;
        grabbed = i;
      }
    }
    if (grabbed) overlay.grabbed_axis = overlay.shapes[*grabbed].axis;
    if (!scene.palette_drag) {
      if (click == Click::pick && !in.alt) {
        if (grabbed && scene.selection) {
          // Remembered before the drag starts, so that one undo takes back the whole drag and not
          // a single frame of it.
          remember_for_undo(studio);
          scene.handle_drag = editor::begin_handle_drag(scene, *scene.selection, scene.tool,
                                                        overlay.shapes[*grabbed].axis, scene.camera, at.x, at.y, w, h);
        } else {
          const editor::Ray ray = scene.camera.ray_through(at.x, at.y, w, h);
          scene.selection = editor::pick_thing(scene, scene.model_boxes, ray.origin, ray.direction);
        }
      } else {
        end_or_go_on_with_handle_drag(studio, in, at, w, h);
      }
    }
  } else if (!inside && !scene.view_drag && !scene.palette_drag) {
    // A handle drag goes on, and ends properly, when the mouse has left the view.
    end_or_go_on_with_handle_drag(studio, in, at, w, h);
  }

  if (scene.palette_drag) {
    if (inside) overlay.drop_point = ground_point(scene.camera, at, w, h);
    if (!in.left_down) {
      // Moved out first because the reset destroys the text. Released outside the view, or where
      // the ray misses the ground, the drag ends and nothing is placed.
      const std::string kit = std::move(*scene.palette_drag);
      scene.palette_drag.reset();
      if (overlay.drop_point) place_kit_thing(studio, kit, *overlay.drop_point);
      // The thing itself now stands there, so the cross isn't drawn in this frame.
      overlay.drop_point.reset();
    }
  }
  return overlay;
}

// The triangle count as the status shows it: a number read from the bench's state, rounded and
// with commas; any other text as it is.
std::string triangle_text(const val::JsonValue& state) {
  const val::JsonValue* tris = state.get("tris");
  if (!tris) return "";
  const std::string text = tris->as_string() ? *tris->as_string() : val::to_script(*tris);
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // Text that isn't wholly a number is shown unchanged, and so is a NaN, which none of the
  // comparisons below would catch.
  if (text.empty() || error != std::errc{} || stop != end || std::isnan(value)) return text;
  // Clamped before the conversion, which is undefined outside the type.
  const double rounded = std::round(value);
  // The limit, as a double, is 2^64, the first value that no longer fits, hence >= and not >.
  // 12345.6 becomes 12346, and anything negative 0.
  const std::uint64_t count = rounded <= 0                 ? 0
                              : rounded >= 18446744073709551615.0 ? std::numeric_limits<std::uint64_t>::max()
                                                                  : static_cast<std::uint64_t>(rounded);
  return setup::with_commas(count);
}

void over_view(studio::Studio& studio, ui::Ui& ui, const ui::Rect& view, const ViewOverlay& overlay) {
  editor::Scene& scene = studio.scene;
  const float s = ui.scale;
  const double w = view.width, h = view.height;
  // Keeps long handles and box edges off the panels. It has to be matched by the pop_clip at the
  // end.
  ui.push_clip(view);

  if (overlay.drop_point) {
    if (const auto p = scene.camera.project(*overlay.drop_point, w, h)) {
      const ui::Point c = offset(*p, view);
      ui.line({c.x - 8 * s, c.y}, {c.x + 8 * s, c.y}, s, studio::kWarning);
      ui.line({c.x, c.y - 8 * s}, {c.x, c.y + 8 * s}, s, studio::kWarning);
    }
  }
  if (scene.selection) {
    if (const auto corners = editor::thing_box_corners(scene, *scene.selection, scene.model_boxes)) {
      std::array<std::optional<editor::Pixel>, 8> pixels;
      for (size_t i = 0; i < 8; ++i) pixels[i] = scene.camera.project((*corners)[i], w, h);
      // The two corners of an edge differ in one binary digit: by 1 in the first four edges, by 2
      // in the next four and by 4 in the last. The table therefore depends on the order of
      // thing_box_corners.
      constexpr int kEdges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                    {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
      for (const auto& [a, b] : kEdges) {
        const auto& pa = pixels[static_cast<size_t>(a)];
        const auto& pb = pixels[static_cast<size_t>(b)];
        // An edge with an end that can't be projected is left out, not drawn to a made-up point.
        if (pa && pb) ui.line(offset(*pa, view), offset(*pb, view), std::max(s, 1.0f), kSelectionBox);
      }
    }
  }
  // During a drag the dragged axis stays lit even when the mouse passes over another one.
  const std::optional<int> lit = scene.handle_drag ? std::optional(scene.handle_drag->axis) : overlay.grabbed_axis;
  for (const editor::HandleSegment& segment : overlay.shapes) {
    // Compared by axis, not by segment, so all the pieces of one handle light up together.
    const bool bright = lit == segment.axis;
    ui.line(offset(segment.from, view), offset(segment.to, view), bright ? 2 * s : 1.5f * s,
            bright ? kHighlight : kAxisColours[static_cast<size_t>(segment.axis)]);
  }
  if (scene.tool == SceneTool::move || scene.tool == SceneTool::size) {
    const float half = (scene.tool == SceneTool::move ? 3 : 4) * s;
    for (const editor::HandleSegment& segment : overlay.shapes) {
      const ui::Point end = offset(segment.to, view);
      ui.fill({end.x - half, end.y - half, 2 * half, 2 * half}, kAxisColours[static_cast<size_t>(segment.axis)]);
    }
  }

  // The count is capped at 1e15 before its conversion, since a double too large for the integer
  // type would be undefined. At 0 or below the words are left out.
  const double building = models_to_build(studio.scene_state);
  const std::string models =
      building > 0
          ? common::format(" · {} models to build", setup::with_commas(static_cast<std::uint64_t>(std::min(building, 1e15))))
          : std::string();
  ui.text(view.x + 5 * s, view.y + 4 * s,
          common::format("{} things · {} triangles{} · {}", scene.things.size(), triangle_text(studio.scene_state),
                      models, info(scene.tool).help),
          studio::kAccent);
  ui.text(view.x + 5 * s, view.bottom() - 13 * s,
          "right button or Alt drag: turn · middle or Alt+Ctrl drag: move · wheel: nearer · Ctrl held: snap",
          studio::kPathText);
  if (studio.game && !scene.page_builds_scene) {
    float y = view.y + 4 * s + 15.4f * s;
    for (const std::string& line : ui.wrap_lines("This game's page doesn't build a scene yet: what's placed here is "
                                                 "saved into it, and played once its code calls krScene.build "
                                                 "(Kestrune's 3D starting page does).",
                                                 view.width - 12 * s)) {
      ui.text(view.x + 5 * s, y, line, kNotice);
      y += 11 * s;
    }
  }
  ui.pop_clip();
}

// In place of the screen when the scene block couldn't be read: why, and that it is kept. The
// bench ticks on through a frame of no view.
void unreadable_scene(studio::Studio& studio, ui::Ui& ui, const ui::Rect& area, const std::string& error) {
  const float s = ui.scale;
  const float x = area.x + 16 * s, width = std::max(area.width - 32 * s, 0.0f);
  float y = area.y + 16 * s;
  // wrapped_text gives the height it used, so the second text starts 6s below however many lines
  // the warning took.
  y += ui.wrapped_text(x, y, width, maker::block_run_warning("scene", error), studio::kWarning) + 6 * s;
  ui.wrapped_text(x, y, width,
                  "Nothing here can be edited, and saving leaves the block as it is. Mend it in the page, then "
                  "open the game again.",
                  studio::kDim);
  studio::bench_frame(studio, std::nullopt, 64, 64);
}

}  // namespace

void show(studio::Studio& studio, ui::Ui& ui, ui::Rect area) {
  // Leaving before keys() and the panels run is what keeps an unreadable scene from being edited.
  if (studio.scene.unreadable) {
    unreadable_scene(studio, ui, area, *studio.scene.unreadable);
    return;
  }
  const float s = ui.scale;
  const bool narrow = area.width < 660 * s;
  // Each column takes at most what is left, so no width goes below 0 in a small window. At scale 1
  // and width 500 the layout is narrow: 90 on the left, 156 on the right and 254 between. The
  // heights follow the same rule: of 600, the bar takes 25, the palette 61 and the view 514.
  const float left = std::min(narrow ? 90 * s : 108 * s, area.width);
  const float right = std::min(narrow ? 156 * s : 192 * s, area.width - left);
  const float middle = area.width - left - right;
  const float top = std::min(25 * s, area.height);
  const float bottom = std::min(61 * s, area.height - top);
  const ui::Rect bar{area.x + left, area.y, middle, top};
  const ui::Rect palette{area.x + left, area.bottom() - bottom, middle, bottom};
  const ui::Rect view{area.x + left, area.y + top, middle, area.height - top - bottom};
  const ui::Rect hierarchy{area.x, area.y, left, area.height};
  const ui::Rect inspector{area.right() - right, area.y, right, area.height};

  ui.fill(hierarchy, studio::kPanel);
  ui.fill(inspector, studio::kPanel);
  ui.fill({area.x + left - 1, area.y, 1, area.height}, studio::kLine);
  ui.fill({area.right() - right, area.y, 1, area.height}, studio::kLine);

  // Keys and toolbar come before bench_traffic, so their edits are in this frame's picture, while
  // those of the view and the panels reach the bench in the next. view_mouse must run before
  // over_view, which draws its result, and before the palette, so a drag begun there is first seen
  // by the view one frame later.
  keys(studio, ui);
  toolbar(studio, ui, bar);
  bench_traffic(studio, view);
  picture(studio, ui, view);
  const ViewOverlay overlay = view_mouse(studio, ui, view);
  over_view(studio, ui, view, overlay);
  kit_palette(studio, ui, palette);
  hierarchy_panel(studio, ui, hierarchy);
  inspector_panel(studio, ui, inspector);
}

}  // namespace scene_screen
