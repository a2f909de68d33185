/*
 * Pins down the fixed lists of choices the game setup offers, along with two helpers: one that
 * looks up the lines and label of a floor, and one that groups digits. Order matters as much as
 * content, because other checks pick choices by position.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "maker/setup/catalogues.h"

namespace {

TEST(Catalogues, HaveTheirChoicesInOrder) {
  const auto kinds = setup::kind_choices();
  ASSERT_EQ(kinds.size(), 13u);
  EXPECT_EQ(*kinds.back().id.as_string(), "blank");
  EXPECT_EQ(kinds.back().camera, "top");
  EXPECT_EQ(kinds.back().page_kind, setup::page_3d);
  // The ids are joined so that one comparison covers content and order. GameSetup's floor_rank
  // gives pi3 rank 0 and gaming rank 5, their places in this list, so a reordering would change
  // which floor counts as higher.
  std::string floors;
  for (const auto& floor : setup::floor_choices()) floors += *floor.id.as_string() + " ";
  EXPECT_EQ(floors, "pi3 pi4 pi5 computer laptop gaming ");
  EXPECT_EQ(setup::camera_choices().size(), 8u);
  EXPECT_EQ(setup::language_choices().size(), 11u);
  EXPECT_EQ(setup::language_choices()[5].script, "cyrillic");
  EXPECT_EQ(setup::script_notes().size(), 6u);
}

// In these lists the camera and page kind mean nothing and have to stay at "top" and page_3d;
// nothing in a catalogue starts out marked unfit.
TEST(Catalogues, OnlyGameTypesBringACameraOrAPage) {
  for (const auto& list : {setup::camera_choices(), setup::look_choices(), setup::floor_choices(),
                           setup::fps_choices(), setup::player_choices(), setup::target_choices(),
                           setup::control_choices(), setup::language_plain_choices()}) {
    for (const auto& choice : list) {
      EXPECT_EQ(choice.camera, "top") << choice.label;
      EXPECT_EQ(choice.page_kind, setup::page_3d) << choice.label;
      EXPECT_FALSE(choice.unfit) << choice.label;
    }
  }
  for (const auto& kind : setup::kind_choices()) EXPECT_FALSE(kind.unfit);
}

TEST(Catalogues, FrameRatesAndPlayersAreNumbers) {
  const auto rates = setup::fps_choices();
  EXPECT_EQ(rates[1].label, "steady 30");
  // The id is a number while the label is text, so comparing it with a string would not match.
  EXPECT_EQ(rates[1].id.as_number(), 30);
  EXPECT_EQ(setup::player_choices()[2].id.as_number(), 4);
}

TEST(FloorLines, ByTheWholeId) {
  EXPECT_EQ(setup::floor_lines("computer"), std::make_pair(1080u, std::string("browser")));
  EXPECT_EQ(setup::floor_lines("gaming"), std::make_pair(1440u, std::string("gaming")));
  EXPECT_EQ(setup::floor_lines("pi4"), std::make_pair(540u, std::string("pi 4")));
  // A wrong case, an inner or trailing space and an empty id all miss, and get 360 and "floor".
  for (const char* other : {"Pi3", "pi 3", "", "pi3 "}) {
    EXPECT_EQ(setup::floor_lines(other), std::make_pair(360u, std::string("floor"))) << other;
  }
}

TEST(WithCommas, GroupsOfThreeFromTheRight) {
  EXPECT_EQ(setup::with_commas(0), "0");
  EXPECT_EQ(setup::with_commas(100), "100");
  EXPECT_EQ(setup::with_commas(999), "999");
  EXPECT_EQ(setup::with_commas(1000), "1,000");
  EXPECT_EQ(setup::with_commas(15000), "15,000");
  EXPECT_EQ(setup::with_commas(1234567), "1,234,567");
  // 20 digits, so the first group has two; also shows that the largest uint64_t goes through
  // whole.
  EXPECT_EQ(setup::with_commas(std::numeric_limits<uint64_t>::max()), "18,446,744,073,709,551,615");
}

}  // namespace
