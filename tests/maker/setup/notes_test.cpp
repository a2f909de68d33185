/*
 * Checks the notes and the choices that a set of setup answers leads to. Apart from the first
 * test, answers are made by with(), which lays a few profile entries over the defaults, and what
 * notes() or choices() returns is compared with literal texts. Advice is compared by its place in
 * advice_lines, so the expected values are short lists of numbers whose order counts. In the
 * advice table, the rows after the first change one or more entries of the fitting profile, to
 * show what brings a line in or keeps it out.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "maker/setup/game_setup.h"

namespace {

using setup::GameSetup;
using val::JsonValue;
using Array = JsonValue::Array;
using Object = JsonValue::Object;

// The advice lines, by their place in the advice table.
const std::vector<std::string> advice_lines = {
    "2D games are pixels on Mur2D; the look sets how rich their light and glows are.",
    "A pixel look in 3D: drawn small and shown crisp, as Gullrest draws 640×360 on a 1080p TV.",
    "2.5D starts from the 2D page. The 3D world behind the sprites comes later.",
    "A first-person game draws with Ray (the processor's picture). Ray's own starting page comes later: this starts "
    "from the 3D one.",
    "Split screen on a Pi 3: each view gets its share of the ~30 draws a frame. Slatefen does four views with Ray.",
    "The Tumble Box is a Raspberry Pi: a computer floor leaves it out. Its games start from a Pi 3.",
    "A Pi floor, and the game isn't for the Tumble Box: it's held to a Pi's budget. A computer floor lets it draw more.",
    "Its own app runs on Kestrune's runtime, not a browser: a laptop's own graphics is the floor to start from.",
    "A TV remote is how a Tumble Box is played from the tumble; without the box as a target, nothing sends one.",
    "Every Tumble Box card also runs on a Pi 3. The Games page would have to hide this game on boxes below its floor "
    "(not built yet).",
    "Phones and tablets will open the web page too. Without touch, they need a controller.",
    "Touch only matters on phones and tablets, which open the web page.",
    "A camera that comes down low sees more of the world, so it draws more. The bench checks each height on your "
    "floor.",
    "Nothing to warn about: this fits.",
};

// Gives the places counted from one, in the order of the notes. A text that matches no entry to
// the letter gives 0, which no expected list holds, so a reworded or added line fails its test.
std::vector<int> advice_numbers(const setup::SetupNotes& notes) {
  std::vector<int> numbers;
  for (const std::string& line : notes.advice) {
    const auto found = std::ranges::find(advice_lines, line);
    numbers.push_back(found == advice_lines.end() ? 0 : static_cast<int>(found - advice_lines.begin()) + 1);
  }
  return numbers;
}

// absorb() takes a profile and a camera block, so a camera answer has to go in as the block's way
// as well as in the profile. With no entries, the defaults go through absorb() as they are.
GameSetup with(const Object& profile) {
  GameSetup answers = GameSetup::defaults();
  JsonValue::Object entries = answers.profile_value();
  for (const auto& entry : profile) val::set_entry(entries, entry.key, entry.value);
  answers.absorb(JsonValue(entries), JsonValue(Object{{"way", answers.single("camera")}}));
  for (const auto& entry : profile) {
    // The first absorb() carried the default way, follow-action. A camera entry brings a second
    // one with the same profile and the way asked for, such as top.
    if (entry.key == "camera") answers.absorb(JsonValue(entries), JsonValue(Object{{"way", entry.value}}));
  }
  return answers;
}

// Pins the whole text of the notes for untouched defaults, so a changed default or wording shows
// up here first.
TEST(Notes, OfTheDefaultAnswers) {
  GameSetup answers = GameSetup::defaults();
  const setup::SetupNotes notes = answers.notes();
  EXPECT_EQ(notes.page_tag, "3d");
  EXPECT_EQ(advice_numbers(notes), std::vector<int>{13});
  EXPECT_FALSE(notes.fits);
  // Rows run from the floor up to the ceiling: pi3, pi4 and pi5 give three, the middle one marked
  // as neither. The rows are indexed next, so a wrong count has to stop the test.
  ASSERT_EQ(notes.floor_rows.size(), 3u);
  EXPECT_EQ(notes.floor_rows[0].label, "Tumble Box, Pi 3");
  EXPECT_TRUE(notes.floor_rows[0].is_floor);
  EXPECT_EQ(notes.floor_rows[0].budget,
            "~30 draws · ~15,000 triangles a frame · nothing laid over the picture · under ~300 KB of garbage a second "
            "(measured on the stand-in)");
  EXPECT_EQ(notes.floor_rows[1].budget, "its budget isn't measured yet: the bench on a Pi 4 sets it");
  EXPECT_FALSE(notes.floor_rows[1].is_floor || notes.floor_rows[1].is_ceiling);
  EXPECT_EQ(notes.floor_rows[2].budget, "its budget isn't measured yet: the bench on a Pi 5 sets it");
  EXPECT_TRUE(notes.floor_rows[2].is_ceiling);
  EXPECT_EQ(notes.lettering,
            std::vector<std::string>{"Latin: the 5×7 font has capitals and digits; lower case and accents still to draw"});
  EXPECT_EQ(notes.ship_lines,
            (std::vector<std::string>{
                "web page: one page and its engines: a web folder from here, or Harrowmere's arcade (check and send, "
                "below)",
                "Tumble Box: a pull request adding it to games/games.json, with its Home art"}));
  EXPECT_EQ(notes.maker_lines,
            (std::vector<std::string>{"this setup, which writes the profile and camera blocks",
                                      "poses: bodies on Mur3D's Rig, once the game marks its poses and bodies",
                                      "the bench: node tools/games-bench.mjs --games <id> --box pi3"}));
  EXPECT_EQ(notes.camera_line,
            "follow, action. Written into the camera block; the starting page keeps its camera behind the player until "
            "the game takes the block up. In the game: new M3.Follow({ eyes, mode: \"action\" }); each frame steer() "
            "from the right stick, heading() with the way the player walks, hold() while a button for free look is "
            "down; mouse() once for a mouse.");
  EXPECT_EQ(notes.runtime, "the web runtime: Mur3D");
  EXPECT_EQ(notes.starts_from, "the 3D starting page: an empty scene on Mur3D and a block you move");
  EXPECT_EQ(notes.blocks,
            "/* maker: profile */\nconst PROFILE = {\n  type: \"rpg3d\", look: \"flat\", players: 1, fps: 60,\n"
            "  floor: \"pi3\", ceiling: \"pi5\",\n  controls: [\"pad\", \"keys\", \"touch\"], targets: [\"web\", "
            "\"box\"], languages: [\"en\", \"es\"]\n};\n/* maker: end */\n/* maker: camera */\nconst CAMERA = { way: "
            "\"follow-action\" };\n/* maker: end */");
}

TEST(Notes, APlatformerTakesTheFlatCamera) {
  GameSetup answers = with({{"type", "platformer"}, {"camera", "follow-action"}});
  const setup::SetupNotes notes = answers.notes();
  EXPECT_EQ(*answers.single("camera").as_string(), "flat");
  EXPECT_EQ(notes.camera_line,
            "2D: the screen scrolls. Written into the camera block; the starting page keeps its camera behind the "
            "player until the game takes the block up.");
  EXPECT_EQ(notes.page_tag, "2d");
  EXPECT_EQ(notes.maker_lines.size(), 2u);
  EXPECT_EQ(notes.runtime, "the web runtime: Mur3D, and Mur2D on top of it");
  EXPECT_EQ(advice_numbers(notes), std::vector<int>{1});
}

struct AdviceCase {
  // GoogleTest makes the test's name from this, so it takes letters, digits and underscores and
  // must be unique in the table.
  std::string name;
  Object profile;
  std::vector<int> lines;
  std::string bench;  // the bench line's last word
};

class Advice : public testing::TestWithParam<AdviceCase> {};

TEST_P(Advice, GivesItsLinesInOrder) {
  GameSetup answers = with(GetParam().profile);
  const setup::SetupNotes notes = answers.notes();
  EXPECT_EQ(advice_numbers(notes), GetParam().lines);
  EXPECT_EQ(notes.fits, GetParam().lines == std::vector<int>{14});
  // An empty bench word skips this check. The bench line is the last of the maker lines, however
  // many come before it.
  if (!GetParam().bench.empty()) {
    EXPECT_TRUE(notes.maker_lines.back().ends_with("--box " + GetParam().bench)) << notes.maker_lines.back();
  }
}

const Object fitting = {{"floor", "pi4"}, {"targets", Array{"web"}}, {"camera", "top"}, {"controls", Array{"touch"}}};

// Works on a copy, so rows don't affect each other. A key that is already there takes the new
// value, and nullptr goes in as null, which is how a row says that no floor is chosen.
Object fitting_with(const Object& more) {
  Object profile = fitting;
  for (const auto& entry : more) val::set_entry(profile, entry.key, entry.value);
  return profile;
}

INSTANTIATE_TEST_SUITE_P(
    Answers, Advice,
    testing::Values(
        AdviceCase{"fits", fitting, {7}, "pi4"},
        AdviceCase{"fits_on_a_computer", fitting_with({{"floor", "computer"}, {"ceiling", "computer"}}), {14}, "pc"},
        AdviceCase{"twofive", fitting_with({{"floor", "laptop"}, {"type", "twofive"}, {"look", "pixel"}}), {3}, "pc"},
        AdviceCase{"fps", fitting_with({{"floor", "laptop"}, {"type", "fps"}, {"look", "pixel"}}), {2, 4}, ""},
        AdviceCase{"split_screen_3d", fitting_with({{"floor", "pi3"}, {"players", 2}}), {5, 7}, "pi3"},
        AdviceCase{"split_screen_2d", fitting_with({{"floor", "pi3"}, {"players", 2}, {"type", "puzzle"}}), {1, 7}, ""},
        AdviceCase{"players_as_text", fitting_with({{"floor", "pi3"}, {"players", "2"}}), {7}, ""},
        AdviceCase{"no_floor", fitting_with({{"floor", nullptr}, {"targets", Array{"web", "box"}}}), {6}, "pc"},
        AdviceCase{"pi5_box", fitting_with({{"floor", "pi5"}, {"targets", Array{"web", "box"}}}), {10}, "pc"},
        AdviceCase{"desktop_computer",
                   fitting_with({{"floor", "computer"}, {"targets", Array{"desktop"}}, {"controls", Array{"pad"}}}),
                   {8}, ""},
        AdviceCase{"remote_without_box",
                   fitting_with({{"floor", "laptop"}, {"targets", Array{"desktop"}}, {"controls", Array{"remote"}}}),
                   {9}, ""},
        AdviceCase{"remote_with_box",
                   fitting_with({{"floor", "pi3"}, {"targets", Array{"box"}}, {"controls", Array{"remote"}}}), {14}, ""},
        AdviceCase{"web_without_touch", fitting_with({{"floor", "laptop"}, {"controls", Array{"pad"}}}), {11}, ""},
        AdviceCase{"touch_without_web",
                   fitting_with({{"floor", "laptop"}, {"targets", Array{"desktop"}}, {"controls", Array{"touch"}}}),
                   {12}, ""},
        AdviceCase{"follow_on_pi3", fitting_with({{"floor", "pi3"}, {"targets", Array{"web", "box"}}, {"camera", "follow"}}),
                   {13}, ""},
        AdviceCase{"orbit_follow_on_pi3",
                   fitting_with({{"floor", "pi3"}, {"targets", Array{"web", "box"}}, {"camera", "follow-orbit"}}), {13},
                   ""},
        AdviceCase{"follow_on_pi4",
                   fitting_with({{"floor", "pi4"}, {"targets", Array{"web", "box"}}, {"camera", "follow-orbit"}}), {10},
                   ""}),
    [](const testing::TestParamInfo<AdviceCase>& each) { return each.param.name; });

TEST(Notes, ARemoteWithTheBoxOnAPi3IsAllGood) {
  GameSetup answers = with(fitting_with({{"floor", "pi3"}, {"targets", Array{"box", "web"}}, {"controls", Array{"remote", "touch"}}}));
  EXPECT_EQ(advice_numbers(answers.notes()), std::vector<int>{14});
}

// A ceiling below the floor still leaves the floor's own row, and that row doesn't count as the
// ceiling.
TEST(Notes, FloorRowsForAGamingFloorUnderAPi5Ceiling) {
  GameSetup answers = with({{"floor", "gaming"}, {"ceiling", "pi5"}});
  const auto rows = answers.notes().floor_rows;
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].label, "A gaming PC");
  EXPECT_TRUE(rows[0].is_floor);
  EXPECT_FALSE(rows[0].is_ceiling);
  EXPECT_EQ(rows[0].budget, "its budget isn't measured yet: the bench on a gaming PC sets it");
}

TEST(Notes, TheSameFloorAndCeilingGiveOneRungMarkedAsTheFloor) {
  GameSetup answers = with({{"floor", "pi4"}, {"ceiling", "pi4"}});
  const auto rows = answers.notes().floor_rows;
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rows[0].is_floor);
}

// The default ceiling, pi5, is still set here, but without a floor the rows have nowhere to start.
TEST(Notes, NoFloorGivesNoRows) {
  GameSetup answers = with({{"floor", nullptr}});
  EXPECT_TRUE(answers.notes().floor_rows.empty());
}

// en and es share the Latin line, so it comes once. It stands before Cyrillic although ru was
// answered first, and xx adds no line.
TEST(Notes, LetteringOncePerScriptInTheTablesOrder) {
  GameSetup answers = with({{"languages", Array{"ru", "en", "es", "xx"}}});
  EXPECT_EQ(answers.notes().lettering,
            (std::vector<std::string>{"Latin: the 5×7 font has capitals and digits; lower case and accents still to draw",
                                      "Cyrillic, still to draw"}));
}

// Answered as box, moon, desktop, the lines come out as desktop, box, moon: the known targets in
// an order of their own, then the unknown one.
TEST(Notes, AnOwnTargetShipsWithItsDetail) {
  GameSetup answers = with({{"targets", Array{"box", "moon", "desktop"}}});
  EXPECT_EQ(answers.notes().ship_lines,
            (std::vector<std::string>{
                "its own app: Mac, Windows and Linux: the game with Kestrune's runtime inside, exported from here",
                "Tumble Box: a pull request adding it to games/games.json, with its Home art",
                "moon: not a target the setup knows"}));
}

// Writes a choice that has a reason against it as id=reason, such as "pi3=below the floor".
// Choices without a reason are left out, so an empty result means that none was marked.
std::vector<std::string> unfit_ids(const std::vector<setup::SetupChoice>& choices) {
  std::vector<std::string> ids;
  for (const auto& choice : choices) {
    if (choice.unfit) ids.push_back(setup::value_text(choice.id) + "=" + *choice.unfit);
  }
  return ids;
}

TEST(Choices, TheCeilingQuestionMarksWhatIsBelowTheFloor) {
  // The rungs are ranked, with computer under laptop, so a laptop floor marks four and leaves
  // laptop and gaming open.
  EXPECT_EQ(unfit_ids(with({{"floor", "laptop"}, {"ceiling", "gaming"}}).choices("ceiling")),
            (std::vector<std::string>{"pi3=below the floor", "pi4=below the floor", "pi5=below the floor",
                                      "computer=below the floor"}));
  const auto own = with({{"floor", "toaster"}, {"ceiling", "toaster"}}).choices("ceiling");
  // Six known rungs, then the game's own toaster at the end.
  ASSERT_EQ(own.size(), 7u);
  EXPECT_EQ(unfit_ids(own).size(), 6u);
  EXPECT_EQ(own[6].detail, "a floor the setup doesn't know");
  EXPECT_TRUE(unfit_ids(with({{"floor", nullptr}}).choices("ceiling")).empty());
}

TEST(Choices, TheCameraQuestionMarksWhatDoesNotSuitTheType) {
  EXPECT_EQ(unfit_ids(with({{"type", "twofive"}}).choices("camera")).size(), 6u);
  // Eight known cameras, then sky. An unknown camera stays as answered, where the platformer's
  // follow-action gave way to flat, and no reason is put against it.
  const auto flat = with({{"type", "puzzle"}, {"camera", "sky"}}).choices("camera");
  ASSERT_EQ(flat.size(), 9u);
  EXPECT_EQ(flat[8].label, "sky");
  EXPECT_EQ(flat[8].note, "this game's own");
  EXPECT_EQ(unfit_ids(flat),
            (std::vector<std::string>{"top=not for this kind of game", "follow-action=not for this kind of game",
                                      "follow-orbit=not for this kind of game", "follow=not for this kind of game",
                                      "chase=not for this kind of game", "orbit=not for this kind of game",
                                      "first=not for this kind of game"}));
}

// moon is answered twice but added once, after the three known targets.
TEST(Choices, EndWithTheGamesOwnValuesOnce) {
  const auto targets = with({{"targets", Array{"moon", "web", "moon"}}}).choices("targets");
  ASSERT_EQ(targets.size(), 4u);
  EXPECT_EQ(targets[3].label, "moon");
  EXPECT_EQ(targets[3].detail, "not a target the setup knows");
  const auto fps = with({{"fps", "60"}}).choices("fps");
  ASSERT_EQ(fps.size(), 3u);  // the text "60" is not the number 60
  EXPECT_EQ(with({}).choices("languages").size(), 11u);
  EXPECT_TRUE(with({}).choices("colour").empty());
}

}  // namespace
