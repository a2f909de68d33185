/*
 * Checks the life of a game's page on disk: which ids are allowed, reading a page, saving changed
 * blocks into it and making a new game. A save is given the text the caller read earlier and goes
 * through only if the disk still holds that text; it returns the new text, which the next save has
 * to pass in. Failed saves must leave the old page whole and no extra file behind. Error texts are
 * compared exactly, so a change of wording shows up here.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "common/format.h"
#include "maker/page.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using text::PageChange;

const std::string changed_on_disk =
    "the page changed on this computer since it was opened. Nothing was saved: open it again";

// Meant for text with bare line feeds: a "\r\n" already there would come out as "\r\r\n".
std::string crlf(std::string text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// The common starting page: one script with a "use strict" line and a single scene block, so a
// scene change replaces and any other block has to be inserted.
const std::string game_page =
    "<!doctype html>\n<script>\n\"use strict\";\n/* maker: scene */\nconst SCENE = [];\n/* maker: end */\n</script>\n";

size_t entries_in(const fs::path& folder) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(GameId, TheRule) {
  // The last id has 26 letters, a dash and 5 digits: 32 characters, the longest allowed. A dash
  // may end an id but not start it.
  for (const char* id : {"a1", "kova", "a-", "9lives", "abcdefghijklmnopqrstuvwxyz-01234"}) {
    EXPECT_TRUE(maker::is_game_id(id)) << id;
  }
  // The long id here has 33 characters, one too many.
  for (const char* id : {"a", "abcdefghijklmnopqrstuvwxyz-012345", "-ab", "Kova", "ko va", "kóva", "ko_va", "ko/va",
                         "..", ""}) {
    EXPECT_FALSE(maker::is_game_id(id)) << id;
  }
}

TEST(ReadPage, ReadsTheWholePageOrSaysWhy) {
  TempFolder games;
  games.write("kova/index.html", game_page);
  const auto page = maker::read_page(games.path(), "kova");
  ASSERT_TRUE(page) << page.error();
  EXPECT_EQ(*page, game_page);
  const auto missing = maker::read_page(games.path(), "gone");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), (games.path() / "gone/index.html").string() + ": No such file or directory");
  // A lone 0xE9 byte is "é" in Latin-1 but not valid UTF-8; the page is refused rather than
  // converted.
  games.write("latin/index.html", "caf\xe9");
  const auto latin = maker::read_page(games.path(), "latin");
  ASSERT_FALSE(latin);
  EXPECT_EQ(latin.error(), (games.path() / "latin/index.html").string() + ": not UTF-8 text");
}

TEST(ReadPage, AnIdNeverReachesOutsideTheGamesFolder) {
  TempFolder games;
  games.write("secret/index.html", "x");
  // "../secret" would reach a page that exists, so the refusal has to come from the id. The
  // "games" folder doesn't even exist here, yet the error is about the name: the id is checked
  // before the disk is.
  for (const char* id : {"..", ".", "", "../secret", "a/b"}) {
    const auto page = maker::read_page(games.path() / "games", id);
    ASSERT_FALSE(page) << id;
    EXPECT_EQ(page.error(), common::format("not a game folder's name: {}", id));
    const std::vector<PageChange> none;
    EXPECT_FALSE(maker::save_page(games.path() / "games", id, "x", none));
  }
}

// Both ids are well formed, so the id rule can't stop them; where the path really leads has to be
// checked. In "linked" the page is the link, in "folder-link" the whole folder is.
TEST(ReadPage, APageThatLeadsOutOfTheGamesFolderIsNeitherReadNorSaved) {
  TempFolder games;
  games.write("outside/index.html", game_page);
  games.write("games/kova/index.html", game_page);
  fs::create_directories(games.path() / "games/linked");
  fs::create_symlink("../../outside/index.html", games.path() / "games/linked/index.html");
  fs::create_symlink("../outside", games.path() / "games/folder-link");
  for (const char* id : {"linked", "folder-link"}) {
    const auto page = maker::read_page(games.path() / "games", id);
    // error_or gives "" if the read went through, so the comparison fails cleanly where error()
    // would not be allowed.
    EXPECT_EQ(page.error_or(""), (games.path() / "games" / id / "index.html").string() + ": not a file of the games folder");
    const std::vector<PageChange> changes = {{"scene", "\nconst SCENE = [1];\n"}};
    EXPECT_FALSE(maker::save_page(games.path() / "games", id, game_page, changes)) << id;
  }
  EXPECT_EQ(games.read("outside/index.html"), game_page);
}

TEST(SavePage, WritesTheBlocksAndGivesTheNewText) {
  TempFolder games;
  games.write("kova/index.html", game_page);
  // The page has a scene block, whose content is replaced, but no poses block. Poses is inserted
  // after "use strict" and so lands before scene, although it comes second in this list.
  const std::vector<PageChange> changes = {{"scene", "\nconst SCENE = [1];\n"}, {"poses", "\nconst POSES = {};\n"}};
  const auto saved = maker::save_page(games.path(), "kova", game_page, changes);
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(*saved,
            "<!doctype html>\n<script>\n\"use strict\";\n/* maker: poses */\nconst POSES = {};\n/* maker: end */\n"
            "/* maker: scene */\nconst SCENE = [1];\n/* maker: end */\n</script>\n");
  EXPECT_EQ(games.read("kova/index.html"), *saved);
  EXPECT_EQ(entries_in(games.path() / "kova"), 1u);

  // Saving again with the returned text works; with the text read before the first save it doesn't.
  const std::vector<PageChange> again = {{"scene", "\nconst SCENE = [2];\n"}};
  const auto second = maker::save_page(games.path(), "kova", *saved, again);
  ASSERT_TRUE(second) << second.error();
  // The disk now holds the second save's text, so the page as first read no longer matches and
  // nothing is written.
  const auto stale = maker::save_page(games.path(), "kova", game_page, again);
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error(), changed_on_disk);
  EXPECT_EQ(games.read("kova/index.html"), *second);
}

TEST(SavePage, RefusesAPageChangedOnDiskAndLeavesItAlone) {
  TempFolder games;
  const std::string edited = game_page + "<!-- edited elsewhere -->\n";
  games.write("kova/index.html", edited);
  const std::vector<PageChange> changes = {{"scene", "X"}};
  const auto saved = maker::save_page(games.path(), "kova", game_page, changes);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), changed_on_disk);
  EXPECT_EQ(games.read("kova/index.html"), edited);
}

TEST(SavePage, ABlockThatCantBePlacedWritesNothing) {
  TempFolder games;
  // A script element with a src has no text of its own to put a block in.
  const std::string page = "<script src=\"../mur3d.js\"></script>\n";
  games.write("kova/index.html", page);
  const std::vector<PageChange> changes = {{"profile", "\nconst PROFILE = {};\n"}};
  const auto saved = maker::save_page(games.path(), "kova", page, changes);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "this page has no script of its own");
  EXPECT_EQ(games.read("kova/index.html"), page);
}

TEST(SavePage, NoChangesRewriteThePageAsItWas) {
  TempFolder games;
  games.write("kova/index.html", game_page);
  // 0640 is set by hand so that the check below can tell kept permissions from those a newly made
  // file would usually get.
  fs::permissions(games.path() / "kova/index.html", fs::perms(0640));
  const auto saved = maker::save_page(games.path(), "kova", game_page, {});
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(*saved, game_page);
  EXPECT_EQ(games.read("kova/index.html"), game_page);
  EXPECT_EQ(fs::status(games.path() / "kova/index.html").permissions(), fs::perms(0640));
}

TEST(SavePage, ACrlfPageKeepsCrlfInTheBlocksWritten) {
  TempFolder games;
  const std::string page = crlf(game_page);
  games.write("kova/index.html", page);
  // The scene text mixes "\r\n" and "\n". Bare line feeds gain a "\r" to match the page, and pairs
  // already there stay as they are.
  const std::vector<PageChange> changes = {{"scene", "\nconst SCENE = [\r\n  1,\n  2\r\n];\n"},
                                           {"poses", "\nconst POSES = 1;\n"}};
  const auto saved = maker::save_page(games.path(), "kova", page, changes);
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(*saved, crlf("<!doctype html>\n<script>\n\"use strict\";\n/* maker: poses */\nconst POSES = 1;\n"
                         "/* maker: end */\n/* maker: scene */\nconst SCENE = [\n  1,\n  2\n];\n/* maker: end */\n"
                         "</script>\n"));
  // A doubled "\r" would mean that an existing "\r\n" was converted a second time.
  EXPECT_EQ(saved->find("\r\r"), std::string::npos);
}

TEST(SavePage, ALineFeedPageTakesTheTextsAsGiven) {
  TempFolder games;
  games.write("kova/index.html", game_page);
  // The conversion goes one way: on a page with bare line feeds, a "\r\n" in the given text is
  // kept.
  const std::vector<PageChange> changes = {{"scene", "\r\nconst SCENE = [\r\n];\n"}};
  const auto saved = maker::save_page(games.path(), "kova", game_page, changes);
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_NE(saved->find("/* maker: scene */\r\nconst SCENE = [\r\n];\n/* maker: end */"), std::string::npos);
}

TEST(SavePage, AFailedWriteLeavesTheOldPageAndNoHalfWrittenFile) {
  TempFolder games;
  games.write("kova/index.html", game_page);
  const std::vector<PageChange> changes = {{"scene", "\nconst SCENE = \"" + std::string(100000, 'x') + "\";\n"}};
  // Files may not grow past 1,000 bytes while the save runs: its write fails part-way.
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  // By default SIGXFSZ ends the process. Ignored, it lets the write fail with EFBIG, whose text is
  // "File too large".
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  // Just the soft limit is lowered; an ordinary process may raise that again up to the hard limit,
  // but not the hard limit itself.
  small.rlim_cur = 1000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const auto saved = maker::save_page(games.path(), "kova", game_page, changes);
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, old_handler);
  // The limit and the handler are put back before this check, since a failing ASSERT returns at
  // once and would leave them in force for later tests.
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), (games.path() / "kova/index.html").string() + ": File too large");
  EXPECT_EQ(games.read("kova/index.html"), game_page);
  EXPECT_EQ(entries_in(games.path() / "kova"), 1u);
}

TEST(NewGame, MakesTheFolderAndItsPageThenListsAgain) {
  TempFolder games;
  games.write("old/index.html", "<title>Old</title>");
  // Starts with empty lists although "old" is on disk; both games appear below because new_game
  // lists the folder again after making the page.
  maker::GamesFolder folder{games.path(), {}, {}};
  ASSERT_TRUE(maker::new_game(folder, "a1", "<title>New one</title>\n"));
  EXPECT_EQ(games.read("a1/index.html"), "<title>New one</title>\n");
  ASSERT_EQ(folder.games.size(), 2u);
  EXPECT_EQ(folder.games[0].id, "a1");
  EXPECT_EQ(folder.games[0].title, "New one");
  EXPECT_EQ(entries_in(games.path() / "a1"), 1u);
}

TEST(NewGame, RefusesBadIdsAndTakenNames) {
  TempFolder games;
  // A plain file, not a folder: any entry of that name makes the id taken.
  games.write("taken", "a file");
  maker::GamesFolder folder{games.path(), {}, {}};
  for (const char* id : {"a", "-ab", "Caps", "a b", "ñu", "../up"}) {
    const auto made = maker::new_game(folder, id, "x");
    ASSERT_FALSE(made) << id;
    EXPECT_EQ(made.error(), "an id is 2 to 32 small letters, digits and dashes");
  }
  const auto taken = maker::new_game(folder, "taken", "x");
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error(), "there's a folder called taken already");
  // The link's target doesn't exist, so a check that follows links would call the name free. The
  // entry itself is what counts.
  fs::create_symlink("nowhere", games.path() / "dangling");
  EXPECT_EQ(maker::new_game(folder, "dangling", "x").error(), "there's a folder called dangling already");
  EXPECT_EQ(folder.games.size(), 0u);
}

TEST(NewGame, NeedsTheGamesFolderItself) {
  TempFolder games;
  // Only the game's own folder is made, not its parents, so the error names that folder.
  maker::GamesFolder folder{games.path() / "missing", {}, {}};
  const auto made = maker::new_game(folder, "kova", "x");
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error(), (games.path() / "missing/kova").string() + ": No such file or directory");
}

}  // namespace
