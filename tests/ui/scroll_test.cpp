#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/format.h"
#include "kit.h"
#include "ui/ui.h"

namespace {

using namespace ui::palette;
using Lines = std::vector<std::string>;

TEST(WrapLines, BreaksBetweenWordsAndCutsLongOnes) {
  struct Case {
    const char* text;
    float width;
    Lines lines;
  };
  // At scale 2 a line of width 100 holds floor(102 / 12) = 8 characters.
  const std::vector<Case> cases = {
      {"abcdefghijklmnopqrst", 100, {"abcdefgh", "ijklmnop", "qrst"}},
      {"", 100, {""}},
      {"one\n\ntwo", 100, {"one", "", "two"}},
      {"end\n", 100, {"end", ""}},
      {"the cat sat on", 100, {"the cat", "sat on"}},
      {"  lead", 100, {"lead"}},
      {"a  b ", 100, {"a  b "}},
      {"abcdefg hijklmnopqrstu", 100, {"abcdefg", "hijklmno", "pqrstu"}},
      {"aaaa bbbbbbbbbbbb", 100, {"aaaa", "bbbbbbbb", "bbbb"}},
      {"héllo wörld", 70, {"héllo", "wörld"}},  // characters, not bytes
      {"ab", 0, {"a", "b"}},                    // at least one a line
      {"ab", NAN, {"a", "b"}},
  };
  ui::Ui ui(2);
  for (const Case& c : cases) EXPECT_EQ(ui.wrap_lines(c.text, c.width), c.lines) << c.text;
}

TEST(WrappedText, DrawsLineUnderLine) {
  ui::Ui ui(2);
  ui.begin(400, 200, {});
  EXPECT_EQ(ui.wrapped_text(10, 20, 100, "the cat sat on", kBright), 44);
  EXPECT_EQ(kit::letters(ui, kBright, 20), "the cat");
  EXPECT_EQ(kit::letters(ui, kBright, 42), "sat on");
  EXPECT_EQ(ui.wrapped_text(10, 20, 100, "", kBright), 22);
}

// One frame of a panel area (0, 0, 200, 100) holding a list area (10, 10, 100, 50), with the
// given content heights; answers the two offsets after the frame.
std::pair<float, float> scroll_frame(ui::Ui& ui, ui::UiInput input, float panel_content, float list_content) {
  ui.begin(400, 300, std::move(input));
  const ui::Rect panel{0, 0, 200, 100}, list{10, 10, 100, 50};
  (void)ui.begin_scroll("panel", panel);
  (void)ui.begin_scroll("list", list);
  ui.end_scroll("list", list, list_content);
  ui.end_scroll("panel", panel, panel_content);
  return {ui.scroll.at(ui::id_hash("panel")), ui.scroll.at(ui::id_hash("list"))};
}

ui::UiInput wheel_at(float x, float y, float lines) {
  ui::UiInput input = kit::at(x, y);
  input.wheel = lines;
  return input;
}

TEST(Scroll, TheWheelGoesToTheInnermostHoveredArea) {
  ui::Ui ui(2);
  using P = std::pair<float, float>;
  EXPECT_EQ(scroll_frame(ui, wheel_at(20, 20, 1), 1000, 1000), (P{0, 66}));
  EXPECT_EQ(scroll_frame(ui, wheel_at(150, 20, 2), 1000, 1000), (P{132, 66}));
  EXPECT_EQ(scroll_frame(ui, wheel_at(20, 20, 100), 1000, 1000), (P{132, 950}));  // stops at the end
  EXPECT_EQ(scroll_frame(ui, wheel_at(20, 20, -100), 1000, 1000), (P{132, 0}));   // and at the start
  EXPECT_EQ(scroll_frame(ui, kit::at(0, 0), 150, 1000), (P{50, 0}));  // content that shrank
  EXPECT_EQ(scroll_frame(ui, wheel_at(20, 20, NAN), 150, 1000), (P{50, 0}));
  EXPECT_EQ(scroll_frame(ui, wheel_at(150, 20, INFINITY), 150, 1000), (P{50, 0}));
  EXPECT_EQ(scroll_frame(ui, wheel_at(300, 20, 1), 150, 1000), (P{50, 0}));  // over neither
  // A list whose content fits leaves the wheel to the panel that holds it.
  EXPECT_EQ(scroll_frame(ui, wheel_at(20, 20, 1), 1000, 50), (P{116, 0}));
  EXPECT_EQ(scroll_frame(ui, wheel_at(20, 20, 1), 1000, 0), (P{182, 0}));
}

TEST(Scroll, AnOpenListTakesTheWheelFromTheAreaBeneath) {
  // A list of 3 fits and doesn't scroll, but the page under it stays still all the same.
  for (const auto& [count, list_offset] : {std::pair{40, 66.0f}, std::pair{3, 0.0f}}) {
    ui::Ui ui(2);
    const std::vector<std::string> items(static_cast<std::size_t>(count), "item");
    const auto frame = [&](ui::UiInput input) {
      ui.begin(400, 300, std::move(input));
      const ui::Rect area{0, 0, 400, 300};
      (void)ui.begin_scroll("page", area);
      (void)ui.select("pick", {10, 10, 100, 30}, items, 0);
      ui.end_scroll("page", area, 1000);
    };
    frame(kit::click(20, 20));
    frame(wheel_at(20, 50, 1));
    EXPECT_EQ(ui.scroll.at(ui::id_hash("pick\u00b7list")), list_offset) << count;
    EXPECT_EQ(ui.scroll.at(ui::id_hash("page")), 0) << count;
  }
}

// The scroll bar's boxes for an area 100 high with this content and offset, at scale 2.
std::vector<kit::Quad> bar(float content, float offset) {
  ui::Ui ui(2);
  ui.begin(400, 300, {});
  ui.scroll[ui::id_hash("a")] = offset;
  const ui::Rect area{10, 20, 50, 100};
  (void)ui.begin_scroll("a", area);
  ui.end_scroll("a", area, content);
  return kit::quads(ui.draw_list);
}

TEST(Scroll, TheThumbShowsWhereTheViewIs) {
  EXPECT_TRUE(bar(100, 0).empty());  // content exactly as tall as the area
  const std::vector<kit::Quad> quarter = bar(400, 300);
  ASSERT_EQ(quarter.size(), 2u);
  EXPECT_EQ(std::vector<float>({quarter[0].x0, quarter[0].y0, quarter[0].x1, quarter[0].y1}),
            std::vector<float>({58, 20, 60, 120}));
  EXPECT_EQ(quarter[0].colour, kLine);
  EXPECT_EQ(quarter[1].y1 - quarter[1].y0, 25);  // 100 × 100 / 400
  EXPECT_EQ(quarter[1].y0, 95);                   // at the end
  EXPECT_EQ(quarter[1].colour, kDim);
  const std::vector<kit::Quad> tall = bar(10000, 0);
  EXPECT_EQ(tall[1].y1 - tall[1].y0, 8);  // never below 4s
  EXPECT_EQ(tall[1].y0, 20);
}

TEST(LogPanel, WrapsScrollsAndClips) {
  ui::Ui ui(2);
  std::string text;
  for (int i = 0; i < 30; ++i) text += common::format("line {}\n", i);
  const auto frame = [&](ui::UiInput input) {
    ui.begin(400, 300, std::move(input));
    ui.log_panel("log", {0, 0, 200, 100}, text);
  };
  frame(wheel_at(50, 50, 1));
  frame(kit::at(50, 50));
  EXPECT_EQ(ui.scroll.at(ui::id_hash("log")), 66);
  // Line 3 is the first one wholly inside: 6 + 22 × 3 − 66 = 6.
  EXPECT_EQ(kit::letters(ui, kAccent, 6), "line 3");
  EXPECT_EQ(kit::boxes(ui, kPanel).size(), 1u);
  EXPECT_EQ(kit::boxes(ui, kDim).size(), 1u);  // the thumb
  const ui::UiBatch& lines = ui.draw_list.layers[0].batches[1];
  EXPECT_EQ(lines.clip, (ui::Corners{6, 6, 194, 94}));
}

}  // namespace
