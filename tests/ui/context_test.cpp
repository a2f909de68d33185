/*
 * Drives a ui::Ui through frames of made-up input and reads its state back. A frame opens with
 * begin, which takes the size and the input; widgets are called next, and end_frame closes it. A
 * click spans frames, so the click tests send a list of inputs through one Ui and compare what the
 * buttons answered in each frame. Clips and recorded rects belong to the current frame, and the
 * next begin starts them afresh, while focus, scrolling and text fields carry over.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kit.h"
#include "ui/ui.h"

namespace {

using ui::Rect;

TEST(IdHash, IsFnv1a64) {
  EXPECT_EQ(ui::id_hash("a"), 0xaf63dc4c8601ec8cull);
  // With no byte to mix in, the hash is FNV-1a's 64-bit starting value, unchanged.
  EXPECT_EQ(ui::id_hash(""), 0xcbf29ce484222325ull);
  EXPECT_NE(ui::id_hash("tab.kit"), ui::id_hash("tab.kiu"));
}

TEST(UiScale, StaysWithinOneToFive) {
  struct Case {
    float written;
    float held;
  };
  // Each value goes in twice, through the constructor and through an assignment, as both must hold
  // it to the range. NaN compares false with either bound, so a plain clamp would let it through;
  // it becomes 2.
  for (const Case c : {Case{0, 1}, Case{-3, 1}, Case{NAN, 2}, Case{1e9f, 5}, Case{INFINITY, 5}, Case{3, 3}, Case{2.5f, 2.5f}}) {
    ui::Ui ui(c.written);
    EXPECT_EQ(float(ui.scale), c.held) << c.written;
    ui.scale = c.written;
    EXPECT_EQ(float(ui.scale), c.held) << c.written;
  }
  ui::Ui ui(5);
  ui.scale += 1;  // Ctrl with + stops at 5
  EXPECT_EQ(float(ui.scale), 5);
  // 5 - 10 gives -5, which is held at 1.
  ui.scale -= 10;
  EXPECT_EQ(float(ui.scale), 1);
}

TEST(Hover, LeftAndTopEdgesInRightAndBottomOut) {
  ui::Ui ui(2);
  const Rect widget{10, 10, 20, 10};
  struct Case {
    float x, y;
    bool in;
  };
  // The widget covers x from 10 up to but not including 30, and y from 10 up to 20, so widgets
  // side by side don't both claim a shared edge. A pointer at NaN or infinity is over nothing.
  for (const Case c : {Case{10, 10, true}, Case{29.9f, 19.9f, true}, Case{30, 15, false}, Case{15, 20, false},
                       Case{9.99f, 15, false}, Case{NAN, 15, false}, Case{15, INFINITY, false}}) {
    ui.begin(100, 100, kit::at(c.x, c.y));
    EXPECT_EQ(ui.hovered(widget), c.in) << c.x << "," << c.y;
  }
}

TEST(Clips, IntersectAndNeverEmptyTheStack) {
  ui::Ui ui(2);
  ui.begin(100, 80, kit::at(15, 15));
  EXPECT_EQ(ui.clip(), (Rect{0, 0, 100, 80}));
  // Cut at the window's right edge: 10 + 200 passes 100, so a width of 90 is left.
  ui.push_clip({10, 10, 200, 20});
  EXPECT_EQ(ui.clip(), (Rect{10, 10, 90, 20}));
  ui.push_clip({50, 40, 10, 10});  // below the clip: no height left
  EXPECT_EQ(ui.clip(), (Rect{50, 40, 10, 0}));
  ui.pop_clip();
  ui.push_clip({200, 200, 10, 10});  // wholly outside
  EXPECT_EQ(ui.clip(), (Rect{200, 200, 0, 0}));
  // The pointer at 15,15 is inside this rect, but the clip is empty, so nothing can be hovered.
  EXPECT_FALSE(ui.hovered({0, 0, 100, 100}));
  ui.note_rect("hidden", {0, 0, 100, 100});
  EXPECT_FALSE(ui.rects.contains("hidden"));
  // Three entries are on the stack here, the window's and two pushed, so the third and fourth pops
  // find just the window's.
  ui.pop_clip();
  ui.pop_clip();
  ui.pop_clip();
  ui.pop_clip();  // the last entry stays
  ASSERT_EQ(ui.clips.size(), 1u);
  ui.clips.back() = {NAN, 0, 100, 80};
  ui.push_clip({5, 5, 10, 10});  // a NaN clip gives way to the rect
  EXPECT_EQ(ui.clip(), (Rect{5, 5, 10, 10}));
}

TEST(Rects, RecordedWhenOverlappingTheClipNotWhenTouching) {
  ui::Ui ui(2);
  ui.begin(100, 100, {});
  ui.push_clip({0, 0, 50, 50});
  ui.note_rect("inside", {40, 40, 20, 20});
  // It starts at x 50, where the clip ends, so the two share an edge and no area.
  ui.note_rect("touching", {50, 0, 10, 10});
  ui.note_rect("inside", {1, 2, 3, 4});  // the later rect replaces the earlier
  EXPECT_EQ(ui.rects.size(), 1u);
  EXPECT_EQ(ui.rects.at("inside"), (Rect{1, 2, 3, 4}));
  ui.begin(100, 100, {});
  EXPECT_TRUE(ui.rects.empty());
}

// Two buttons, A at 0..40 and B at 50..90, drawn in that order every frame; each frame answers
// which were clicked.
std::vector<std::string> clicks(const std::vector<ui::UiInput>& frames) {
  // One Ui serves all the frames, since a release is judged by the press remembered from an
  // earlier one.
  ui::Ui ui(2);
  std::vector<std::string> answers;
  for (const ui::UiInput& frame : frames) {
    ui.begin(200, 100, frame);
    std::string clicked;
    if (ui.button("a", {0, 0, 40, 20}, "A", ui::ButtonStyle::plain, false)) clicked += "A";
    if (ui.button("b", {50, 0, 40, 20}, "B", ui::ButtonStyle::plain, false)) clicked += "B";
    (void)ui.end_frame();
    answers.push_back(clicked);
  }
  return answers;
}

TEST(PressAndRelease, ClicksOnlyWhatWasPressedAndReleasedOver) {
  using kit::click, kit::hold, kit::press, kit::release;
  struct Case {
    const char* what;
    std::vector<ui::UiInput> frames;
    std::vector<std::string> answers;
  };
  // What counts is where the press and the release land, not the way between them. In the last
  // case the middle frame has the button up, which drops the press, so the release on A finds
  // nothing to finish.
  const std::vector<Case> cases = {
      {"press and release on A", {press(5, 5), hold(6, 6), release(6, 6)}, {"", "", "A"}},
      {"both in one frame", {click(5, 5)}, {"A"}},
      {"press on A, release on B", {press(5, 5), hold(60, 5), release(60, 5)}, {"", "", ""}},
      {"press outside, release on A", {press(5, 50), hold(5, 5), release(5, 5)}, {"", "", ""}},
      {"press on A, off and back", {press(5, 5), hold(5, 50), release(5, 5)}, {"", "", "A"}},
      {"release off A", {press(5, 5), release(5, 50)}, {"", ""}},
      {"release after A let go", {press(5, 5), kit::at(5, 5), release(5, 5)}, {"", "", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(clicks(c.frames), c.answers) << c.what;
}

TEST(PressAndRelease, OfOverlappingWidgetsTheLaterDrawnWins) {
  ui::Ui ui(2);
  std::string clicked;
  for (const ui::UiInput& input : {kit::press(5, 5), kit::release(5, 5)}) {
    ui.begin(100, 100, input);
    if (ui.button("under", {0, 0, 40, 20}, "", ui::ButtonStyle::plain, false)) clicked += "under";
    if (ui.button("over", {0, 0, 20, 20}, "", ui::ButtonStyle::plain, false)) clicked += "over";
    (void)ui.end_frame();
  }
  // The text gathers over both frames, so a click on "under" in either would show here.
  EXPECT_EQ(clicked, "over");
}

TEST(FrameCycle, ActiveAndDragLastWhileTheButtonIsHeld) {
  ui::Ui ui(2);
  ui.begin(100, 100, kit::press(5, 5));
  (void)ui.drag("view", {0, 0, 50, 50});
  ASSERT_TRUE(ui.active && ui.dragging);
  (void)ui.end_frame();
  ui.begin(100, 100, kit::hold(80, 80));  // held, even off the widget
  EXPECT_TRUE(ui.active && ui.dragging);
  ui.begin(100, 100, kit::release(80, 80));
  EXPECT_TRUE(ui.active && ui.dragging);  // kept through the frame of the release…
  (void)ui.end_frame();
  EXPECT_FALSE(ui.active || ui.dragging);  // …and let go after it
  // An active widget with no button held, set by hand here, is dropped by begin itself, with no
  // release frame needed.
  ui.active = 7;
  ui.begin(100, 100, kit::at(0, 0));
  EXPECT_FALSE(ui.active);
}

TEST(FrameCycle, TheClipboardIsHandedOverOnce) {
  ui::Ui ui(2);
  ui.begin(100, 100, {});
  ui.clipboard = "copied";
  EXPECT_EQ(ui.end_frame(), "copied");
  // The first end_frame took the text away, so one copy isn't handed out again by later frames.
  EXPECT_EQ(ui.end_frame(), std::nullopt);
}

TEST(FrameCycle, BeginKeepsWhatPersists) {
  ui::Ui ui(3);
  ui.begin(100, 100, {});
  ui.focus = 1;
  ui.scroll[2] = 10;
  ui.fields[1].cursor = 3;
  // From here the frame's own state is made dirty, with a clip left pushed, so that the checks
  // after the next begin show a reset and not values that were never changed.
  ui.fill({0, 0, 10, 10}, ui::palette::kAccent);
  ui.layer = 1;
  ui.push_clip({0, 0, 5, 5});
  ui.begin(640, 480, kit::at(1, 2));
  EXPECT_EQ(ui.focus, 1u);
  EXPECT_EQ(ui.scroll.at(2), 10);
  EXPECT_EQ(ui.fields.at(1).cursor, 3u);
  EXPECT_EQ(float(ui.scale), 3);
  EXPECT_EQ(ui.layer, 0);
  EXPECT_EQ(ui.clips, (std::vector<Rect>{{0, 0, 640, 480}}));
  EXPECT_TRUE(ui.draw_list.layers[0].vertices.empty());
  EXPECT_EQ(ui.input.mouse, (ui::Point{1, 2}));
}

TEST(FrameCycleDeath, AWidgetBeforeTheFirstFrameStops) {
  // The line number in the pattern is left open, so edits to context.cpp don't break the test.
  EXPECT_DEATH(
      {
        ui::Ui ui(2);
        (void)ui.button("early", {0, 0, 10, 10}, "", ui::ButtonStyle::plain, false);
      },
      "context.cpp:[0-9]+: a widget was called before the first frame began");
}

}  // namespace
