/*
 * Pins the exact text that text::profile_block and text::camera_block write as JavaScript
 * constants from ordered lists of keys and values. Both results begin and end with a newline, so a
 * marker comment can stand on its own line before and after them. The profile is broken into rows,
 * while the camera stays on one line.
 */
#include <gtest/gtest.h>

#include "maker/text/setup_text.h"

namespace {

using val::JsonValue;
using Object = JsonValue::Object;
using Array = JsonValue::Array;

TEST(ProfileBlock, DefaultAnswersGiveThreeRows) {
  const Object answers = {{"type", "rpg3d"},
                          {"look", "flat"},
                          {"players", 1},
                          {"fps", 60},
                          {"floor", "pi3"},
                          {"ceiling", "pi5"},
                          {"controls", Array{"pad", "keys", "touch"}},
                          {"targets", Array{"web", "box"}},
                          {"languages", Array{"en", "es"}}};
  EXPECT_EQ(text::profile_block(answers),
            "\nconst PROFILE = {\n"
            "  type: \"rpg3d\", look: \"flat\", players: 1, fps: 60,\n"
            "  floor: \"pi3\", ceiling: \"pi5\",\n"
            "  controls: [\"pad\", \"keys\", \"touch\"], targets: [\"web\", \"box\"], languages: [\"en\", \"es\"]\n"
            "};\n");
}

TEST(ProfileBlock, RowsFollowTheKnownKeysThenTheOthersInOrder) {
  EXPECT_EQ(text::profile_block({{"languages", Array{"en"}}, {"fps", 30}}),
            "\nconst PROFILE = {\n  fps: 30,\n  languages: [\"en\"]\n};\n");
  // Null values are left out, so type and gone vanish and look stands alone in its row. The
  // unknown key tool goes into a last row, and its duplicate is written again, not merged.
  EXPECT_EQ(text::profile_block({{"tool", "x"}, {"type", nullptr}, {"look", "pixel"}, {"gone", nullptr}, {"tool", 2}}),
            "\nconst PROFILE = {\n  look: \"pixel\",\n  tool: \"x\", tool: 2\n};\n");
  // No answers still leave one indented, empty row.
  EXPECT_EQ(text::profile_block({}), "\nconst PROFILE = {\n  \n};\n");
}

TEST(ProfileBlock, KeysThatAreNoIdentifiersAreQuoted) {
  EXPECT_EQ(text::profile_block({{"my key", 1}}), "\nconst PROFILE = {\n  \"my key\": 1\n};\n");
}

TEST(CameraBlock, IsOneObjectOnItsLine) {
  EXPECT_EQ(text::camera_block({{"way", "follow-action"}}), "\nconst CAMERA = { way: \"follow-action\" };\n");
  EXPECT_EQ(text::camera_block({}), "\nconst CAMERA = {  };\n");
  EXPECT_EQ(text::camera_block({{"way", "orbit"}, {"height", 3}}), "\nconst CAMERA = { way: \"orbit\", height: 3 };\n");
}

}  // namespace
