// The studio's close: the changes not saved kept aside at a close by signal (the window thread's
// record of them, the copies written beside each other and never over anything, the status that
// says where they are when the game is opened next), and one grace for a close that waits on a
// disk that doesn't answer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/format.h"
#include "games_folder.h"
#include "studio/paths.h"
#include "maker/text/blocks.h"
#include "studio/unsaved_copies.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using studio_test::add_game;
using studio_test::block;
using studio_test::make_studio;
using studio_test::page;

const std::string kScene = "const SCENE = [];";

TEST(StudioClosing, TheWindowThreadsRecordFollowsTheChangesAndASaveClearsIt) {
  TempFolder temp;
  add_game(temp, "games", "kova", page("Kova", block("scene", kScene)));
  studio_test::write_engine(temp, "games");
  studio::Studio studio = make_studio(temp.path() / "app");
  studio.unsaved = std::make_shared<studio::UnsavedSnapshot>();
  ASSERT_TRUE(studio.open_games_folder(temp.path() / "games"));
  EXPECT_FALSE(studio.unsaved->recorded());

  studio.set_change("scene", "const SCENE = [1];");
  std::optional<studio::UnsavedGame> recorded = studio.unsaved->recorded();
  ASSERT_TRUE(recorded);
  EXPECT_EQ(recorded->games_folder, temp.path() / "games");
  EXPECT_EQ(recorded->id, "kova");
  EXPECT_EQ(recorded->page, studio.game->page);
  ASSERT_EQ(recorded->changes.size(), 1u);
  EXPECT_EQ(recorded->changes[0].text, "const SCENE = [1];");
  studio.set_change("scene", "const SCENE = [2];");
  EXPECT_EQ(studio.unsaved->recorded()->changes[0].text, "const SCENE = [2];");

  ASSERT_TRUE(studio.save());
  EXPECT_FALSE(studio.unsaved->recorded());
  studio.set_change("scene", "const SCENE = [3];");
  ASSERT_TRUE(studio.unsaved->recorded());
  studio.set_change("scene", std::nullopt);
  EXPECT_FALSE(studio.unsaved->recorded());
}

// Copies of two games folders' games of one id, and several of one game within one second, each
// in a file of its own; a name already taken (here by a link to a file of the user's) is passed
// over and left as it was. A game opened afterwards says where its newest copy is.
TEST(StudioClosing, EachCopyIsNewAndTheGameOpenedNextSaysWhere) {
  TempFolder temp;
  for (const char* folder : {"games", "other"}) {
    add_game(temp, folder, "kova", page("Kova", block("scene", kScene)));
    studio_test::write_engine(temp, folder);
  }
  const fs::path app = temp.path() / "app";
  const auto moment = std::chrono::system_clock::now();
  const studio::UnsavedGame game{.games_folder = temp.path() / "games",
                                 .id = "kova",
                                 .changes = {{"scene", "const SCENE = [\"fir\"];"}},
                                 .page = page("Kova", block("scene", kScene))};
  const Result<fs::path> first = studio::write_unsaved_copy(app, game, moment);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->parent_path(), app / "unsaved");
  EXPECT_EQ(temp.read(*first), text::write_blocks(game.page, game.changes).value_or("?"));
  // The next name is held by a link to a file of the user's.
  temp.write("mine.txt", "mine");
  const fs::path taken = first->parent_path() / (first->stem().string() + "-2.html");
  fs::create_symlink(temp.path() / "mine.txt", taken);
  const Result<fs::path> second = studio::write_unsaved_copy(app, game, moment);
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(second->filename().string(), first->stem().string() + "-3.html");
  EXPECT_EQ(temp.read("mine.txt"), "mine");
  EXPECT_EQ(temp.read(*first), temp.read(*second));

  studio::UnsavedGame elsewhere = game;
  elsewhere.games_folder = temp.path() / "other";
  const Result<fs::path> other = studio::write_unsaved_copy(app, elsewhere, moment);
  ASSERT_TRUE(other) << other.error();
  EXPECT_NE(other->filename(), first->filename());
  EXPECT_NE(other->filename(), second->filename());

  // A page the changes can't be written into keeps them as they are.
  studio::UnsavedGame scriptless = game;
  scriptless.page = "<p>no script</p>";
  const Result<fs::path> kept = studio::write_unsaved_copy(app, scriptless, moment);
  ASSERT_TRUE(kept) << kept.error();
  EXPECT_EQ(kept->extension(), ".txt");
  EXPECT_EQ(temp.read(*kept), block("scene", "const SCENE = [\"fir\"];"));

  const std::vector<fs::path> copies = studio::unsaved_copies(app, temp.path() / "games", "kova");
  ASSERT_EQ(copies.size(), 3u);  // the link is no copy
  const std::vector<fs::path> others = studio::unsaved_copies(app, temp.path() / "other", "kova");
  EXPECT_EQ(others, std::vector<fs::path>{*other});

  studio::Studio studio = make_studio(app);
  ASSERT_TRUE(studio.open_games_folder(temp.path() / "other"));
  EXPECT_EQ(studio.status, common::format("Changes not saved when Kestrune was closed by a signal are kept in {}.",
                                          studio::tilde_path(*other)));
  EXPECT_TRUE(studio.status_warning);
  ASSERT_TRUE(studio.open_games_folder(temp.path() / "games"));
  EXPECT_EQ(studio.status, common::format("Changes not saved when Kestrune was closed by a signal are kept in {} (and "
                                          "2 earlier copies beside it).",
                                          studio::tilde_path(copies.front())));
  // The page itself is as it was.
  EXPECT_EQ(temp.read("games/kova/index.html"), page("Kova", block("scene", kScene)));
}

// A write that never comes back (a frozen disk, stood in for by work that waits for the test) and
// a close heard while the studio waits on it: the wait is given up one grace after the close, and
// the studio's going waits no further for the same piece.
TEST(StudioClosing, AClosesWaitOnTheDiskIsOneGrace) {
  using Clock = std::chrono::steady_clock;
  TempFolder temp;
  std::promise<void> stuck;
  auto done = std::make_shared<std::atomic<bool>>(false);
  const Clock::time_point closed = Clock::now();
  {
    studio::Studio studio = make_studio(temp.path() / "app");
    studio.while_disk_works = [] { return true; };  // the close button, heard at once
    EXPECT_FALSE(studio.wait_on_disk([done, go_on = stuck.get_future().share()] {
      go_on.wait();
      *done = true;
    }));
    studio.close_begins();  // the window carries the close out
  }
  const Clock::duration took = Clock::now() - closed;
  EXPECT_GE(took, common::kDiskGrace - 100ms);
  EXPECT_LT(took, common::kDiskGrace + 800ms);
  stuck.set_value();
  const Clock::time_point give_up = Clock::now() + 10s;
  while (!*done && Clock::now() < give_up) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(*done);
}

}  // namespace
