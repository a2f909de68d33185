// A game whose marked blocks don't run on their own: the studio says which and why, takes no
// edit of them, and a save of the other changes leaves each such block byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "studio/bench.h"
#include "studio/driver.h"
#include "studio/games_folder.h"
#include "studio/scene_screen/scene_screen.h"
#include "val/write.h"

namespace {

using studio_test::block;

const std::string kBodies = block("bodies build=b looks=L", "const L = { one: {} };\nfunction b(m) { m.box(0, 0, 0, 1, 1, 1, 0x808080); }");
const std::string kPoses = block("poses", "const POSES = { walk1: {} };");

struct BlockCase {
  std::string label;
  std::string kept;     // the page's text that no save may change
  std::string others;   // the rest of the page's blocks
  std::string status;   // what the status starts with once the game is open
  std::string poses;    // what the poses screen shows in its place, when it says why
};

TEST(UnreadableBlocks, AreSaidWhyAndNeverReplaced) {
  const BlockCase cases[] = {
      {"a scene that throws",
       block("scene", "const SCENE = { things: [ { id: 1, kit: \"fir\" } ] };\nthrow new Error(\"no\");"), "",
       "This game's scene block doesn't run on its own: no", ""},
      {"a scene name that holds the end marker",
       block("scene", "const SCENE = { things: [ { id: 1, name: \"a /* maker: end */ b\" } ] };"), "",
       "This game's scene block doesn't run on its own: ", ""},
      {"poses that loop", block("poses", "for (;;) {}\nconst POSES = {};"), kBodies,
       "This game's poses block doesn't run on its own: the block ran for more than 3 seconds",
       "This game's poses block doesn't run on its own: the block ran for more than 3 seconds"},
      {"poses that loop in a native step the engine's check never reaches",
       block("poses", "var t = new Float64Array(2e6); for (;;) t.sort();\nconst POSES = {};"), kBodies,
       "This game's poses block doesn't run on its own: the block ran for more than 3 seconds",
       "This game's poses block doesn't run on its own: the block ran for more than 3 seconds"},
      {"bodies that loop", block("bodies build=b looks=L", "for (;;) {}"), kPoses, "", "Couldn't read Kova's bodies: "},
      {"a profile that throws", block("profile", "const PROFILE = missing.floor;"), "",
       "This game's profile block doesn't run on its own: missing is not defined", ""},
  };
  for (const BlockCase& c : cases) {
    SCOPED_TRACE(c.label);
    TempFolder temp;
    studio_test::write_engine(temp, "games");
    studio_test::add_game(temp, "games", "kova", studio_test::page("Kova", c.kept + c.others));
    studio::Studio studio = studio_test::make_studio(temp.path() / "app");
    ASSERT_TRUE(studio.open_games_folder(temp.path() / "games"));
    ASSERT_TRUE(studio.game);
    if (!c.status.empty()) {
      ASSERT_TRUE(studio.status);
      EXPECT_TRUE(studio.status->starts_with(c.status)) << *studio.status;
      EXPECT_TRUE(studio.status_warning);
    }
    if (!c.poses.empty()) {
      const val::JsonValue* none = studio.poses_state.get("none");
      ASSERT_TRUE(none != nullptr && none->as_string());
      EXPECT_TRUE(none->as_string()->starts_with(c.poses)) << *none->as_string();
    }

    // Every way of editing the scene finds nothing to edit.
    studio.screen = studio::StudioScreen::scene;
    studio_test::Driver driver{studio, 1};
    driver.frame();
    const bool scene_kept = studio.scene.unreadable.has_value();
    EXPECT_EQ(!driver.rect("scene.view"), scene_kept);
    scene_screen::add_group(studio);
    scene_screen::place_kit_thing(studio, "fir", {1, 0, 1});
    EXPECT_EQ(studio.scene.things.empty(), scene_kept);

    // The bench goes on answering: a looping block never reached it, or stopped only the bench
    // it ran on, which was started anew.
    const Result<val::JsonValue> ok = studio::bench_ask(studio, "KRBench.ok");
    EXPECT_TRUE(ok && val::JsonValue::eq(*ok, true));

    studio.set_change("poses", "const POSES = {};");
    studio.put_setup();
    ASSERT_TRUE(studio.save());
    EXPECT_TRUE(studio.status->starts_with("Saved ")) << *studio.status;
    const std::string saved = temp.read("games/kova/index.html");
    EXPECT_TRUE(saved.contains(c.kept)) << saved;
    EXPECT_TRUE(saved.contains("/* maker: camera */")) << saved;
  }
}

// Bodies that loop on the bench are their game's fault alone: the message names that game, and
// the folder's other games open on a bench that answers and draws their bodies.
TEST(UnreadableBlocks, BodiesThatLoopStopOnlyTheirOwnGame) {
  TempFolder temp;
  studio_test::write_engine(temp, "games");
  studio_test::add_game(temp, "games", "alpha", studio_test::page("Alpha", kPoses + block("bodies build=b looks=L", "for (;;) {}")));
  studio_test::add_game(temp, "games", "zeta", studio_test::page("Zeta", kPoses + kBodies));
  studio::Studio studio = studio_test::make_studio(temp.path() / "app");
  ASSERT_TRUE(studio.open_games_folder(temp.path() / "games"));
  ASSERT_EQ(studio.game->id, "alpha");
  const val::JsonValue* none = studio.poses_state.get("none");
  ASSERT_TRUE(none != nullptr && none->as_string());
  EXPECT_TRUE(none->as_string()->starts_with("Couldn't read Alpha's bodies: the page's script ran for more than"))
      << *none->as_string();

  ASSERT_TRUE(studio.open_game("zeta"));
  EXPECT_TRUE(studio.game->unreadable.empty()) << studio.game->unreadable.front().why;
  const val::JsonValue* ok = studio.poses_state.get("ok");
  EXPECT_TRUE(ok != nullptr && val::JsonValue::eq(*ok, true)) << val::to_script(studio.poses_state);
  EXPECT_FALSE(studio.status.value_or("").contains("bodies")) << *studio.status;
}

}  // namespace
