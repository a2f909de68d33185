#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "bin/default_game.h"
#include "js/big_stack.h"
#include "js/page_host.h"
#include "common/files.h"
#include "editor/block.h"
#include "maker/text/blocks.h"

namespace {

namespace fs = std::filesystem;

class DefaultGame : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kestrune-default-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(DefaultGame, IsMadeOnceWithItsBlocksAndEngines) {
  const fs::path games = dir_ / "games";
  const auto id = kestrune::make_default_game(games);
  ASSERT_TRUE(id) << id.error();
  EXPECT_EQ(*id, kestrune::kDefaultGameId);
  EXPECT_TRUE(fs::exists(games / "mur3d.js"));
  const auto page = common::read_utf8_file(games / *id / "index.html");
  ASSERT_TRUE(page) << page.error();
  const auto blocks = text::read_blocks(*page);
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0].name, "profile");
  EXPECT_EQ(blocks[1].name, "camera");
  EXPECT_EQ(blocks[2].name, "scene");
  EXPECT_EQ(blocks[2].text, editor::scene_block_text({}));

  // A second run keeps the game as it stands.
  ASSERT_TRUE(common::write_file_atomically(games / *id / "index.html", "kept"));
  ASSERT_TRUE(kestrune::make_default_game(games));
  EXPECT_EQ(common::read_utf8_file(games / *id / "index.html").value_or(""), "kept");

  // A page of an earlier build, whose scene block stood in for the builder, is made again.
  ASSERT_TRUE(common::write_file_atomically(games / *id / "index.html",
                                            "<script>const krScene = { build: () => 0 };</script>"));
  ASSERT_TRUE(kestrune::make_default_game(games));
  EXPECT_EQ(common::read_utf8_file(games / *id / "index.html").value_or(""), *page);
}

TEST_F(DefaultGame, IsMovedIntoPlaceWholeOrNotAtAll) {
  const fs::path games = dir_ / "games";
  const fs::path game = games / kestrune::kDefaultGameId;
  // An empty folder of its name, as a run cut short once left it, is taken over.
  fs::create_directories(game);
  ASSERT_TRUE(kestrune::make_default_game(games));
  EXPECT_TRUE(fs::is_regular_file(game / "index.html"));

  // A folder of its name that holds something else is left alone, with an error.
  fs::remove_all(game);
  fs::create_directories(game / "mine");
  const auto refused = kestrune::make_default_game(games);
  EXPECT_EQ(refused.error_or(""), game.string() + ": Directory not empty");
  EXPECT_TRUE(fs::exists(game / "mine"));
  EXPECT_FALSE(fs::exists(game / "index.html"));
  // Either way nothing half-made is left beside the games.
  for (const auto& entry : fs::directory_iterator(games)) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
  }
}

TEST_F(DefaultGame, ItsPagePlaysWithoutAnErrorOnWebGl) {
  const auto id = kestrune::make_default_game(dir_);
  ASSERT_TRUE(id) << id.error();
  js::run_on_big_stack([&] {
    js::HostSettings settings = js::HostSettings::make(dir_, *id);
    settings.hash = "gl";
    settings.real_clock = false;
    auto page = js::PageHost::open(settings);
    ASSERT_TRUE(page) << page.error();
    size_t words = 0;
    for (int frame = 0; frame < 30; ++frame) {
      auto take = page->tick(1000 + frame * 16.7);
      ASSERT_TRUE(take) << take.error();
      words += take->words.size();
    }
    for (const js::ConsoleLine& line : page->state().log) EXPECT_NE(line.kind, "error") << line.text;
    EXPECT_GT(words, 0u);
  });
}

}  // namespace
