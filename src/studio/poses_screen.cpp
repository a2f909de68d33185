// The poses screen: a game's bodies as its own Mur3D draws them on the bench, played, posed joint
// by joint, mirrored and reverted; the bench hands the edited poses back as the "poses" change.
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

constexpr std::string_view kNoGame = "Open a game with bodies marked for the maker (KOVA has them).";

// The named entries of a list ({name, edited}), their buttons' sizes and edited marks.
struct Named {
  // The three lists run in step: index i is the same entry in each, and the flow made from the
  // sizes keeps that order too.
  std::vector<std::string> names;
  std::vector<bool> edited;
  std::vector<ui::Size> sizes;
};
Named named(const val::JsonValue& state, std::string_view key, float s) {
  Named out;
  for (const val::JsonValue& entry : state_list(state, key)) {
    out.names.push_back(state_text(entry, "name"));
    out.edited.push_back(state_true(entry, "edited"));
    out.sizes.push_back({button_width(out.names.back(), s), 15 * s});
  }
  return out;
}

// The mark on an edited clip's or pose's button.
void edited_mark(ui::Ui& ui, const ui::Rect& button) {
  const float s = ui.scale;
  // A square of 2 by 2 units in the button's top right corner, 3 in from its right edge and 1
  // below its top.
  ui.fill({button.x + button.width - 5 * s, button.y + s, 2 * s, 2 * s}, kWarning);
}

// Sets a joint's value rounded to hundredths; a value that isn't finite is not sent.
void set_pose_value(Studio& studio, const std::string& pose, const std::string& joint, double axis, double value) {
  if (const std::optional<std::string> call = krbench::poses_value(pose, joint, axis, value)) studio.bench_do(*call);
}

// The rate slider, the line-up and the picture button, leftwards from the strip's right end.
void controls(Studio& studio, ui::Ui& ui, const val::JsonValue& state, const ui::Rect& strip) {
  const float s = ui.scale;
  const float y = strip.y + 5 * s;
  const bool pixels = state_true(state, "pixels"), lineup = state_true(state, "lineup");
  const std::string picture = common::format("{} picture", floor_short_name(studio));
  const float picture_width = button_width(picture, s);
  // Each place is worked out from the one to its right, so a longer picture label pushes
  // everything else left. Together the controls take 213 scaled units plus the picture button's
  // width: 5 + width, 53 for the line-up, 71 for the rate's text and 84 for the slider.
  const float picture_x = strip.x + strip.width - 5 * s - picture_width;
  if (ui.button("poses.pixels", {picture_x, y, picture_width, 15 * s}, picture, ui::ButtonStyle::plain, pixels)) {
    // The button sends the opposite of what the state says and keeps no value of its own; its
    // highlight follows the bench's state.
    studio.bench_do(krbench::poses_pixels(!pixels));
  }
  const float lineup_x = picture_x - 4 * s - 49 * s;
  if (ui.button("poses.lineup", {lineup_x, y, 49 * s, 15 * s}, "line-up", ui::ButtonStyle::plain, lineup)) {
    studio.bench_do(krbench::poses_lineup(!lineup));
  }
  const double rate = state_number(state, "rate", 6);
  const float text_x = lineup_x - 71 * s;
  ui.text(text_x, y + 2 * s, common::format("{} a second", std::lround(rate)), kDim);
  if (const std::optional<double> moved = ui.slider("poses.rate", {text_x - 84 * s, y, 72 * s, 15 * s}, rate, 2, 12, kAccent)) {
    // The slider moves smoothly between 2 and 12, but the bench is sent whole numbers: 7.6 goes
    // out as 8.
    studio.bench_do(krbench::poses_rate(std::lround(*moved)));
  }
}

// Draws the scrolled right column from top to bottom. y is the running position: each part adds
// its own height, and the total closes the scroll area, so a new part must move y on by what it
// draws.
void joint_panel(Studio& studio, ui::Ui& ui, const val::JsonValue& state, const ui::Rect& area, float right) {
  const float s = ui.scale;
  const ui::Rect panel = right_panel_room(area, right, s);
  const float room = panel.width - 4 * s, x = panel.x, edge = x + room;
  // The content starts above the panel's top by the scrolled distance. Keeping that start in `top`
  // makes y - top the content's full height, whatever the scroll position.
  const float top = panel.y - ui.begin_scroll("poses.right", panel);
  float y = top;
  y += ui.prompt_line(x, y, "joint");

  const std::string joint = state_text(state, "joint"), pose = state_text(state, "pose");
  std::vector<std::string> joints;
  std::vector<ui::Size> sizes;
  for (const val::JsonValue& entry : state_list(state, "joints")) {
    // Names and sizes are added together, so an entry that isn't text is left out of both and
    // flowed.rects[i] still belongs to joints[i].
    if (const std::string* name = entry.as_string()) {
      joints.push_back(*name);
      sizes.push_back({text_width(*name, s) + 6 * s, 15 * s});
    }
  }
  const ui::FlowLayout flowed = ui::flow(x, y, room, sizes, 2 * s);
  for (std::size_t i = 0; i < joints.size(); ++i) {
    if (ui.button(common::format("joint:{}", joints[i]), flowed.rects[i], joints[i], ui::ButtonStyle::choice, joints[i] == joint)) {
      studio.bench_do(krbench::poses_joint(joints[i]));
    }
  }
  y += flowed.height + 8 * s;
  ui.text(x, y, state_text(state, "jname"), kWarning);
  y += 15 * s;

  for (const val::JsonValue& entry : state_list(state, "sliders")) {
    const val::JsonValue::Array* row = entry.as_array();
    // A row is [name, axis, low, high, value]. One of another shape, or with a cell that isn't a
    // number, is skipped before y moves, so it leaves no gap.
    if (row == nullptr || row->size() != 5 || !(*row)[0].as_string()) continue;
    const auto axis = (*row)[1].as_number(), low = (*row)[2].as_number(), high = (*row)[3].as_number(),
               value = (*row)[4].as_number();
    if (!axis || !low || !high || !value) continue;
    const std::string& name = *(*row)[0].as_string();
    ui.text(x, y + 2 * s, name, kDim);
    // The slider starts 48 units in and ends 42 before the edge, which leaves room for the value
    // drawn at the right. It shows the state's value; a move is sent to the bench, not stored
    // here.
    if (const std::optional<double> moved =
            ui.slider(common::format("slider:{}", name), {x + 48 * s, y, room - 90 * s, 15 * s}, *value, *low, *high, kWarning)) {
      set_pose_value(studio, pose, joint, *axis, *moved);
    }
    // Two decimals; a value that rounds to nothing reads "0.00", never "-0.00".
    const std::string shown = common::format("{:.2f}", std::abs(*value) < 0.005 ? 0.0 : *value);
    ui.text(edge - text_width(shown, s), y + 2 * s, shown, kText);
    y += 17 * s;
  }

  y += 4 * s;
  const struct {
    std::string_view id, label;
  } buttons[] = {{"poses.mirror", "mirror"}, {"poses.revert", "revert"}, {"poses.copy", "copy pose"}, {"poses.copyall", "copy all"}};
  float bx = x;
  for (const auto& b : buttons) {
    const float width = button_width(b.label, s);
    // Wraps to a new row when the button would pass the edge. The bx > x test keeps a button wider
    // than the whole column on the row it starts, instead of leaving an empty row above it.
    if (bx > x && bx + width > edge) {
      bx = x;
      y += 19 * s;
    }
    if (ui.button(b.id, {bx, y, width, 15 * s}, b.label, ui::ButtonStyle::plain, false)) {
      if (b.id == "poses.mirror") studio.bench_do(krbench::poses_mirror());
      if (b.id == "poses.revert") studio.bench_do(krbench::poses_revert());
      // Copies the same "out" text that the log panel below shows, so the bench needn't be asked;
      // "copy all" has to ask for its text.
      if (b.id == "poses.copy") studio.requests.push_back({StudioRequest::copy_text, state_text(state, "out")});
      if (b.id == "poses.copyall") {
        // A failed question copies nothing and says nothing.
        if (Result<val::JsonValue> all = bench_ask(studio, krbench::poses_block_all()); all && all->as_string()) {
          studio.requests.push_back({StudioRequest::copy_text, *all->as_string()});
        }
      }
    }
    bx += width + 4 * s;
  }
  // The loop moves y only when it wraps, so the last row's height of 15 is added here, with a gap
  // of 6.
  y += 15 * s + 6 * s;
  ui.log_panel("poses.out", {x, y, room, 61 * s}, state_text(state, "out"));
  y += 61 * s + 8 * s;

  y += ui.prompt_line(x, y, "baked");
  y += label_and_value(ui, x, y, room, "this pose", state_text(state, "sPose"));
  y += label_and_value(ui, x, y, room, "this body, every pose", state_text(state, "sBody"));
  y += 4 * s;
  const std::string heading = state_text(state, "mh");
  y += ui.prompt_line(x, y, heading.empty() ? "a frame" : heading);

  const val::JsonValue* budget = state.get("budget");
  const auto share = [&](std::string_view count, std::string_view of) {
    // A missing budget counts as 0, and a budget of 0 gives an empty bar instead of a division by
    // zero. 30 draws of 120 give 0.25; 150 of 120 give 1.25, which the clamp below turns into a
    // full bar.
    const double most = budget != nullptr ? state_number(*budget, of, 0) : 0;
    return most > 0 ? static_cast<float>(state_number(state, count, 0) / most) : 0.0f;
  };
  const struct {
    // Each row names its label, the count's key in the state, the limit's key in the budget, and
    // the state's key for the text under the bar.
    std::string_view label, count, of, text;
  } rows[] = {{"draws", "draws", "draws", "drawsN"}, {"tris", "tris", "tris", "trisN"}};
  for (const auto& r : rows) {
    ui.text(x, y, r.label, kDim);
    ui.progress({x + 42 * s, y + 2 * s, room - 42 * s, 4 * s}, std::clamp(share(r.count, r.of), 0.0f, 1.0f));
    ui.text(x + 42 * s, y + 12 * s, state_text(state, r.text), kText);
    y += 27 * s;
  }
  y += ui.wrapped_text(x, y, room, state_text(state, "note"), kDim);
  ui.end_scroll("poses.right", panel, y - top);
}

}  // namespace

void poses_screen(Studio& studio, ui::Ui& ui, ui::Rect area) {
  const float s = ui.scale;
  // A copy, not a reference: the lists and texts drawn below stay the same for the whole frame,
  // even if a bench call made on the way replaces studio.poses_state.
  const val::JsonValue state = studio.poses_state;
  if (!state_true(state, "ok")) {
    const val::JsonValue* none = state.get("none");
    // The state's own "none" text wins, and an empty one shows nothing; the standard hint is only
    // for a state without such a text.
    const std::string text = none != nullptr && none->as_string() ? *none->as_string() : std::string(kNoGame);
    if (!text.empty()) ui.wrapped_text(area.x + 16 * s, area.y + 16 * s, area.width - 32 * s, text, kDim);
    bench_frame(studio, std::nullopt, 64, 64);
    return;
  }
  const BenchColumns columns = bench_columns(area, s);
  draw_bench_columns(ui, area, columns);
  if (const std::optional<std::string> look = grouped_list(ui, area, columns.left, "poses.looks", state_list(state, "looks"),
                                                           "look", state_text(state, "look"), GroupNames::prompts)) {
    studio.bench_do(krbench::poses_look(*look));
  }

  // The middle from the bottom up: the controls (when the frames leave them no room), the
  // frames, the clips; the view above them.
  const float mx = area.x + columns.left, m = columns.middle;
  const Named clips = named(state, "clips", s), frames = named(state, "frames", s);
  // The controls share the frames' strip unless that would leave the frames under 144 units. At
  // scale 1, a middle of 500 leaves 181 and shares; one of 460 leaves 141, so the controls get
  // their own strip and the frames have 450.
  const bool own_strip = m - 319 * s < 144 * s;
  const float frames_room = own_strip ? m - 10 * s : m - 319 * s;
  // Both flows are laid out from (0, 0) because their heights decide where the strips go;
  // strip_buttons moves the rectangles into place later. The clips lose 52 units of width: the
  // play button's 37 and three gaps of 5.
  const ui::FlowLayout clip_flow = ui::flow(0, 0, m - 37 * s - 15 * s, clips.sizes, 2 * s);
  const ui::FlowLayout frame_flow = ui::flow(0, 0, frames_room, frames.sizes, 2 * s);
  float left_over = area.height;
  // Hands out the column's height in the order of the calls, never more than is left, so the
  // earlier strips win when room is short. With 100 units, controls of 25 and frames of 60 leave
  // 15 for clips that want 25, and nothing for the view.
  const auto take = [&](float want) {
    const float got = std::clamp(want, 0.0f, left_over);
    left_over -= got;
    return got;
  };
  const float controls_height = own_strip ? take(25 * s) : 0;
  // An empty list still gets a strip one button high; the 10 is 5 of padding above and below.
  const float frames_height = take(std::max(frame_flow.height, 15 * s) + 10 * s);
  const float clips_height = take(std::max(clip_flow.height, 15 * s) + 10 * s);
  // The strips stack upwards from the area's bottom. Without controls of their own this one has no
  // height, and the frames strip rests on the bottom edge.
  const ui::Rect controls_strip{mx, area.y + area.height - controls_height, m, controls_height};
  const ui::Rect frames_strip{mx, controls_strip.y - frames_height, m, frames_height};
  const ui::Rect clips_strip{mx, frames_strip.y - clips_height, m, clips_height};
  // left_over is the view's height only once all three strips have taken theirs, so this call must
  // stay after them.
  bench_view(studio, ui, {mx, area.y, m, left_over}, StudioScreen::poses, state_text(state, "hud"));

  panel(ui, clips_strip);
  const bool playing = state_true(state, "playing");
  if (ui.button("poses.play", {mx + 5 * s, clips_strip.y + 5 * s, 37 * s, 15 * s}, playing ? "pause" : "play", ui::ButtonStyle::plain, false)) {
    studio.bench_do(krbench::poses_playing(!playing));
  }
  // A strip's named buttons, arranged by its flow from (x, y); choosing one sets that key.
  const auto strip_buttons = [&](const Named& buttons, const ui::FlowLayout& flow, float x, float y, std::string_view prefix,
                                 std::string (*choose)(std::string_view), const std::string& chosen) {
    for (std::size_t i = 0; i < buttons.names.size(); ++i) {
      ui::Rect r = flow.rects[i];
      r.x += x;
      r.y += y;
      if (ui.button(common::format("{}:{}", prefix, buttons.names[i]), r, buttons.names[i], ui::ButtonStyle::choice, buttons.names[i] == chosen)) {
        studio.bench_do(choose(buttons.names[i]));
      }
      // Drawn after its button, so that the button's own background doesn't cover the mark.
      if (buttons.edited[i]) edited_mark(ui, r);
    }
  };
  strip_buttons(clips, clip_flow, mx + 47 * s, clips_strip.y + 5 * s, "clip", krbench::poses_clip, state_text(state, "clip"));

  panel(ui, frames_strip);
  strip_buttons(frames, frame_flow, mx + 5 * s, frames_strip.y + 5 * s, "frame", krbench::poses_pose, state_text(state, "pose"));
  if (own_strip) panel(ui, controls_strip);
  // In a shared strip the controls are set from its right end, in the width that frames_room kept
  // free of frame buttons.
  controls(studio, ui, state, own_strip ? controls_strip : frames_strip);

  joint_panel(studio, ui, state, area, columns.right);
}

}  // namespace studio
