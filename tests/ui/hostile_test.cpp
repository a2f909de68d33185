// Every widget fed what a careless caller or a broken window might hand it: scales out of range,
// NaN and infinite positions, sizes and wheels, and texts of 100,000 characters. Nothing may
// crash or reach undefined behaviour (run once under ASan and UBSan), and the scale stays sane.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "kit.h"
#include "ui/ui.h"

namespace {

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// One frame of every widget at the given place and size.
void every_widget(ui::Ui& ui, float x, float y, float w, float h, std::string& text,
                  const std::vector<std::string>& items) {
  const ui::Rect r{x, y, w, h};
  (void)ui.button("b", r, text, ui::ButtonStyle::flat, false);
  (void)ui.option_card("c", r, text, text, true, false);
  (void)ui.label_size(text, text, w);
  (void)ui.select("s", r, items, 3);
  (void)ui.slider("v", r, x, y, w, ui::palette::kAccent);
  (void)ui.drag("d", r);
  ui.progress(r, x);
  (void)ui.prompt_line(x, y, text);
  (void)ui.text_field("t", r, text, text);
  (void)ui.begin_scroll("a", r);
  (void)ui.wrapped_text(x, y, w, text, ui::palette::kBright);
  ui.end_scroll("a", r, h);
  ui.log_panel("l", r, text);
  ui.line({x, y}, {w, h}, w, ui::palette::kDim);
  ui.push_clip(r);
  ui.text(x, y, text, ui::palette::kBright, w, h);
  ui.pop_clip();
  const std::vector<ui::Size> sizes = {{w, h}, {x, y}};
  (void)ui::flow(x, y, w, sizes, h);
}

std::string long_text(std::size_t characters) {
  std::string text;
  for (std::size_t i = 0; i < characters; ++i)
    text += i % 7 == 0 ? ' ' : i % 13 == 0 ? '\n' : static_cast<char>('a' + i % 26);
  return text;
}

// One frame of every widget with the text, the values as positions and sizes, keys for the
// focused field.
void hostile_frame(ui::Ui& ui, ui::UiInput input, float v, const std::string& text) {
  const std::string bad_bytes(300, '\xff');
  const std::vector<std::string> items = {text, "", bad_bytes};
  input.wheel = v;
  input.text = text.substr(0, 200) + bad_bytes.substr(0, 3);
  input.keys = {ui::UiKey::SelectAll, ui::UiKey::Copy, ui::UiKey::Left, ui::UiKey::paste(bad_bytes),
                ui::UiKey::Home, ui::UiKey::Backspace};
  input.shift = true;
  ui.begin(v, 1080, input);
  std::string edited = text;
  every_widget(ui, v, 10, 400, 300, edited, items);
  every_widget(ui, 10, 10, v, v, edited, items);
  every_widget(ui, v, v, v, v, edited, items);
  ui.focus = ui::id_hash("t");  // keep the field focused for the next frame's keys
  (void)ui.end_frame();
}

TEST(Hostile, NothingBreaksAWidget) {
  const std::string some_text = long_text(300);
  const std::string huge_text = long_text(100'000);
  const std::vector<float> values = {0, -1, kNan, kInf, -kInf, 1e9f, -1e9f, 3.5f};
  for (float scale : {0.0f, kNan, 1e9f, -kInf}) {
    ui::Ui ui(scale);
    EXPECT_GE(float(ui.scale), 1);
    EXPECT_LE(float(ui.scale), 5);
    for (float v : values)
      for (const ui::UiInput& input : {kit::click(v, v), kit::hold(5, v)}) hostile_frame(ui, input, v, some_text);
  }
  // A window of a billion pixels would show every glyph of a huge text: that is slow, not wrong.
  ui::Ui ui(0);
  for (float v : {3.5f, kNan}) hostile_frame(ui, kit::click(5, 5), v, huge_text);
}

TEST(Hostile, AHugeTextStaysQuick) {
  // Glyphs outside the clip are not pushed: a long text in a small area pushes only what shows.
  ui::Ui ui(2);
  ui.begin(400, 300, {});
  ui.push_clip({0, 0, 100, 20});
  ui.text(0, 0, std::string(100'000, 'x'), ui::palette::kBright);
  EXPECT_LE(ui.draw_list.layers[0].vertices.size(), 6u * 9);
}

}  // namespace
