/*
 * Checks the answers a maker gives about a game: their defaults, how setting one can change
 * another, and how they are taken in from and written back to a page's profile and camera values.
 * There are two ways in. `set` is a choice by the user and has side effects: a type brings its
 * camera, a floor can raise the ceiling, a list value is toggled. `absorb` takes values as they
 * stand. Values outside the catalogues are kept and get a kind or rank of their own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "maker/setup/game_setup.h"
#include "val/write.h"

namespace {

using setup::GameSetup;
using val::JsonValue;
using Array = JsonValue::Array;
using Object = JsonValue::Object;

// Comparing script text checks keys, their order and the value types in one go.
std::string script(const Object& entries) { return val::to_script(JsonValue(entries)); }

std::string texts(const std::vector<JsonValue>& values) { return val::to_script(JsonValue(values)); }

// The camera answer isn't among the profile entries; it is written apart, as `way`. The default
// targets include "box", hence ships_to_box.
TEST(GameSetup, DefaultsGiveTheProfileAndCameraEntries) {
  const GameSetup answers = GameSetup::defaults();
  EXPECT_EQ(script(answers.profile_value()),
            "{ type: \"rpg3d\", look: \"flat\", players: 1, fps: 60, floor: \"pi3\", ceiling: \"pi5\", controls: "
            "[\"pad\", \"keys\", \"touch\"], targets: [\"web\", \"box\"], languages: [\"en\", \"es\"] }");
  EXPECT_EQ(script(answers.camera_value()), "{ way: \"follow-action\" }");
  EXPECT_TRUE(answers.ships_to_box());
}

struct TypeCase {
  std::string type;
  std::string camera;
};

class TypeBringsCamera : public testing::TestWithParam<TypeCase> {};

TEST_P(TypeBringsCamera, WhenTheCatalogueKnowsIt) {
  GameSetup answers = GameSetup::defaults();
  answers.set("type", JsonValue(GetParam().type));
  EXPECT_EQ(*answers.single("type").as_string(), GetParam().type);
  EXPECT_EQ(*answers.single("camera").as_string(), GetParam().camera);
}

// "kart" is in no catalogue, so the default camera, "follow-action", stays.
INSTANTIATE_TEST_SUITE_P(Types, TypeBringsCamera,
                         testing::Values(TypeCase{"fps", "first"}, TypeCase{"platformer", "flat"},
                                         TypeCase{"twofive", "orbit"}, TypeCase{"blank", "top"},
                                         TypeCase{"kart", "follow-action"}));

// The first set leaves the camera alone, since "kart" is unknown then. By the second it is the
// stored answer, and the kind made for such an answer has the camera "top".
TEST(GameSetup, AnUnknownTypeSetAgainBringsTop) {
  GameSetup answers = GameSetup::defaults();
  answers.set("type", JsonValue("kart"));
  answers.set("type", JsonValue("kart"));
  EXPECT_EQ(*answers.single("camera").as_string(), "top");
}

struct FloorCase {
  std::vector<std::pair<std::string, JsonValue>> steps;  // keys set in order
  std::string floor;
  std::string ceiling;
};

class FloorRaisesCeiling : public testing::TestWithParam<FloorCase> {};

TEST_P(FloorRaisesCeiling, OnlyFromBelow) {
  GameSetup answers = GameSetup::defaults();
  // The order of the steps matters: setting a floor may lift the ceiling, while setting a ceiling
  // leaves both as chosen.
  for (const auto& [key, value] : GetParam().steps) answers.set(key, value);
  EXPECT_EQ(setup::value_text(answers.single("floor")), GetParam().floor);
  EXPECT_EQ(setup::value_text(answers.single("ceiling")), GetParam().ceiling);
}

// laptop ranks 4, above pi5 at 2, so the ceiling follows it; pi4 at 1 doesn't move it. "cloud" as
// the game's own ceiling ranks above gaming. The last case sets the ceiling below the floor, and
// it stays there.
INSTANTIATE_TEST_SUITE_P(
    Floors, FloorRaisesCeiling,
    testing::Values(FloorCase{{{"floor", "laptop"}}, "laptop", "laptop"},
                    FloorCase{{{"floor", "pi4"}}, "pi4", "pi5"},
                    FloorCase{{{"ceiling", "cloud"}, {"floor", "gaming"}}, "gaming", "cloud"},
                    FloorCase{{{"floor", "toaster"}}, "toaster", "pi5"},  // its own floor ranks 6, above pi5
                    FloorCase{{{"floor", "gaming"}, {"ceiling", "pi3"}}, "gaming", "pi3"}));

TEST(GameSetup, ANeitherFloorNorAnswerRaisesNothing) {
  GameSetup answers = GameSetup::defaults();
  answers.set("ceiling", JsonValue("cloud"));
  // "moon" is in no catalogue and is neither the floor nor the ceiling answered, so it has no
  // rank.
  EXPECT_EQ(answers.floor_rank(JsonValue("moon")), -1);
  answers.set("floor", JsonValue(nullptr));  // rank -1
  EXPECT_EQ(setup::value_text(answers.single("ceiling")), "cloud");
}

TEST(GameSetup, TogglesNeverEmptyAList) {
  GameSetup answers = GameSetup::defaults();
  // On a list answer, `set` toggles: a value not in the list is added at the end, one already
  // there is taken out.
  answers.set("controls", JsonValue("remote"));
  EXPECT_EQ(texts(answers.list("controls")), "[\"pad\", \"keys\", \"touch\", \"remote\"]");
  answers.set("controls", JsonValue("keys"));
  EXPECT_EQ(texts(answers.list("controls")), "[\"pad\", \"touch\", \"remote\"]");
  answers.set("languages", JsonValue("en"));
  // "es" is the last language left, so taking it out is refused and the list stays as it is.
  answers.set("languages", JsonValue("es"));
  EXPECT_EQ(texts(answers.list("languages")), "[\"es\"]");
  // The number is added as a number, not turned into text.
  answers.set("targets", JsonValue(1));
  EXPECT_EQ(texts(answers.list("targets")), "[\"web\", \"box\", 1]");
}

TEST(GameSetup, AKeyThatIsNoAnswerChangesNothing) {
  GameSetup answers = GameSetup::defaults();
  // An unknown key is ignored here, whereas `absorb` keeps unknown entries as extras.
  answers.set("colour", JsonValue("red"));
  EXPECT_EQ(script(answers.profile_value()), script(GameSetup::defaults().profile_value()));
  EXPECT_EQ(script(answers.camera_value()), script(GameSetup::defaults().camera_value()));
}

TEST(GameSetup, AbsorbTakesValuesAsTheyStand) {
  GameSetup answers = GameSetup::defaults();
  // Setting "fps" would bring the camera "first"; absorbing it leaves "follow-action". Controls is
  // no array, so the list ends up empty, which toggling never allows. Unknown entries are kept,
  // repeated keys included, and are written ahead of the answers.
  answers.absorb(JsonValue(Object{{"type", "fps"}, {"controls", "pad"}, {"version", "1.0.0"}, {"tag", 1}, {"tag", 2}}),
                 std::nullopt);
  EXPECT_EQ(*answers.single("type").as_string(), "fps");
  EXPECT_EQ(*answers.single("camera").as_string(), "follow-action");
  EXPECT_TRUE(answers.list("controls").empty());
  EXPECT_EQ(script(answers.profile_value()),
            "{ version: \"1.0.0\", tag: 1, tag: 2, type: \"fps\", look: \"flat\", players: 1, fps: 60, floor: \"pi3\", "
            "ceiling: \"pi5\", controls: [], targets: [\"web\", \"box\"], languages: [\"en\", \"es\"] }");

  // The camera value's `way` wins over the profile's "camera" entry: orbit, not chase. `height` is
  // no answer, so it is kept as an extra of the camera.
  answers.absorb(JsonValue(Object{{"camera", "chase"}, {"floor", "gaming"}}),
                 JsonValue(Object{{"way", "orbit"}, {"height", 3}}));
  EXPECT_EQ(*answers.single("camera").as_string(), "orbit");
  EXPECT_EQ(*answers.single("ceiling").as_string(), "pi5");  // taking in a floor raises nothing
  EXPECT_EQ(script(answers.camera_value()), "{ way: \"orbit\", height: 3 }");
  // Each absorb replaces the extras: version and both tags from the call before are gone, not
  // added to.
  EXPECT_TRUE(answers.profile_extras().empty());

  // A value that isn't an object clears the extras as an empty one would, but the camera already
  // answered stays.
  answers.absorb(std::nullopt, JsonValue("not an object"));
  EXPECT_TRUE(answers.camera_extras().empty());
  EXPECT_EQ(*answers.single("camera").as_string(), "orbit");
}

TEST(GameSetup, KindOfAnAnswerNoCatalogueKnows) {
  GameSetup answers = GameSetup::defaults();
  // A null type has no text to show, so the label falls back to "Something else" and the id to
  // "blank". A type with text, such as 5, becomes its own label with a note. NaN is treated like
  // null.
  answers.absorb(JsonValue(Object{{"type", nullptr}}), std::nullopt);
  auto kind = answers.kind();
  EXPECT_EQ(kind.label, "Something else");
  EXPECT_EQ(*kind.id.as_string(), "blank");
  EXPECT_EQ(kind.note, "");
  EXPECT_EQ(kind.page_kind, setup::page_3d);
  answers.absorb(JsonValue(Object{{"type", 5}}), std::nullopt);
  kind = answers.kind();
  EXPECT_EQ(kind.label, "5");
  EXPECT_EQ(kind.note, "this game's own");
  EXPECT_EQ(kind.camera, "top");
  answers.absorb(JsonValue(Object{{"type", std::nan("")}}), std::nullopt);
  EXPECT_EQ(answers.kind().label, "Something else");
}

TEST(CameraFits, ByTheTypesPage) {
  // Sets the page kind alone, as the fit is meant to depend on nothing else in the choice.
  auto kind_of = [](int page_kind) {
    setup::SetupChoice kind;
    kind.page_kind = page_kind;
    return kind;
  };
  EXPECT_TRUE(setup::camera_fits(kind_of(setup::page_2d), "sky"));
  EXPECT_TRUE(setup::camera_fits(kind_of(setup::page_3d), "sky"));
  EXPECT_FALSE(setup::camera_fits(kind_of(setup::page_3d), "flat"));
  EXPECT_TRUE(setup::camera_fits(kind_of(setup::page_twofive), "orbit"));
  EXPECT_FALSE(setup::camera_fits(kind_of(setup::page_twofive), "top"));
  EXPECT_FALSE(setup::camera_fits(kind_of(setup::page_first_person), "chase"));
  EXPECT_TRUE(setup::camera_fits(kind_of(setup::page_first_person), "first"));
  EXPECT_TRUE(setup::camera_fits(kind_of(setup::page_2d), "flat"));
}

struct RankCase {
  JsonValue floor;
  JsonValue ceiling;
  int64_t floor_rank;
  int64_t ceiling_rank;
};

class FloorRank : public testing::TestWithParam<RankCase> {};

TEST_P(FloorRank, PlacesOwnValuesAboveTheCatalogue) {
  GameSetup answers = GameSetup::defaults();
  // Absorbed rather than set, so that the floor can't raise the ceiling before the ranks are read.
  answers.absorb(JsonValue(Object{{"floor", GetParam().floor}, {"ceiling", GetParam().ceiling}}), std::nullopt);
  // The catalogue's six floors take ranks 0 to 5. A floor of the game's own gets 6 and a ceiling
  // of its own gets 7, unless both are the same value, which then shares 6.
  EXPECT_EQ(answers.floor_rank(GetParam().floor), GetParam().floor_rank);
  EXPECT_EQ(answers.floor_rank(GetParam().ceiling), GetParam().ceiling_rank);
  EXPECT_EQ(answers.floor_rank(JsonValue("gaming")), 5);
  EXPECT_EQ(answers.floor_rank(JsonValue("moon")), -1);
}

// The last case shows that values are compared with their type: the number 1 and the text "1" are
// two answers, ranked 6 and 7.
INSTANTIATE_TEST_SUITE_P(Ranks, FloorRank,
                         testing::Values(RankCase{"toaster", "pi5", 6, 2}, RankCase{"toaster", "cloud", 6, 7},
                                         RankCase{"toaster", "toaster", 6, 6}, RankCase{"pi3", "gaming", 0, 5},
                                         RankCase{1, "1", 6, 7}));

}  // namespace
