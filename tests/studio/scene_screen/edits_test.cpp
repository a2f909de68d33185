// The scene's edits on a studio with an open game: each remembers for undo and ends in the commit
// that keeps the "scene" change in step with the page.
#include <gtest/gtest.h>

#include <algorithm>

#include "editor/block.h"
#include "studio/scene_screen/scene_screen.h"
#include "studio/games_folder.h"

namespace {

using editor::ThingId;
using editor::Vec3;

class SceneEdits : public testing::Test {
 protected:
  void SetUp() override {
    const std::string scene_block = studio_test::block(
        "scene", "const SCENE = { things: [ { id: 1, name: \"fir\", kit: \"fir\", at: [3.25, 0, 0] }, "
                 "{ id: 2, name: \"yard\", at: [0, 0, 0] } ] };");
    studio_test::add_game(temp, "games", "kova", studio_test::page("Kova", scene_block + "krScene.build(M3, SCENE, m);"));
    ASSERT_TRUE(studio.open_games_folder(temp.path() / "games"));
    ASSERT_TRUE(studio.game);
  }

  editor::Scene& scene() { return studio.scene; }
  const text::PageChange* change() const {
    const auto& changes = studio.game->changes;
    const auto found = std::ranges::find(changes, "scene", &text::PageChange::name);
    return found == changes.end() ? nullptr : &*found;
  }
  const editor::Thing& thing(ThingId id) { return *scene().find(id); }

  TempFolder temp;
  studio::Studio studio = studio_test::make_studio(temp.path() / "app");
};

TEST_F(SceneEdits, TheCommitSetsTheChangeAndUndoBackToThePageRemovesIt) {
  EXPECT_TRUE(scene().page_builds_scene);
  EXPECT_EQ(studio.screen, studio::StudioScreen::scene);
  EXPECT_EQ(studio.game->changes.size(), 0u);
  scene_screen::undo(studio);  // nothing to undo: nothing happens
  EXPECT_EQ(change(), nullptr);

  scene().selection = 1;
  scene_screen::duplicate_selection(studio);
  ASSERT_EQ(scene().things.size(), 3u);
  EXPECT_EQ(scene().selection, std::optional<ThingId>(3));
  EXPECT_EQ(thing(3).name, "fir (copy)");
  EXPECT_EQ(thing(3).at[0], 4.25);
  ASSERT_NE(change(), nullptr);
  EXPECT_EQ(change()->text, editor::scene_block_text(scene().things));

  // Undo of the copy: the copy's selection goes with it, and the page's things need no change.
  scene_screen::undo(studio);
  EXPECT_EQ(scene().things.size(), 2u);
  EXPECT_EQ(scene().selection, std::nullopt);
  EXPECT_EQ(change(), nullptr);
  scene_screen::redo(studio);
  EXPECT_EQ(scene().things.size(), 3u);
  ASSERT_NE(change(), nullptr);

  // An edit after an undo empties the redo list.
  scene_screen::undo(studio);
  scene_screen::add_group(studio);
  EXPECT_TRUE(scene().history.redo.empty());
}

TEST_F(SceneEdits, UndoKeepsThreeHundredSteps) {
  scene().selection = 1;
  for (int i = 0; i < 301; ++i) {
    scene_screen::remember_for_undo(studio);
    scene().find(1)->at[1] = i + 1;
    scene_screen::commit(studio);
  }
  EXPECT_EQ(scene().history.undo.size(), 300u);
  for (int i = 0; i < 400; ++i) scene_screen::undo(studio);
  EXPECT_EQ(thing(1).at[1], 1);  // the state after the first edit; before it is gone
  EXPECT_EQ(scene().history.redo.size(), 300u);
  // A remember with no change since the last one adds nothing and keeps the redo list.
  scene_screen::remember_for_undo(studio);
  scene_screen::remember_for_undo(studio);
  EXPECT_EQ(scene().history.undo.size(), 1u);
  scene_screen::remember_for_undo(studio);
  EXPECT_EQ(scene().history.undo.size(), 1u);
}

TEST_F(SceneEdits, GroupsAndKitThingsArePlacedOnHalfStepsWhenAsked) {
  scene().camera.target = {1.3, 0.2, -0.76};
  scene_screen::add_group(studio);
  const editor::Thing& group = thing(*scene().selection);
  EXPECT_EQ(group.name, "group");
  EXPECT_FALSE(group.kit);
  EXPECT_EQ(group.at, (Vec3{1.5, 0, -1}));

  struct Case {
    const char* kit;
    bool snap;
    Vec3 at;
    const char* name;
  };
  scene().model_names = {"boat"};
  for (const Case& c : {Case{"cube", true, {2.5, 0, 1.5}, "cube"}, Case{"cube", false, {2.26, 0, 1.74}, "cube"},
                        Case{"model:boat", false, {2.26, 0, 1.74}, "boat"}, Case{"tree", false, {2.26, 0, 1.74}, "tree"}}) {
    scene().snap = c.snap;
    scene_screen::place_kit_thing(studio, c.kit, {2.26, 0, 1.74});
    const editor::Thing& placed = thing(*scene().selection);
    EXPECT_EQ(placed.at, c.at) << c.kit;
    EXPECT_EQ(placed.name, c.name);
    EXPECT_EQ(placed.kit, std::optional<std::string>(c.kit));
  }
  // The bench's kit, then "cube", then the game's own models; with no bench only the last two.
  const std::vector<scene_screen::KitEntry> expected = {{"cube", "cube", "shapes"}, {"model:boat", "boat", "this game's"}};
  const std::vector<scene_screen::KitEntry> listed = scene_screen::kit_list(studio);
  ASSERT_EQ(listed.size(), 27u);
  EXPECT_EQ(listed.front(), (scene_screen::KitEntry{"fir", "fir", "trees"}));
  EXPECT_EQ(std::vector(listed.end() - 2, listed.end()), expected);
  studio.bench.reset();
  EXPECT_EQ(scene_screen::kit_list(studio), expected);
}

TEST_F(SceneEdits, ReparentAndDelete) {
  const size_t steps = scene().history.undo.size();
  EXPECT_TRUE(scene_screen::reparent(studio, 1, 2));
  EXPECT_EQ(thing(1).parent, 2u);
  // Refused under itself or what's under it: no undo step, no change.
  const std::string before = change()->text;
  EXPECT_FALSE(scene_screen::reparent(studio, 2, 1));
  EXPECT_EQ(scene().history.undo.size(), steps + 1);
  EXPECT_EQ(change()->text, before);

  scene().selection = 2;
  scene_screen::delete_selection(studio);
  EXPECT_TRUE(scene().things.empty());
  EXPECT_EQ(scene().selection, std::nullopt);
  scene_screen::delete_selection(studio);  // nothing selected: no step
  EXPECT_EQ(scene().history.undo.size(), steps + 2);
  scene_screen::undo(studio);
  ASSERT_EQ(scene().things.size(), 2u);
  EXPECT_EQ(thing(1).id, 1u);
  EXPECT_EQ(thing(2).id, 2u);
}

TEST_F(SceneEdits, ASaveTakesTheThingsAsThePagesCopy) {
  scene().selection = 1;
  scene_screen::duplicate_selection(studio);
  ASSERT_TRUE(studio.save());
  EXPECT_TRUE(studio.game->changes.empty());
  EXPECT_TRUE(editor::things_equal(scene().saved, scene().things));
  // The page now holds the block, and a new scene read from it has the three things.
  EXPECT_EQ(scene_screen::show_page_scene(studio.game->page).things.size(), 3u);
  scene_screen::undo(studio);
  EXPECT_NE(change(), nullptr);
}

}  // namespace
