#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "common/format.h"
#include "kit.h"
#include "ui/ui.h"

namespace {

using namespace ui::palette;
using ui::Rect;

struct Look {
  std::optional<std::uint32_t> fill;
  std::optional<std::uint32_t> outline;
  std::uint32_t label;
  friend bool operator==(const Look&, const Look&) = default;
};

// How a button at (0, 0, 60, 30) with the label "Go" draws: its first box, when it fills the
// rect, its outline's colour, and the colour of its letters.
Look button_look(unsigned style, bool selected, bool hot) {
  ui::Ui ui(2);
  ui.begin(200, 100, kit::at(hot ? 5.0f : 150.0f, 5));
  (void)ui.button("b", {0, 0, 60, 30}, "Go", static_cast<ui::ButtonStyle>(style), selected);
  Look look{};
  for (const kit::Quad& q : kit::quads(ui.draw_list)) {
    if (q.solid() && q.x1 - q.x0 == 60 && q.y1 - q.y0 == 30)
      look.fill = q.colour;
    else if (q.solid())
      look.outline = q.colour;
    else
      look.label = q.colour;
  }
  return look;
}

TEST(Button, StylesAndSelection) {
  struct Case {
    unsigned style;
    bool selected, hot;
    Look look;
  };
  const std::vector<Case> cases = {
      {0, false, false, {{}, kLine, kBright}},     {0, false, true, {{}, kDim, kBright}},
      {0, true, false, {{}, kWarning, kWarning}},  {1, false, false, {{}, kLine, kDim}},
      {1, false, true, {{}, kDim, kBright}},       {1, true, false, {kAccent, kAccent, kBase}},
      {4, true, true, {kAccent, kAccent, kBase}},  {2, false, false, {{}, {}, kDim}},
      {2, false, true, {kFlatHover, {}, kBright}}, {2, true, false, {kAccent, kAccent, kBase}},
      {3, false, true, {{}, kWarning, kWarning}},  {3, true, false, {{}, kWarning, kWarning}},
      {5, false, true, {{}, kDim, kBright}},       {7, true, false, {{}, kWarning, kWarning}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(button_look(c.style, c.selected, c.hot), c.look) << c.style << c.selected << c.hot;
}

TEST(Button, LabelsAreCentredButFlatOnesStartAtThreeUnits) {
  const auto first_letter = [](const Rect& rect, std::string_view label, unsigned style) {
    ui::Ui ui(2);
    ui.begin(300, 200, {});
    (void)ui.button("b", rect, label, static_cast<ui::ButtonStyle>(style), false);
    for (const kit::Quad& q : kit::quads(ui.draw_list))
      if (!q.solid()) return std::pair{q.x0, q.y0};
    return std::pair{NAN, NAN};
  };
  using P = std::pair<float, float>;
  EXPECT_EQ(first_letter({0, 0, 100, 30}, "Go", 0), (P{39, 6}));  // (100 − 22) / 2; (30 − 18) / 2
  EXPECT_EQ(first_letter({0, 40, 100, 30}, "Go", 2), (P{6, 46}));
  EXPECT_EQ(first_letter({0, 80, 30, 20}, "Too long", 0), (P{6, 81}));  // never closer than 3s
  // A long label is cut at the button's edges.
  ui::Ui ui(2);
  ui.begin(300, 200, {});
  (void)ui.button("long", {0, 80, 30, 20}, "Too long", ui::ButtonStyle::plain, false);
  EXPECT_EQ(ui.draw_list.layers[0].batches.back().clip, (ui::Corners{0, 80, 30, 100}));
}

TEST(OptionCard, SelectedDisabledAndTheMouse) {
  ui::Ui ui(2);
  ui.begin(300, 200, kit::click(5, 5));
  EXPECT_TRUE(ui.option_card("on", {0, 0, 100, 52}, "Title", "note", false, false));
  EXPECT_EQ(kit::letters(ui, kBright, 4), "Title");
  EXPECT_EQ(kit::letters(ui, kMuted, 26), "note");
  (void)ui.end_frame();
  ui.begin(300, 200, kit::click(5, 5));
  EXPECT_FALSE(ui.option_card("off", {0, 0, 100, 52}, "Title", "note", true, true));
  EXPECT_FALSE(ui.active);
  EXPECT_TRUE(ui.rects.contains("off"));
  EXPECT_EQ(kit::boxes(ui, kAccent).size(), 1u);
  EXPECT_EQ(kit::letters(ui, with_alpha(kBase, kDisabledAlpha), 4), "Title");
  EXPECT_EQ(kit::letters(ui, with_alpha(kSelectedNote, kDisabledAlpha), 26), "note");
  const ui::Size one_line = ui.label_size("Title", "", 10);
  EXPECT_EQ(one_line, (ui::Size{70, 30}));  // 6s and the title's 6s × 5 − s
  EXPECT_EQ(ui.label_size("T", "a longer note", 10).height, 52);
  EXPECT_EQ(ui.label_size("T", "", 500).width, 500);
}

// A frame of a screen with a drop-down of `count` items in a box at (10, y, 100, 30) and a
// button "under" drawn after it beneath the box; answers the pick and whether "under" clicked.
struct SelectFrame {
  std::optional<std::size_t> picked;
  bool under_clicked = false;
};
SelectFrame select_frame(ui::Ui& ui, const ui::UiInput& input, std::size_t count = 3, float y = 10,
                         bool draw_select = true) {
  ui.begin(400, 300, input);
  std::vector<std::string> items;
  for (std::size_t i = 0; i < count; ++i) items.push_back(common::format("item {}", i));
  SelectFrame frame;
  if (draw_select) frame.picked = ui.select("header.game", {10, y, 100, 30}, items, 1);
  frame.under_clicked = ui.button("play.back", {10, y + 40, 100, 30}, "Back", ui::ButtonStyle::plain, false);
  (void)ui.end_frame();
  return frame;
}

TEST(Select, OpensBlocksPicksAndCloses) {
  ui::Ui ui(2);
  const Rect under{10, 50, 100, 30};
  // The opening click: the list lies below the box from this frame on, so a button drawn after
  // it in this very frame is already blocked there; the list itself shows from the next frame.
  ui.begin(400, 300, kit::click(20, 20));
  const std::vector<std::string> items = {"item 0", "item 1", "item 2"};
  EXPECT_EQ(ui.select("header.game", {10, 10, 100, 30}, items, 1), std::nullopt);
  ASSERT_TRUE(ui.popup);
  EXPECT_EQ(ui.popup->rect, (Rect{10, 40, 116, 88}));  // 8s + 100 wide; 44s tall at least
  EXPECT_TRUE(ui.draw_list.layers[1].vertices.empty());
  ui.input.mouse = {20, 60};
  EXPECT_FALSE(ui.hovered(under));
  (void)ui.end_frame();

  // Items are 13s high from y 42: item 0 takes the click, the button beneath gets nothing.
  SelectFrame f = select_frame(ui, kit::click(20, 60));
  EXPECT_EQ(f.picked, 0u);
  EXPECT_FALSE(f.under_clicked);
  EXPECT_FALSE(ui.popup);
  EXPECT_FALSE(ui.draw_list.layers[1].vertices.empty());
  EXPECT_TRUE(ui.rects.contains("header.game=2"));

  select_frame(ui, kit::click(20, 20));
  f = select_frame(ui, kit::press(20, 100));
  EXPECT_EQ(f.picked, std::nullopt);
  f = select_frame(ui, kit::release(20, 100));
  EXPECT_EQ(f.picked, 2u);

  // Pressing the box while open leaves it open; a release outside list and box closes it.
  select_frame(ui, kit::click(20, 20));
  select_frame(ui, kit::click(20, 20));
  EXPECT_TRUE(ui.popup);
  f = select_frame(ui, kit::click(300, 250));
  EXPECT_EQ(f.picked, std::nullopt);
  EXPECT_FALSE(ui.popup);
  f = select_frame(ui, kit::click(20, 60));  // and the button answers again
  EXPECT_TRUE(f.under_clicked);
}

TEST(Select, ALongListNearTheBottomScrollsWithTheWheel) {
  ui::Ui ui(2);
  select_frame(ui, kit::click(20, 260), 40, 250);
  ASSERT_TRUE(ui.popup);
  EXPECT_EQ(ui.popup->rect.height, 88);  // the room below is 20 − 8, less than 44s
  EXPECT_EQ(ui.popup->rect.y, 280);     // always below, past the window's bottom
  ui::UiInput wheel = kit::at(20, 290);
  wheel.wheel = 1;
  select_frame(ui, wheel, 40, 250);
  EXPECT_EQ(ui.scroll.at(ui::id_hash("header.game\u00b7list")), 66);
  EXPECT_EQ(ui.input.wheel, 0);  // taken by the list
}

TEST(Select, AListWhoseDropDownIsGoneCloses) {
  ui::Ui ui(2);
  select_frame(ui, kit::click(20, 20));
  select_frame(ui, kit::at(20, 60));
  ASSERT_TRUE(ui.popup);
  // A screen change stops drawing the drop-down: the list closes at the next frame's start, and
  // the button where it lay works.
  select_frame(ui, kit::at(20, 60), 3, 10, false);
  SelectFrame f = select_frame(ui, kit::click(20, 60), 3, 10, false);
  EXPECT_FALSE(ui.popup);
  EXPECT_TRUE(f.under_clicked);
}

TEST(Select, ACurrentOutsideTheItemsShowsNothing) {
  ui::Ui ui(2);
  ui.begin(400, 300, {});
  const std::vector<std::string> items = {"one"};
  (void)ui.select("s", {0, 0, 100, 30}, items, 5);
  EXPECT_EQ(kit::letters(ui, kBright, 6), "");
  EXPECT_EQ(kit::letters(ui, kDim, 6), "\u2193");
}

// Frames of a slider at (0, 0, 100, 20), low 0, high 10, value fed back from its answers.
std::vector<std::optional<double>> slide(const std::vector<ui::UiInput>& frames, double value = 5,
                                         double low = 0, double high = 10) {
  ui::Ui ui(2);
  std::vector<std::optional<double>> answers;
  for (const ui::UiInput& input : frames) {
    ui.begin(300, 100, input);
    const std::optional<double> answer = ui.slider("s", {0, 0, 100, 20}, value, low, high, kAccent);
    if (answer) value = *answer;
    (void)ui.end_frame();
    answers.push_back(answer);
  }
  return answers;
}

TEST(Slider, AnswersWhileHeldAndMoved) {
  using kit::hold, kit::press, kit::release;
  using A = std::vector<std::optional<double>>;
  EXPECT_EQ(slide({press(20, 10), hold(20, 10), hold(30, 10), release(30, 10)}), (A{2, {}, 3, {}}));
  // Held past its right end: high once, then nothing while the mouse stays out there.
  EXPECT_EQ(slide({press(50, 10), hold(150, 10), hold(180, 10), hold(-50, 10)}), (A{{}, 10, {}, 0}));
  EXPECT_EQ(slide({press(50, 10), hold(NAN, 10)}), (A{{}, {}}));
  // A range of nothing or a value that isn't a number: the knob at the start, a drag answers low once.
  EXPECT_EQ(slide({press(50, 10), hold(80, 10)}, 7, 3, 3), (A{3, {}}));
  EXPECT_EQ(slide({press(50, 10), hold(80, 10)}, NAN, 0, 10), (A{5, 8}));
  EXPECT_EQ(slide({press(50, 10)}, 5, 0, INFINITY), (A{0}));
  EXPECT_EQ(slide({press(50, 10)}, 5, NAN, 1), (A{{}}));
}

TEST(Slider, TrackFillAndKnob) {
  ui::Ui ui(2);
  ui.begin(300, 100, kit::at(200, 50));
  (void)ui.slider("s", {0, 0, 100, 20}, 2.5, 0, 10, kAccent);
  (void)ui.slider("zero", {0, 30, 100, 20}, 2.5, 4, 4, kAccent);
  const std::vector<kit::Quad> q = kit::quads(ui.draw_list);
  ASSERT_EQ(q.size(), 6u);
  EXPECT_EQ(std::vector<float>({q[0].x0, q[0].y0, q[0].x1, q[0].y1, q[1].x1}), std::vector<float>({0, 8, 100, 12, 25}));
  EXPECT_EQ(q[1].colour, with_alpha(kAccent, kSliderFillAlpha));
  EXPECT_EQ(std::vector<float>({q[2].x0, q[2].y0, q[2].x1, q[2].y1}), std::vector<float>({19, 4, 31, 16}));
  EXPECT_EQ(q[2].colour, kAccent);
  EXPECT_EQ(q[5].x0, -6);  // fraction 0
}

TEST(Drag, ReportsMovementFromItsLastReport) {
  ui::Ui ui(2);
  std::vector<std::optional<ui::DragMove>> reports;
  for (const ui::UiInput& input : {kit::at(10, 10), kit::press(10, 10), kit::hold(25, 12), kit::hold(5, 90),
                                   kit::release(8, 90), kit::at(8, 90)}) {
    ui.begin(200, 200, input);
    reports.push_back(ui.drag("view", {0, 0, 50, 50}));
    (void)ui.end_frame();
  }
  using M = ui::DragMove;
  EXPECT_EQ(reports, (std::vector<std::optional<M>>{{}, M{0, 10}, M{15, 12}, M{-20, 90}, M{3, 90}, {}}));
}

TEST(Progress, FillsTheFractionClamped) {
  for (const auto& [fraction, right] : std::vector<std::pair<float, float>>{{0.25f, 25}, {2, 100}, {-1, 0}}) {
    ui::Ui ui(2);
    ui.begin(200, 200, {});
    ui.progress({0, 0, 100, 10}, fraction);
    const std::vector<kit::Quad> accent = kit::boxes(ui, kAccent);
    ASSERT_EQ(accent.size(), 1u);
    EXPECT_EQ(accent[0].x1, right);
    EXPECT_EQ(kit::boxes(ui, kTrough).size(), 1u);
  }
}

TEST(PromptLine, SignAndCapitalsSpacedOut) {
  ui::Ui ui(2);
  ui.begin(400, 100, {});
  EXPECT_EQ(ui.prompt_line(10, 20, "go straße"), 26);
  EXPECT_EQ(kit::letters(ui, kWarning, 20), ">");
  const std::vector<kit::Quad> letters = kit::quads(ui.draw_list);
  ASSERT_GE(letters.size(), 3u);
  EXPECT_EQ(letters[1].x0, 34);
  EXPECT_EQ(letters[2].x0, 48);  // an advance of 7s
  std::string read;
  for (std::size_t i = 1; i < letters.size(); ++i) {
    const auto column = std::lround(letters[i].u0 * 16), row = std::lround(letters[i].v0 * 12.8);
    read += static_cast<char>(ui.font.code_points[static_cast<std::size_t>(row * 16 + column)]);
  }
  EXPECT_EQ(read, "GOSTRASSE");
}

TEST(Flow, RowsOfSizes) {
  const std::vector<ui::Size> sizes = {{50, 10}, {30, 20}, {40, 10}, {200, 5}, {10, 10}};
  const ui::FlowLayout layout = ui::flow(5, 7, 100, sizes, 4);
  EXPECT_EQ(layout.rects, (std::vector<Rect>{{5, 7, 50, 10}, {59, 7, 30, 20}, {5, 31, 40, 10}, {5, 45, 200, 5},
                                             {5, 54, 10, 10}}));
  EXPECT_EQ(layout.height, 57);
  const std::vector<ui::Size> wide_first = {{300, 10}, {10, 10}};
  EXPECT_EQ(ui::flow(0, 0, 100, wide_first, 2).rects, (std::vector<Rect>{{0, 0, 300, 10}, {0, 12, 10, 10}}));
  EXPECT_EQ(ui::flow(0, 0, 100, {}, 2).height, 0);
}

}  // namespace
