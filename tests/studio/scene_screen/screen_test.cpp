// The scene screen built in-process from scripted input: placing from the palette, picking and
// handle drags in the view, the inspector's fields, the keys and the hierarchy's drops.
#include <gtest/gtest.h>

#include <algorithm>

#include "editor/handles.h"
#include "studio/driver.h"
#include "studio/games_folder.h"
#include "studio/scene_screen/scene_screen.h"

namespace {

using editor::ThingId;
using editor::Vec3;

class SceneScreen : public testing::Test {
 protected:
  void SetUp() override {
    const std::string scene_block = studio_test::block(
        "scene", "const SCENE = { things: [ { id: 1, name: \"yard\", at: [0, 0, 0] }, "
                 "{ id: 2, name: \"cube\", kit: \"cube\", at: [0, 0, 0], parent: 1 } ] };");
    studio_test::add_game(temp, "games", "kova", studio_test::page("Kova", scene_block));
    ASSERT_TRUE(studio.open_games_folder(temp.path() / "games"));
    studio.screen = studio::StudioScreen::scene;
    driver.frame();
  }

  editor::Scene& scene() { return studio.scene; }
  // The view as the last frame arranged it: the header grows a line once there is a change.
  ui::Rect view() const { return driver.rect("scene.view").value_or(ui::Rect{}); }
  ui::Point view_point(double x, double y) const {
    return {view().x + static_cast<float>(x), view().y + static_cast<float>(y)};
  }
  ui::Point centre() const { return {view().x + view().width / 2, view().y + view().height / 2}; }

  // A press at one place, then a release at another a frame later.
  void press_and_release(ui::Point from, ui::Point to, bool alt = false) {
    ui::UiInput press = studio_test::Driver::at(from);
    press.left_pressed = press.left_down = true;
    press.alt = alt;
    driver.frame(press);
    ui::UiInput release = studio_test::Driver::at(to);
    release.left_released = true;
    release.alt = alt;
    driver.frame(release);
  }
  // Clicks a field where it lies now, empties it, types the text and presses the key.
  void enter(std::string_view field, std::string text, ui::UiKey::Kind key) {
    driver.frame();
    driver.click(field);
    keys({ui::UiKey::SelectAll, ui::UiKey::Backspace});
    keys({}, std::move(text));
    keys({key});
  }
  void keys(std::vector<ui::UiKey> keys, std::string text = "") {
    ui::UiInput input = studio_test::Driver::at(driver.ui().input.mouse);
    input.keys = std::move(keys);
    input.text = std::move(text);
    driver.frame(input);
  }

  TempFolder temp;
  studio::Studio studio = studio_test::make_studio(temp.path() / "app");
  studio_test::Driver driver{studio, 2};
};

TEST_F(SceneScreen, APaletteClickPlacesUnderTheTargetAndADropOnTheGround) {
  scene().camera.target = {1.3, 0, 2.6};
  driver.click("asset:fir");  // the bench's kit comes first in the palette
  ASSERT_EQ(scene().things.size(), 3u);
  EXPECT_EQ(scene().things.back().at, (Vec3{1.3, 0, 2.6}));
  EXPECT_EQ(scene().selection, std::optional<ThingId>(scene().things.back().id));
  EXPECT_FALSE(scene().palette_drag);
  driver.frame();  // arranged again under the header's line of changes

  // Dropped on the view: where the ray meets the ground.
  const ui::Rect item = *driver.rect("asset:fir");
  press_and_release({item.x + 2, item.y + 2}, centre());
  ASSERT_EQ(scene().things.size(), 4u);
  EXPECT_NEAR(scene().things.back().at[0], 1.3, 1e-3);
  EXPECT_NEAR(scene().things.back().at[2], 2.6, 1e-3);

  // Over the sky, or outside the view: nothing, and the drag is over.
  scene().camera.pitch = 0.1;
  press_and_release({item.x + 2, item.y + 2}, view_point(view().width / 2, 2));
  press_and_release({item.x + 2, item.y + 2}, {1, 1});
  EXPECT_EQ(scene().things.size(), 4u);
  EXPECT_FALSE(scene().palette_drag);
}

TEST_F(SceneScreen, PickingWithTheLeftButtonButNeverWithAlt) {
  scene().model_boxes["cube|1|1"] = {-0.5, 0, -0.5, 0.5, 1, 0.5};
  scene().camera.target = {0, 0.5, 0};
  driver.frame();
  press_and_release(centre(), centre(), true);
  EXPECT_EQ(scene().selection, std::nullopt);
  press_and_release(centre(), centre());
  EXPECT_EQ(scene().selection, std::optional<ThingId>(2));
  // The view tool pans and keeps the selection.
  scene().tool = editor::SceneTool::view;
  press_and_release(centre(), view_point(view().width / 2 + 40, view().height / 2));
  EXPECT_EQ(scene().selection, std::optional<ThingId>(2));
  EXPECT_NE(scene().camera.target, (Vec3{0, 0.5, 0}));
  // With the move tool, a click on empty ground clears it.
  scene().tool = editor::SceneTool::move;
  press_and_release(view_point(5, view().height - 5), view_point(5, view().height - 5));
  EXPECT_EQ(scene().selection, std::nullopt);
}

TEST_F(SceneScreen, AGrabThatMovesNothingLeavesNoUndoStepAndADragOneStep) {
  scene().selection = 2;
  driver.frame();
  const auto shapes = editor::handle_shapes(scene(), 2, editor::SceneTool::move, scene().camera, view().width,
                                            view().height);
  ASSERT_EQ(shapes.size(), 3u);
  const ui::Point end = view_point(shapes[0].to.x, shapes[0].to.y);
  press_and_release(end, end);
  EXPECT_TRUE(scene().history.undo.empty());
  EXPECT_FALSE(scene().handle_drag);
  EXPECT_TRUE(studio.game->changes.empty());

  press_and_release(end, {end.x + 30, end.y});
  EXPECT_EQ(scene().history.undo.size(), 1u);
  EXPECT_GT(scene().find(2)->at[0], 0.1);
  EXPECT_EQ(studio.game->changes.size(), 1u);
}

TEST_F(SceneScreen, TheInspectorsFields) {
  scene().selection = 2;
  driver.frame();
  struct Case {
    std::string text;
    ui::UiKey::Kind key;
    double scale_y;
  };
  for (const Case& c : {Case{"2.5", ui::UiKey::Tab, 2.5}, Case{"0", ui::UiKey::Enter, 0.001},
                        Case{"-0.0004", ui::UiKey::Enter, 0.001}, Case{" 3 ", ui::UiKey::Enter, 3},
                        Case{"abc", ui::UiKey::Enter, 3}, Case{"inf", ui::UiKey::Enter, 3},
                        Case{"nan", ui::UiKey::Enter, 3}}) {
    enter("ins.scale.y", c.text, c.key);
    ASSERT_TRUE(scene().find(2));
    EXPECT_EQ(scene().find(2)->size[1], c.scale_y) << c.text;
  }
  const size_t steps = scene().history.undo.size();
  for (const char* name : {"   ", "cube"}) enter("ins.name", name, ui::UiKey::Enter);
  EXPECT_EQ(scene().find(2)->name, "cube");
  EXPECT_EQ(scene().history.undo.size(), steps);
  enter("ins.name", " tree ", ui::UiKey::Enter);
  EXPECT_EQ(scene().find(2)->name, "tree");

  // Seeds: − at 1 stays 1 and still commits; + counts up.
  driver.frame();
  const size_t before_seed = scene().history.undo.size();
  driver.click("ins.seed-");
  EXPECT_EQ(scene().find(2)->seed, 1);
  EXPECT_EQ(scene().history.undo.size(), before_seed + 1);
  driver.click("ins.seed+");
  EXPECT_EQ(scene().find(2)->seed, 2);
  driver.click("ins.detail:2");
  EXPECT_EQ(scene().find(2)->detail, 2);
  // A group has no detail and seed rows.
  scene().selection = 1;
  driver.frame();
  EXPECT_FALSE(driver.rect("ins.seed+"));
}

TEST_F(SceneScreen, KeysGoToTheFocusedFieldFirst) {
  scene().selection = 2;
  scene().tool = editor::SceneTool::view;
  driver.frame();
  driver.click("ins.name");
  keys({}, "w");
  EXPECT_EQ(scene().tool, editor::SceneTool::view);
  EXPECT_EQ(scene().inspector.texts[0], "cubew");
  press_and_release(centre(), centre());  // a click in the view takes the focus
  EXPECT_FALSE(driver.ui().focus);
  keys({}, "W");
  EXPECT_EQ(scene().tool, editor::SceneTool::move);
  keys({}, "e");
  EXPECT_EQ(scene().tool, editor::SceneTool::turn);
  // Backspace with nothing selected changes nothing.
  scene().selection.reset();
  keys({ui::UiKey::Backspace});
  EXPECT_EQ(scene().things.size(), 2u);
  EXPECT_TRUE(scene().history.undo.empty());
}

TEST_F(SceneScreen, DroppingARowOnItsOwnChildIsRefusedAndBelowTheRowsGoesToTheTop) {
  const auto row = [this](std::string_view id) {
    driver.frame();
    const ui::Rect r = driver.rect(id).value_or(ui::Rect{});
    return ui::Point{r.x + 4, r.y + 4};
  };
  press_and_release(row("row:1"), row("row:2"));
  EXPECT_EQ(studio.status, std::optional<std::string>("It can't go under itself, or under what's under it."));
  EXPECT_EQ(scene().find(2)->parent, 1u);
  const ui::Point cube = row("row:2");
  press_and_release(cube, {cube.x, cube.y + 60});
  EXPECT_EQ(scene().find(2)->parent, 0u);
  press_and_release(row("row:2"), row("row:1"));
  EXPECT_EQ(scene().find(2)->parent, 1u);
}

}  // namespace
