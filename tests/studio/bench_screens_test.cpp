// The kit and poses screens built in-process over a real bench: their layout rules and what
// their buttons and sliders send.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "driver.h"
#include "games_folder.h"
#include "studio/bench.h"
#include "support/files.h"
#include "val/write.h"

namespace {

using studio_test::kBodiesGame;

namespace fs = std::filesystem;
using studio::StudioScreen;
using studio_test::add_game;
using studio_test::Driver;
using studio_test::rect_of;
using studio_test::make_studio;

// Text comes back in its quotes and numbers bare, so the "none" of a missing key can't be taken
// for a state whose value is the text "none", which would carry quotes.
std::string state_script(const val::JsonValue& state, std::string_view key) {
  const val::JsonValue* entry = state.get(key);
  return entry != nullptr ? val::to_script(*entry) : "none";
}

// The bodies game in a games folder of its own, opened in a studio without a GPU.
class BenchScreens : public testing::Test {
 protected:
  // The game is written into the folder before the folder is opened. The assertion stops a test
  // here when opening fails, as every test below reads the game's state.
  void SetUp() override {
    add_game(temp_, "games", "bodies", read_file_text(kBodiesGame));
    ASSERT_TRUE(studio_.open_games_folder(temp_.path() / "games"));
  }
  // Presses on the widget's centre, moves the mouse by dx, and lets go, one frame each.
  static void drag(Driver& driver, std::string_view id, float dx) {
    // The place is read once, before the press, so the three frames share one starting point even
    // if the widget moves under the mouse. A frame must have been drawn before this, or there is
    // no place to read.
    const ui::Rect r = rect_of(driver, id);
    ui::Point at{r.x + r.width / 2, r.y + r.height / 2};
    ui::UiInput press = Driver::at(at);
    // The press edge is set for the first frame alone, while the held flag stays on through the
    // move and is off at the release.
    press.left_pressed = press.left_down = true;
    driver.frame(press);
    at.x += dx;
    ui::UiInput move = Driver::at(at);
    move.left_down = true;
    driver.frame(move);
    ui::UiInput release = Driver::at(at);
    release.left_released = true;
    driver.frame(release);
  }

  // Declared before the studio, whose initialiser uses its path; it is also destroyed after the
  // studio.
  TempFolder temp_;
  studio::Studio studio_ = make_studio(temp_.path() / "app");
};

// The last two cases sit on either side of the toolbar's 447: at 794 the middle is 794 - 108 - 240
// = 446, one short, and at 795 it is exactly 447, which still fits.
TEST_F(BenchScreens, TheKitsColumnsNarrowBelowSixHundredAndItsToolbarTakesTwoRowsWhenCramped) {
  studio_.screen = StudioScreen::kit;
  const float s = 1;
  const struct {
    float width;
    float left, right;
    bool one_row;
  } cases[] = {
      {600, 108, 240, false},  // not narrow
      {599, 84, 192, false},   // narrow: 14 and 32 characters
      // The toolbar needs 32 + 3 × 55 (details) + 43 + 43 + 85 + 79 ("pi 5 picture") = 447.
      {794, 108, 240, false},
      {795, 108, 240, true},
  };
  for (const auto& c : cases) {
    Driver driver(studio_, s, c.width, 600);
    driver.frame();
    driver.frame();
    const ui::Rect view = rect_of(driver, "kit.view");
    EXPECT_EQ(view.x, c.left) << c.width;
    EXPECT_EQ(view.width, c.width - c.left - c.right) << c.width;
    const ui::Rect detail = rect_of(driver, "detail:1"), prev = rect_of(driver, "kit.prev");
    // Two buttons share a row exactly when their tops are equal.
    EXPECT_EQ(prev.y == detail.y, c.one_row) << c.width;
    // A button is 6 per character, less 1, plus 8 of padding. With room the label has six
    // characters, 36 - 1 + 8 = 43, as in the toolbar's sum; cramped it has one, 6 - 1 + 8 = 13.
    EXPECT_EQ(prev.width, c.one_row ? 6 * 6 * s - s + 8 * s : 6 * s - s + 8 * s) << c.width;
  }
}

TEST_F(BenchScreens, AThingChosenShowsItsHudAndCopyQueuesItsCode) {
  studio_.screen = StudioScreen::kit;
  Driver driver(studio_, 1, 1280, 800);
  driver.frame();
  driver.click("thing:barrel");
  driver.frame();
  // Ten bytes, not ten characters: the opening quote, six letters, a space, and the middle dot,
  // which takes two bytes in UTF-8.
  EXPECT_EQ(state_script(studio_.kit_state, "hud").substr(0, 10), "\"barrel ·");
  EXPECT_FALSE(driver.rect("detail:0").has_value());  // a thing without details
  driver.click("kit.prev");                            // not seeded: nothing changes
  driver.frame();
  EXPECT_EQ(state_script(studio_.kit_state, "seed"), "1");
  // Emptied first, so the single request counted below must come from the copy button.
  studio_.requests.clear();
  driver.click("kit.copy");
  ASSERT_EQ(studio_.requests.size(), 1u);
  EXPECT_EQ(studio_.requests[0].text, "M3.Kit.barrel(m, x, y, z, 1);");

  driver.click("thing:birch");
  driver.frame();
  driver.click("kit.prev");  // at seed 1 it stays 1
  driver.frame();
  EXPECT_EQ(state_script(studio_.kit_state, "seed"), "1");
  driver.click("kit.next");
  driver.frame();
  EXPECT_EQ(state_script(studio_.kit_state, "seed"), "2");
  driver.click("kit.pixels");
  driver.frame();
  EXPECT_EQ(state_script(studio_.kit_state, "pixels"), "false");
  EXPECT_FALSE(studio_.status_warning);
}

TEST_F(BenchScreens, ThePosesControlsTakeAStripOfTheirOwnOnANarrowMiddle) {
  studio_.screen = StudioScreen::poses;
  const struct {
    float width;
    bool own_strip;
  } cases[] = {{1280, false}, {800, true}};  // middles of 932 and 500 - 8 at scale 1
  for (const auto& c : cases) {
    Driver driver(studio_, 1, c.width, 600);
    driver.frame();
    const ui::Rect frame = rect_of(driver, "frame:walk1"), lineup = rect_of(driver, "poses.lineup");
    // A line-up button lower than the frame buttons means the controls have moved to their own
    // strip.
    EXPECT_EQ(lineup.y > frame.y, c.own_strip) << c.width;
    EXPECT_EQ(rect_of(driver, "poses.play").width, 37);
  }
}

TEST_F(BenchScreens, SlidersSendRoundedValuesAndMarkThePoseChanged) {
  studio_.screen = StudioScreen::poses;
  Driver driver(studio_, 1, 1280, 700);
  driver.frame();
  drag(driver, "poses.rate", 13);
  driver.frame();
  const double rate = std::stod(state_script(studio_.poses_state, "rate"));
  // The rate is sent as a whole number, though a drag of 13 pixels can land between two.
  EXPECT_EQ(rate, std::round(rate));
  EXPECT_NE(rate, 6);

  drag(driver, "slider:swing", 17);
  driver.frame();
  const val::JsonValue* sliders = studio_.poses_state.get("sliders");
  ASSERT_NE(sliders, nullptr);
  // Each slider is a row of the state's array, with its value at index 4.
  const double value = *(*(*sliders->as_array())[0].as_array())[4].as_number();
  EXPECT_NE(value, 0);
  // Compared with a margin, because a value of two decimals need not give a whole number in
  // binary: 0.29 * 100 is 28.999999999999996.
  EXPECT_NEAR(value * 100, std::round(value * 100), 1e-9);
  // The edit reaches the game as one changed block, named for the block and not for the pose.
  ASSERT_EQ(studio_.game->changes.size(), 1u);
  EXPECT_EQ(studio_.game->changes[0].name, "poses");
  EXPECT_EQ(state_script(studio_.poses_state, "jname"), "\"walk1 · armR · changed\"");

  driver.click("poses.revert");
  driver.frame();
  EXPECT_TRUE(studio_.game->changes.empty());
  studio_.requests.clear();
  driver.click("poses.copy");
  driver.click("poses.copyall");
  ASSERT_EQ(studio_.requests.size(), 2u);
  // Copied after the revert, so the line holds the page's own values, without the swing just
  // dragged in.
  EXPECT_EQ(studio_.requests[0].text, "walk1: { legR: [0.4, 0, 0], legL: [-0.4, 0, 0] },");
  EXPECT_TRUE(studio_.requests[1].text.starts_with("/* maker: poses */\nconst POSES = {"));
}

}  // namespace
