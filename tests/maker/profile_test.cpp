/*
 * Checks how the loose value of a page's profile block becomes a GameProfile, and how that is
 * written as JSON. Fields of the wrong type fall back to defaults, known words are translated into
 * display words, and texts are cut by characters, not bytes. The small list helpers are tested at
 * the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "maker/profile.h"

namespace {

using val::JsonValue;
using Array = JsonValue::Array;
using Object = JsonValue::Object;
using Texts = std::vector<std::string>;

// Fixes the id and title, so the tests vary only the block's entries.
maker::GameProfile from(const Object& profile) {
  return maker::profile_from("kova", "KOVA", JsonValue(profile));
}

TEST(Profile, DefaultsWhenThePageSaysNothing) {
  // No value, a value that isn't an object and an object without entries all lead to the same
  // defaults.
  for (const auto& none : {std::optional<JsonValue>(), std::optional<JsonValue>(JsonValue("text")),
                           std::optional<JsonValue>(JsonValue(Object{}))}) {
    const auto profile = maker::profile_from("kova", "KOVA", none);
    EXPECT_EQ(profile.id, "kova");
    EXPECT_EQ(profile.title, "KOVA");
    EXPECT_EQ(profile.version, "1.0.0");
    EXPECT_EQ(profile.maker, "Harrowmere");
    EXPECT_EQ(profile.kind, "a game");
    EXPECT_EQ(profile.players, "1");
    EXPECT_EQ(profile.controls, Texts{"keyboard"});
    EXPECT_EQ(profile.targets, Texts{"arcade"});
    EXPECT_EQ(profile.made_with, "Kestrune");
    EXPECT_EQ(profile.about, "");
  }
}

TEST(Profile, InTheSitesWords) {
  const auto profile = from({{"type", "rpg3d"},
                             {"players", 4},
                             {"controls", Array{"pad", "keys", "remote", "pad"}},
                             {"targets", Array{"box", "desktop"}}});
  EXPECT_EQ(profile.kind, "3D action-RPG");
  EXPECT_EQ(profile.players, "1 to 4");
  EXPECT_EQ(profile.controls, (Texts{"gamepad", "keyboard"}));
  // "box" brings two words, "arcade" and "tumble-box", and "desktop" brings "kestrune".
  EXPECT_EQ(profile.targets, (Texts{"arcade", "tumble-box", "kestrune"}));
  // The words follow the order of the profile's list, so "desktop" first puts "kestrune" first.
  EXPECT_EQ(from({{"targets", Array{"desktop", "web"}}}).targets, (Texts{"kestrune", "arcade"}));
  EXPECT_EQ(from({{"controls", Array{"mouse", "touch", 5}}}).controls, (Texts{"mouse", "touch"}));
}

TEST(Profile, KindAndPlayers) {
  EXPECT_EQ(from({{"type", "kart"}}).kind, "kart");
  // An unknown type is kept in its own words, cut to 40 characters.
  EXPECT_EQ(from({{"type", std::string(75, 'k')}}).kind, std::string(40, 'k'));
  EXPECT_EQ(from({{"type", 5}}).kind, "a game");
  struct PlayersCase {
    JsonValue players;
    std::string text;
  };
  // Fractions are dropped, so 2.9 gives 2, and 1 or less gives plain "1". A string or a boolean is
  // not taken as a number. 1e300 and infinity stop at the largest int64_t, and NaN counts as 1.
  for (const auto& [players, text] : std::vector<PlayersCase>{{2.9, "1 to 2"},
                                                              {1, "1"},
                                                              {0, "1"},
                                                              {"4", "1"},
                                                              {true, "1"},
                                                              {1e300, "1 to 9223372036854775807"},
                                                              {std::numeric_limits<double>::infinity(),
                                                               "1 to 9223372036854775807"},
                                                              {std::nan(""), "1"}}) {
    EXPECT_EQ(from({{"players", players}}).players, text) << text;
  }
}

TEST(Profile, TextsAsTheyStandAndCutByCharacters) {
  // A version that isn't text takes the default, but an empty maker is text and stands. About has
  // 399 + 2 = 401 characters and is cut to 400; as "é" takes two bytes, that leaves 401 bytes.
  const auto profile = from({{"version", 2}, {"maker", ""}, {"about", std::string(399, 'a') + "éé"}});
  EXPECT_EQ(profile.version, "1.0.0");
  EXPECT_EQ(profile.maker, "");
  EXPECT_EQ(profile.about, std::string(399, 'a') + "é");
  // The limit is 60 characters: 59 and the "ü". Cutting at 60 bytes would split the "ü".
  const std::string title = std::string(59, 't') + "ü" + "vwxyz" + std::string(5, 'q');
  EXPECT_EQ(maker::profile_from("kova", title, std::nullopt).title, std::string(59, 't') + "ü");
}

TEST(ProfileJson, OneKeyALine) {
  auto profile = from({{"type", "fps"}, {"maker", "Ann \"A\"\nB"}});
  EXPECT_EQ(maker::profile_json(profile),
            "{\n  \"id\": \"kova\",\n  \"title\": \"KOVA\",\n  \"version\": \"1.0.0\",\n  \"maker\": \"Ann \\\"A\\\"\\nB\",\n"
            "  \"kind\": \"First-person shooter\",\n  \"players\": \"1\",\n  \"controls\": [\"keyboard\"],\n"
            "  \"targets\": [\"arcade\"],\n  \"made_with\": \"Kestrune\"\n}\n");
  // An empty about is left out, so made_with ends the object without a comma; once about has text,
  // made_with needs one.
  profile.about = "x";
  EXPECT_TRUE(maker::profile_json(profile).ends_with("  \"made_with\": \"Kestrune\",\n  \"about\": \"x\"\n}\n"));
}

TEST(StringList, TheArrayOfTheFirstMember) {
  // Of two members "a" the first is read. Elements that aren't strings become their text; a member
  // that isn't an array gives an empty list.
  const JsonValue value(Object{{"a", Array{"x", 1, true, nullptr}}, {"a", Array{"y"}}, {"b", "no"}});
  EXPECT_EQ(maker::string_list(value, "a"), (Texts{"x", "1", "true", "null"}));
  EXPECT_TRUE(maker::string_list(value, "b").empty());
  EXPECT_TRUE(maker::string_list(JsonValue(Array{}), "a").empty());
  EXPECT_EQ(maker::json_string_list({}), "[]");
  EXPECT_EQ(maker::json_string_list({"a", "b\""}), "[\"a\", \"b\\\"\"]");
}

}  // namespace
