// The change list, the leave guard, saving and putting the setup answers into the page.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "games_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using studio_test::add_game;
using studio_test::block;
using studio_test::make_studio;
using studio_test::page;

// Lists the changes as "name=text" in list order, so one comparison covers names, texts and order.
// A game must be open.
std::vector<std::string> names_of(const studio::Studio& studio) {
  std::vector<std::string> names;
  for (const auto& change : studio.game->changes) names.push_back(change.name + "=" + change.text);
  return names;
}

// A games folder with one game, opened in a studio whose clock the test moves.
class StudioChanges : public testing::Test {
 protected:
  // The engine has to be in the games folder before a test opens it. The opening itself is left to
  // open(), as each test brings its own page.
  void SetUp() override {
    fs::create_directories(temp_.path() / "games");
    studio_test::write_engine(temp_, "games");
  }
  // The test's clock is put in only after the folder is open. The lambda reads clock_ at each
  // call, so a test moves time just by assigning to it.
  void open(const std::string& text) {
    add_game(temp_, "games", "kova", text);
    ASSERT_TRUE(studio_.open_games_folder(temp_.path() / "games"));
    studio_.now = [this] { return clock_; };
  }

  TempFolder temp_;
  studio::Studio studio_ = make_studio(temp_.path() / "app");
  studio::Clock::time_point clock_{100s};
};

TEST_F(StudioChanges, OneEntryABlockInFirstChangedOrder) {
  studio_.set_change("scene", "lost");  // no game open: no trace
  open(page("Kova"));
  EXPECT_TRUE(studio_.game->changes.empty());
  studio_.set_change("scene", "a");
  studio_.set_change("poses", "b");
  // A second change to a block replaces its text where it stands: scene keeps its first place and
  // becomes "scene=c", ahead of "poses=b".
  studio_.set_change("scene", "c");
  EXPECT_EQ(names_of(studio_), (std::vector<std::string>{"scene=c", "poses=b"}));
  // No text means that the block has no change. For camera, which was never listed, this does
  // nothing; for scene it removes the entry.
  studio_.set_change("camera", std::nullopt);
  studio_.set_change("scene", std::nullopt);
  EXPECT_EQ(names_of(studio_), (std::vector<std::string>{"poses=b"}));
}

TEST_F(StudioChanges, TheGuardWarnsOnceAndLetsTheSameStepThroughWithinSixSeconds) {
  open(page("Kova"));
  EXPECT_TRUE(studio_.may_leave());  // nothing to lose
  studio_.set_change("scene", "a");
  studio_.set_change("poses", "b");
  const char* warning = "There are changes not saved (scene, poses). Save them, or do that again to leave them.";
  // A step let through uses its warning up. The warning at 0 ms lets 5000 through, so the second
  // step at 5000 warns anew. 12000 is 7000 ms after that one, too late, and warns again, which
  // lets 12001 through. 20000 has no warning standing and sets one, and 10000, earlier than it,
  // passes.
  const struct {
    std::chrono::milliseconds at;
    bool lets_go;
  } steps[] = {{0ms, false}, {5000ms, true}, {5000ms, false}, {12000ms, false}, {12001ms, true},
               {20000ms, false}, {10000ms, true}};  // the last: a clock gone backwards counts as no time
  for (const auto& step : steps) {
    // Without this the last warning's text would still be in the status, and a step let through
    // could not be seen to say nothing.
    studio_.clear_status();
    clock_ = studio::Clock::time_point(100s + step.at);
    EXPECT_EQ(studio_.may_leave(), step.lets_go) << step.at.count();
    EXPECT_EQ(studio_.status, step.lets_go ? std::nullopt : std::optional<std::string>(warning)) << step.at.count();
    if (!step.lets_go) {
      EXPECT_TRUE(studio_.status_warning);
    }
  }
  // A warning forgotten by an empty list: the next step is let through at once.
  EXPECT_FALSE(studio_.may_leave());
  // Taking back both changes empties the list, and may_leave then also drops the standing warning,
  // so it can't let a later, unrelated change go unsaved.
  studio_.set_change("scene", std::nullopt);
  studio_.set_change("poses", std::nullopt);
  EXPECT_TRUE(studio_.may_leave());
  EXPECT_FALSE(studio_.leave_warning.has_value());
}

TEST_F(StudioChanges, SwitchingFoldersOrMakingOneAsksTheGuard) {
  open(page("Kova"));
  fs::create_directories(temp_.path() / "other");
  studio_.set_change("scene", "a");
  // A warned step still returns success, as being asked to repeat it is no error. Only the
  // unchanged folder path shows that the switch didn't happen.
  EXPECT_TRUE(studio_.switch_games_folder(temp_.path() / "other"));  // warned: nothing happens
  EXPECT_EQ(studio_.games_folder->path, temp_.path() / "games");
  // Seven seconds is past the six allowed, so the next step is warned afresh, and that new warning
  // is what lets the step one second later through.
  clock_ += 7s;
  EXPECT_TRUE(studio_.make_games_folder(temp_.path() / "new"));  // too late: warned again
  EXPECT_FALSE(fs::exists(temp_.path() / "new"));
  EXPECT_EQ(studio_.game->id, "kova");
  clock_ += 1s;
  EXPECT_TRUE(studio_.make_games_folder(temp_.path() / "new"));
  EXPECT_EQ(studio_.games_folder->path, temp_.path() / "new");
  EXPECT_FALSE(studio_.game.has_value());
}

TEST_F(StudioChanges, ASaveWritesEveryChangeAndEmptiesTheList) {
  open(page("Kova", block("scene", "const SCENE = 1;")));
  // A marker text: a save with no changes must succeed without touching the status.
  studio_.status = "kept";
  ASSERT_TRUE(studio_.save());  // nothing to save: nothing happens
  EXPECT_EQ(studio_.status, "kept");

  studio_.set_change("scene", "const SCENE = 2;");
  // The page was given a scene block but no poses block, so this save has to replace one block and
  // add the other.
  studio_.set_change("poses", "const POSES = 3;");
  ASSERT_TRUE(studio_.save());
  EXPECT_EQ(studio_.status, "Saved scene, poses into kova/index.html.");
  EXPECT_FALSE(studio_.status_warning);
  EXPECT_TRUE(studio_.game->changes.empty());
  const std::string saved = temp_.read("games/kova/index.html");
  // The held page must match the file exactly, as the next save compares the two before it writes.
  EXPECT_EQ(saved, studio_.game->page);
  EXPECT_TRUE(saved.contains("/* maker: scene */const SCENE = 2;/* maker: end */")) << saved;
  EXPECT_TRUE(saved.contains("const POSES = 3;")) << saved;

  // A second save with new edits works: the held text is the one the first save wrote.
  studio_.set_change("scene", "const SCENE = 4;");
  ASSERT_TRUE(studio_.save());
  EXPECT_TRUE(temp_.read("games/kova/index.html").contains("const SCENE = 4;"));
}

TEST_F(StudioChanges, APageChangedOnDiskIsNotOverwritten) {
  open(page("Kova"));
  // Changes the file behind the studio's back, while the game still holds the text it was opened
  // with. The refused save must leave all three as they were: the file with the outside edit, the
  // change list with the scene, and the held page.
  temp_.write("games/kova/index.html", page("Kova, edited elsewhere"));
  studio_.set_change("scene", "const SCENE = 2;");
  const Result<void> saved = studio_.save();
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(),
            "the page changed on this computer since it was opened. Nothing was saved: open it again");
  EXPECT_EQ(temp_.read("games/kova/index.html"), page("Kova, edited elsewhere"));
  EXPECT_EQ(names_of(studio_), (std::vector<std::string>{"scene=const SCENE = 2;"}));
  EXPECT_EQ(studio_.game->page, page("Kova"));
}

TEST_F(StudioChanges, ACrlfPageKeepsItsLineEnds) {
  open("<!doctype html>\r\n<title>Kova</title>\r\n<script>\r\nlet a = 1;\r\n</script>\r\n");
  // The change comes with bare line feeds, as the studio's blocks do, and the save must turn them
  // into the page's own line ends.
  studio_.set_change("scene", "\nconst SCENE = {\n};\n");
  ASSERT_TRUE(studio_.save());
  const std::string saved = temp_.read("games/kova/index.html");
  EXPECT_TRUE(saved.contains("\r\nconst SCENE = {\r\n};\r\n")) << saved;
  // Finds only a bare line feed after the brace, since a converted line has a carriage return
  // between the two.
  EXPECT_FALSE(saved.contains("{\n")) << saved;
}

TEST_F(StudioChanges, PuttingTheAnswersChangesOnlyBlocksThatDiffer) {
  open(page("Kova"));
  // The answers only go into the change list, profile before camera; the file stays as it is until
  // the save.
  studio_.put_setup();
  ASSERT_EQ(studio_.game->changes.size(), 2u);
  EXPECT_EQ(studio_.game->changes[0].name, "profile");
  EXPECT_EQ(studio_.game->changes[1].name, "camera");
  EXPECT_EQ(studio_.status, "The profile and camera blocks are ready to save into kova.");
  ASSERT_TRUE(studio_.save());
  EXPECT_EQ(studio_.status, "Saved profile, camera into kova/index.html.");

  // The saved page now holds these very blocks, so putting the same answers again finds no
  // difference and lists nothing.
  studio_.put_setup();
  EXPECT_TRUE(studio_.game->changes.empty());
  EXPECT_EQ(studio_.status, "kova already has these answers.");

  // Answers put and then taken back leave no change behind.
  studio_.setup.set("fps", 30);
  // Only one of the two blocks differs at 30 fps, so one entry is listed. Back at 60 the block
  // equals the saved page again, and put_setup must take the earlier entry out, not merely add
  // none.
  studio_.put_setup();
  EXPECT_EQ(studio_.game->changes.size(), 1u);
  studio_.setup.set("fps", 60);
  studio_.put_setup();
  EXPECT_TRUE(studio_.game->changes.empty());
}

}  // namespace
