// Exports of the open game from the studio, over temporary folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/format.h"
#include "games_folder.h"

namespace {

namespace fs = std::filesystem;
using studio_test::add_game;
using studio_test::block;
using studio_test::make_studio;
using studio_test::page;

// Holds one temporary folder and a studio whose application folder lies in it. temp must stay
// declared before studio: the studio's initializer reads its path, and as members go in reverse
// order, the studio is gone before the folder it keeps its files in.
struct Exporting : testing::Test {
  TempFolder temp;
  studio::Studio studio = make_studio(temp.path() / "app");

  // Makes moss the only game, so opening the folder opens it, with 49,850 bytes of notes beside
  // its page. A failed ASSERT here ends only this helper, and the calling test runs on.
  void open(std::string_view script = "") {
    add_game(temp, "games", "moss", page("Moss", script));
    temp.write("games/moss/notes.txt", std::string(50'000 - 150, 'n'));
    ASSERT_TRUE(studio.open_games_folder(temp.path() / "games").has_value());
  }
};

TEST_F(Exporting, AWebFolderIsWrittenAndItsSizeSaidInTheStatus) {
  open();
  // Neither out nor deeper exists yet: the export makes both, and names its own folder from the
  // game's title and the kind.
  const auto exported = studio.export_game("web", temp.path() / "out/deeper");
  ASSERT_TRUE(exported.has_value()) << exported.error();
  EXPECT_EQ(exported->folder, temp.path() / "out/deeper/Moss (web)");
  EXPECT_TRUE(fs::is_regular_file(exported->folder / "index.html"));
  ASSERT_TRUE(studio.status.has_value());
  EXPECT_TRUE(studio.status->starts_with(
      common::format("Moss went out as a web folder: {} (", (temp.path() / "out/deeper/Moss (web)").string())))
      << *studio.status;
  // Whatever the engines add, the bytes are said in tenths of a megabyte.
  EXPECT_NE(studio.status->find(common::format("({:.1f} MB; ", static_cast<double>(exported->bytes) / 1e6)),
            std::string::npos)
      << *studio.status;
  EXPECT_FALSE(studio.status_warning);
}

TEST_F(Exporting, RefusesUnsavedChangesNoGameAndAFolderOfSomeoneElsesFiles) {
  studio::Studio empty = make_studio(temp.path() / "app2");
  const auto without = empty.export_game("web", temp.path() / "out");
  ASSERT_FALSE(without.has_value());
  EXPECT_EQ(without.error(), "open a game first");

  open(block("profile", "var p = 1;"));
  studio.set_change("profile", "var p = 2;");
  const auto unsaved = studio.export_game("app", temp.path() / "out");
  ASSERT_FALSE(unsaved.has_value());
  EXPECT_EQ(unsaved.error(),
            "moss has changes not saved (profile): save them first, so what goes out is what's in its page");
  // The refusal comes before anything is made, even the folder asked for.
  EXPECT_FALSE(fs::exists(temp.path() / "out"));

  // A folder of the export's name holding the user's own files is left as it was.
  studio.set_change("profile", std::nullopt);
  // With the change taken back, only this stray file can be the cause of the refusal.
  temp.write("out/Moss (web)/letter.txt", "dear diary");
  const auto refused = studio.export_game("web", temp.path() / "out");
  EXPECT_FALSE(refused.has_value());
  EXPECT_EQ(temp.read("out/Moss (web)/letter.txt"), "dear diary");
  EXPECT_FALSE(fs::exists(temp.path() / "out/Moss (web)/index.html"));
}

}  // namespace
