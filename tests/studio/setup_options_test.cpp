// One setup question's row of option cards: its layout and what a pick does to the answers.
#include <gtest/gtest.h>

#include <string>

#include "games_folder.h"
#include "studio/screens.h"
#include "ui/ui.h"
#include "val/write.h"

namespace {

using studio_test::make_studio;

class SetupOptions : public testing::Test {
 protected:
  // Draws the question's cards at (10, 20) in a column `width` wide; a click goes to the card's
  // centre as it was arranged in the last frame. Gives the row's height.
  float frame(std::string_view key, float width, std::optional<std::string> clicked = std::nullopt) {
    ui::UiInput input;
    if (clicked) {
      const ui::Rect card = ui_.rects.at(*clicked);
      input.mouse = {card.x + card.width / 2, card.y + card.height / 2};
      input.left_pressed = input.left_released = true;
    }
    ui_.begin(1000, 800, std::move(input));
    const float height = studio::setup_options(studio_, ui_, key, 10, 20, width);
    (void)ui_.end_frame();
    return height;
  }
  std::string answer(std::string_view key) const {
    if (key == "targets") return val::to_script(val::JsonValue(studio_.setup.list(key)));
    return setup::value_text(studio_.setup.single(key));
  }

  TempFolder temp_;
  studio::Studio studio_ = make_studio(temp_.path() / "app");
  ui::Ui ui_{1};
};

TEST_F(SetupOptions, GameTypeCardsAreAtLeast132UnitsWideAndFlowInRows) {
  const float height = frame("type", 600);
  float bottom = 0;
  int cards = 0;
  for (const auto& [id, rect] : ui_.rects) {
    if (!id.starts_with("type=")) continue;
    ++cards;
    EXPECT_GE(rect.width, 132) << id;
    EXPECT_LE(rect.x + rect.width, 10 + 600) << id;
    bottom = std::max(bottom, rect.y + rect.height);
  }
  EXPECT_EQ(cards, static_cast<int>(studio_.setup.choices("type").size()));
  EXPECT_EQ(height, bottom - 20);
  EXPECT_GT(height, 26);  // more than one row

  frame("type", 600, "type=platformer");
  EXPECT_EQ(answer("type"), "platformer");
  EXPECT_EQ(answer("camera"), "flat");  // a type brings its camera
}

TEST_F(SetupOptions, ADisabledCardShowsButCantBePickedAndAListKeepsOneValue) {
  frame("ceiling", 800);
  ASSERT_TRUE(ui_.rects.contains("ceiling=pi3"));  // below the laptop floor: shown, not fit
  frame("ceiling", 800, "ceiling=pi3");
  EXPECT_EQ(answer("ceiling"), "gaming");
  frame("ceiling", 800, "ceiling=laptop");
  EXPECT_EQ(answer("ceiling"), "laptop");

  frame("fps", 800);
  EXPECT_TRUE(ui_.rects.contains("fps=60"));  // a number's id is its script text

  frame("targets", 800);
  frame("targets", 800, "targets=web");
  EXPECT_EQ(answer("targets"), R"(["desktop"])");
  frame("targets", 800, "targets=desktop");  // the last one left stays on
  EXPECT_EQ(answer("targets"), R"(["desktop"])");
  frame("targets", 800, "targets=box");
  EXPECT_EQ(answer("targets"), R"(["desktop", "box"])");
}

}  // namespace
