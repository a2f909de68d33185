// The scene document: reading things from a page's JSON, writing them back, the structural edits
// and the world matrices they keep.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/format.h"
#include "editor/page_scene.h"
#include "editor/scene.h"
#include "val/read.h"
#include "val/write.h"

namespace {

// Vectors are arrays of std, so their operators are named in.
using editor::operator+;
using editor::operator-;
using editor::operator*;
using editor::Scene;
using editor::Thing;
using editor::ThingId;

std::vector<Thing> read(std::string_view json) {
  auto value = val::parse(json);
  EXPECT_TRUE(value) << json;
  return value ? editor::things_from_json(*value) : std::vector<Thing>{};
}

// Each thing's script text, which its straight writer must give exactly as the JSON form does.
std::string written(const std::vector<Thing>& things) {
  std::string out;
  for (const Thing& thing : things) {
    std::string straight;
    thing.append_script(straight);
    EXPECT_EQ(straight, val::to_script(thing.to_json()));
    out += straight + "\n";
  }
  return out;
}

Thing kit_thing(ThingId id, std::string kit, editor::Vec3 at, ThingId parent = 0) {
  Thing thing;
  thing.id = id;
  thing.name = kit;
  thing.kit = std::move(kit);
  thing.at = at;
  thing.parent = parent;
  return thing;
}

Thing group(ThingId id, editor::Vec3 at, editor::Vec3 turn = {0, 0, 0}, ThingId parent = 0) {
  Thing thing;
  thing.id = id;
  thing.name = "group";
  thing.at = at;
  thing.turn = turn;
  thing.parent = parent;
  return thing;
}

void expect_near(const editor::Vec3& a, const editor::Vec3& b, double tolerance = 1e-9) {
  for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], tolerance) << "coordinate " << i;
}

TEST(SceneDocument, ReadsThingsAndMendsWhatItCannotUse) {
  struct Case {
    const char* json;
    const char* things;  // each thing's script text on a line
  };
  const Case cases[] = {
      {R"({"things": [{"id": 2}, {"id": 2, "name": "b"}, {"id": 0}, {"id": -4}, {"name": "x"}]})",
       "{ id: 2, name: \"thing\", at: [0, 0, 0], turn: [0, 0, 0], size: [1, 1, 1], parent: 0 }\n"},
      {R"({"things": [{"id": 7.9, "kit": "", "detail": 2.5}, {"id": 1e12, "kit": 5}]})",
       "{ id: 7, name: \"thing\", kit: \"\", detail: 2, seed: 1, at: [0, 0, 0], turn: [0, 0, 0], size: [1, 1, 1], "
       "parent: 0 }\n"
       "{ id: 4294967295, name: \"thing\", at: [0, 0, 0], turn: [0, 0, 0], size: [1, 1, 1], parent: 0 }\n"},
      {R"({"things": [{"id": 1, "at": [1, 2], "turn": [1, "2", 3], "size": 4}]})",
       "{ id: 1, name: \"thing\", at: [0, 0, 0], turn: [0, 0, 0], size: [1, 1, 1], parent: 0 }\n"},
      // Its own parent, a parent nobody has, and a loop of two: the first of the loop goes on top.
      {R"({"things": [{"id": 1, "parent": 2}, {"id": 2, "parent": 1}, {"id": 3, "parent": 3}, {"id": 4, "parent": 9}]})",
       "{ id: 1, name: \"thing\", at: [0, 0, 0], turn: [0, 0, 0], size: [1, 1, 1], parent: 0 }\n"
       "{ id: 2, name: \"thing\", at: [0, 0, 0], turn: [0, 0, 0], size: [1, 1, 1], parent: 1 }\n"
       "{ id: 3, name: \"thing\", at: [0, 0, 0], turn: [0, 0, 0], size: [1, 1, 1], parent: 0 }\n"
       "{ id: 4, name: \"thing\", at: [0, 0, 0], turn: [0, 0, 0], size: [1, 1, 1], parent: 0 }\n"},
      // A chain into a loop of three listed after it: the loop's first in list order goes on top.
      {R"({"things": [{"id": 5, "parent": 7}, {"id": 6, "parent": 8}, {"id": 7, "parent": 6}, {"id": 8, "parent": 7}]})",
       "{ id: 5, name: \"thing\", at: [0, 0, 0], turn: [0, 0, 0], size: [1, 1, 1], parent: 7 }\n"
       "{ id: 6, name: \"thing\", at: [0, 0, 0], turn: [0, 0, 0], size: [1, 1, 1], parent: 0 }\n"
       "{ id: 7, name: \"thing\", at: [0, 0, 0], turn: [0, 0, 0], size: [1, 1, 1], parent: 6 }\n"
       "{ id: 8, name: \"thing\", at: [0, 0, 0], turn: [0, 0, 0], size: [1, 1, 1], parent: 7 }\n"},
      // Rounded when written; seeds and details stay where a script number is exact.
      {R"({"things": [{"id": 3, "name": "", "kit": "fir", "seed": 1e300, "detail": -1e300,
           "at": [-0.00004, 1.23456, 2.5], "turn": [0, 45, 0], "size": [1, 1, 1]}]})",
       "{ id: 3, name: \"\", kit: \"fir\", detail: -9007199254740991, seed: 9007199254740991, at: [0, 1.2346, 2.5], "
       "turn: [0, 45, 0], size: [1, 1, 1], parent: 0 }\n"},
      {R"({"things": [{"id": 5, "name": "q\"\\</x>\u0001", "kit": "model:\u00e9", "at": [1e21, -1e-7, 12345.678911],
           "turn": [-180, 0.00005, -0.00005], "size": [-2, 0.1, 3]}]})",
       "{ id: 5, name: \"q\\\"\\\\<\\/x>\\u0001\", kit: \"model:\xC3\xA9\", detail: 1, seed: 1, "
       "at: [1000000000000000100000, 0, 12345.6789], turn: [-180, 0.0001, -0.0001], size: [-2, 0.1, 3], parent: 0 }\n"},
      {R"([{"id": 1}])", ""},
      {R"({"things": {"id": 1}})", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(written(read(c.json)), c.things) << c.json;
}

TEST(SceneDocument, EqualityComparesEveryFieldAndNaNEqualsNothing) {
  const std::vector<Thing> a = {kit_thing(1, "fir", {1, 2, 3}), group(2, {0, 0, 0})};
  EXPECT_TRUE(editor::things_equal(a, editor::things_to_vec(a)));
  for (int field = 0; field < 8; ++field) {
    std::vector<Thing> b = a;
    Thing& t = b[0];
    switch (field) {
      case 0: t.name = "fir "; break;
      case 1: t.kit.reset(); break;
      case 2: t.detail = 0; break;
      case 3: t.seed = 2; break;
      case 4: t.at[2] = std::nextafter(3.0, 4.0); break;
      case 5: t.turn[1] = 1; break;
      case 6: t.size[0] = std::numeric_limits<double>::quiet_NaN(); break;
      case 7: t.parent = 2; break;
    }
    EXPECT_FALSE(editor::things_equal(a, b)) << "field " << field;
  }
  std::vector<Thing> nan = a;
  nan[0].at[0] = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(editor::things_equal(nan, nan));
}

TEST(SceneDocument, RoundingKeepsWhatCannotBeScaled) {
  struct Case {
    double in, out;
  };
  for (const Case c : {Case{1.23456, 1.2346}, Case{-0.00004, 0}, Case{0.00005, 0.0001}, Case{-0.00005, -0.0001},
                       Case{1e300, 1e300}, Case{-std::numeric_limits<double>::infinity(),
                                                -std::numeric_limits<double>::infinity()}}) {
    EXPECT_EQ(editor::round_value(c.in), c.out) << c.in;
  }
  EXPECT_FALSE(std::signbit(editor::round_value(-0.00004)));
  EXPECT_TRUE(std::isnan(editor::round_value(std::numeric_limits<double>::quiet_NaN())));
}

TEST(SceneDocument, NewIdsGoAboveTheLargestOrIntoTheSmallestGap) {
  std::vector<Thing> things;
  EXPECT_EQ(Scene::add_thing(things, "fir", "fir", {1, 0, 0}), 1u);
  EXPECT_EQ(Scene::add_thing(things, std::nullopt, "group", {0, 0, 0}), 2u);
  EXPECT_FALSE(things[1].kit);
  things.push_back(group(4294967295u, {0, 0, 0}));
  EXPECT_EQ(Scene::add_thing(things, "cube", "cube", {0, 0, 0}), 3u);
  const std::optional<ThingId> copy = Scene::duplicate(things, 4294967295u);
  ASSERT_TRUE(copy);
  EXPECT_EQ(*copy, 4u);
}

TEST(SceneDocument, DuplicateCopiesTheSubtreeWithNewIdsUnderTheSameParent) {
  std::vector<Thing> things = {group(9, {0, 0, 0}), group(1, {1, 0, 0}, {0, 0, 0}, 9), kit_thing(2, "fir", {0, 0, 1}, 1),
                               kit_thing(5, "oak", {0, 0, 0})};
  things[1].name = "yard";
  ASSERT_EQ(Scene::duplicate(things, 1), std::optional<ThingId>(10));
  ASSERT_EQ(things.size(), 6u);
  EXPECT_EQ(things[4].id, 10u);
  EXPECT_EQ(things[4].name, "yard (copy)");
  EXPECT_EQ(things[4].parent, 9u);
  EXPECT_EQ(things[5].id, 11u);
  EXPECT_EQ(things[5].name, "fir");
  EXPECT_EQ(things[5].parent, 10u);
  EXPECT_EQ(Scene::duplicate(things, 42), std::nullopt);
}

TEST(SceneDocument, RemoveTakesEverythingUnderTheThing) {
  std::vector<Thing> things = {group(1, {0, 0, 0}), kit_thing(2, "fir", {0, 0, 0}, 1), kit_thing(3, "oak", {0, 0, 0}),
                               kit_thing(4, "oak", {0, 0, 0}, 2)};
  Scene::remove_with_descendants(things, 1);
  ASSERT_EQ(things.size(), 1u);
  EXPECT_EQ(things[0].id, 3u);
}

TEST(SceneDocument, ReparentKeepsTheWorldPosition) {
  Scene scene;
  scene.things = {group(1, {2, 0, 0}, {0, 90, 0}), kit_thing(2, "fir", {5, 0, 0}), kit_thing(3, "oak", {0, 0, 0}, 2)};
  EXPECT_TRUE(scene.reparent(2, 1));
  scene.round_values();
  EXPECT_EQ(scene.things[1].parent, 1u);
  expect_near(scene.things[1].at, {0, 0, 3});
  expect_near(editor::translation(scene.world_matrix(2)), {5, 0, 0}, 1e-4);
  // Its orientation follows the group: its own x axis now points along the world's -z.
  const editor::Mat4 world = scene.world_matrix(2);
  expect_near({world[0], world[1], world[2]}, {0, 0, -1});

  // Refused: under itself, under what's under it, under its present parent, things not there.
  const std::vector<Thing> before = scene.things;
  for (const auto& [id, parent] : {std::pair<ThingId, ThingId>{2, 2}, {2, 3}, {1, 3}, {2, 1}, {2, 8}, {8, 0}}) {
    EXPECT_FALSE(scene.reparent(id, parent)) << id << " under " << parent;
    EXPECT_TRUE(editor::things_equal(before, scene.things));
  }
  EXPECT_TRUE(scene.reparent(3, 0));
  expect_near(scene.things[2].at, {5, 0, 0}, 1e-4);
}

TEST(SceneDocument, SubtreeIsDepthFirstInListOrder) {
  Scene scene;
  scene.things = {kit_thing(3, "fir", {0, 0, 0}, 2), group(2, {0, 0, 0}), kit_thing(1, "oak", {0, 0, 0}),
                  kit_thing(4, "oak", {0, 0, 0}, 3)};
  std::vector<std::pair<ThingId, int>> rows;
  scene.subtree(0, 0, rows);
  const std::vector<std::pair<ThingId, int>> expected = {{2, 0}, {3, 1}, {4, 2}, {1, 0}};
  EXPECT_EQ(rows, expected);
}

TEST(SceneDocument, WorldMatricesChainParentsAndStopAtALoop) {
  Scene scene;
  Thing big = group(1, {10, 0, 0});
  big.size = {2, 2, 2};
  scene.things = {big, kit_thing(2, "fir", {1, 0, 0}, 1)};
  expect_near(editor::translation(scene.world_matrix(2)), {12, 0, 0});
  EXPECT_EQ(scene.world_matrix(77), editor::kIdentityMatrix);
  // A loop can only be made by hand; the walk stops where it meets a thing again.
  scene.things[0].parent = 2;
  expect_near(editor::translation(scene.world_matrix(2)), {12, 0, 0});
}

TEST(SceneDocument, AllWorldMatricesAtOnceAreEachThingsOwn) {
  // Listed children first; one under a thing that isn't there; a loop set by hand, and a thing
  // under one of the loop's.
  Scene scene;
  scene.things = {kit_thing(3, "fir", {1, 0, 0}, 2), group(2, {0, 2, 0}, {0, 90, 0}, 1), group(1, {5, 0, 0}),
                  kit_thing(4, "oak", {0, 0, 1}, 99), group(5, {1, 0, 0}, {0, 0, 30}, 6),
                  group(6, {0, 1, 0}, {45, 0, 0}, 5), kit_thing(7, "rock", {0, 0, 2}, 6)};
  const auto worlds = scene.world_matrices();
  ASSERT_EQ(worlds.size(), scene.things.size());
  for (const Thing& thing : scene.things) {
    const editor::Mat4 one = scene.world_matrix(thing.id);
    for (size_t i = 0; i < 16; ++i) EXPECT_NEAR(worlds.at(thing.id)[i], one[i], 1e-12) << thing.id << " at " << i;
  }
  expect_near(editor::translation(worlds.at(3)), {5, 2, -1});
}

// A parent chain 20,000 deep, each a step along x from its parent, is read whole and framed.
TEST(PageScene, ADeepChainOfParentsIsReadInOnePass) {
  constexpr int kDepth = 20'000;
  std::string block = "/* maker: scene */\nconst SCENE = { things: [\n";
  for (int id = 1; id <= kDepth; ++id) block += common::format("{{ id: {}, at: [1, 0, 0], parent: {} }},\n", id, id - 1);
  block += "] };\n/* maker: end */\n";
  const Scene scene = editor::page_scene("<script>" + block + "</script>");
  ASSERT_EQ(scene.things.size(), size_t{kDepth});
  EXPECT_EQ(scene.things.back().parent, ThingId{kDepth - 1});
  expect_near(editor::translation(scene.world_matrix(kDepth)), {kDepth, 0, 0});
  Scene taken = scene;
  Scene::remove_with_descendants(taken.things, 2);
  EXPECT_EQ(taken.things.size(), 1u);
}

TEST(PageScene, ReadsTheBlockAndWhetherThePageBuildsIt) {
  const std::string block =
      "/* maker: scene */\nconst SCENE = { things: [ { id: 1, kit: \"fir\", at: [1.23456, 0, 0] } ] };\n"
      "// krScene.build(\n/* maker: end */\n";
  struct Case {
    std::string page;
    size_t things;
    bool builds;
    std::optional<std::string> unreadable;
  };
  const Case cases[] = {
      {"<script>" + block + "</script>", 1, false, {}},
      {"<script>" + block + "krScene.build(M3, SCENE, m);</script>", 1, true, {}},
      {"<script>/* maker: scene */\nconst SCENE = null;\n/* maker: end */\n</script>", 0, false, {}},
      {"<script>krScene.build(M3, SCENE, m);</script>", 0, true, {}},
      // A block that can't be read is no scene to edit: the error is kept for the screen.
      {"<script>/* maker: scene */\nthrow new Error('no');\n/* maker: end */\n</script>", 0, false, "no"},
      {"<script>/* maker: scene */\nconst SCENE = { things: [ { id: 1 } ] ;\n/* maker: end */\n</script>", 0, false,
       "Unexpected token ';'"},
      {"<script>/* maker: scene */\nfor (;;) {}\n/* maker: end */\n</script>", 0, false,
       "the block ran for more than 3 seconds"},
      // A name written by hand that holds the end marker ends the block inside a string.
      {"<script>/* maker: scene */\nconst SCENE = { things: [ { id: 1, name: \"a /* maker: end */ b\" } ] };\n"
       "/* maker: end */\n</script>",
       0, false, "unexpected end of string"},
  };
  for (const Case& c : cases) {
    const Scene scene = editor::page_scene(c.page);
    EXPECT_EQ(scene.things.size(), c.things) << c.page;
    EXPECT_EQ(scene.page_builds_scene, c.builds) << c.page;
    EXPECT_EQ(scene.unreadable, c.unreadable) << c.page;
    EXPECT_TRUE(editor::things_equal(scene.things, scene.saved));
  }
  // Read rounded, so a value written by hand with more digits is no change.
  EXPECT_EQ(editor::page_scene(cases[0].page).things[0].at[0], 1.2346);
  // An empty scene is framed from the origin at 8 / sin(0.45) x 1.15.
  const Scene empty = editor::page_scene("");
  EXPECT_EQ(empty.camera.target, (editor::Vec3{0, 0, 0}));
  EXPECT_NEAR(empty.camera.distance, 21.15, 0.01);
  EXPECT_EQ(empty.tool, editor::SceneTool::move);
}

}  // namespace
