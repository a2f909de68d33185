/*
 * Builds small games folders on disk and checks what listing them finds, and which engine files
 * get written into them. Listing joins two sources: the folders that hold a page, and the names in
 * games.json, which win over the page's own title. The result is sorted by title. Writing engines
 * fills in missing names and leaves existing entries alone. Every test has its own temporary
 * folder, so none depends on another.
 */
#include <gtest/gtest.h>

#include <dirent.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/format.h"
#include "engines/engines.h"
#include "maker/games.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// The argument is markup put into the head as it stands, not a bare title, so a test can pass an
// unclosed title element or none.
std::string page_titled(std::string_view title) {
  return common::format("<!doctype html>\n<html><head>{}</head><body></body></html>\n", title);
}

std::vector<std::string> listed_ids(const maker::GamesFolder& folder) {
  std::vector<std::string> ids;
  for (const auto& game : folder.games) ids.push_back(game.id + "=" + game.title);
  return ids;
}

// The folder's entries in the order the system lists them.
std::vector<std::string> listing_order(const fs::path& folder) {
  // The names come unsorted and include "." and "..", so a caller has to pick out the ones it
  // wants.
  std::vector<std::string> names;
  DIR* listing = ::opendir(folder.c_str());
  while (const dirent* entry = ::readdir(listing)) names.emplace_back(entry->d_name);
  ::closedir(listing);
  return names;
}

// Of these entries just "real" counts. Left out are a page at the top, a folder without a page, an
// index.html that is itself a folder, a linked page, a linked folder and a folder name that isn't
// UTF-8.
TEST(ListGames, CountsOnlyFoldersWithAPlainPage) {
  TempFolder games;
  games.write("index.html", page_titled("<title>top</title>"));
  games.write("empty/readme.txt", "");
  games.write("real/index.html", page_titled("<title>Real</title>"));
  games.write("pagefolder/index.html/x", "");
  games.write("linkedpage/target.html", page_titled("<title>Linked</title>"));
  fs::create_symlink("target.html", games.path() / "linkedpage/index.html");
  fs::create_directory_symlink("real", games.path() / "linkedgame");
  games.write(std::string("bad\xff") + "name/index.html", page_titled("<title>Bad</title>"));
  const auto listed = maker::list_games(games.path());
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(listed->path, games.path());
  EXPECT_EQ(listed_ids(*listed), std::vector<std::string>{"real=Real"});
  // `listed` holds the ids from games.json, and this folder has no such file.
  EXPECT_TRUE(listed->listed.empty());
}

TEST(ListGames, TitlesFromThePageOrTheId) {
  TempFolder games;
  // Entities are decoded once: `&amp;amp;` becomes `&amp;` and is not decoded again to `&`.
  games.write("salt/index.html", page_titled("<title>Salt &amp;amp; Pepper</title>"));
  // The tag matches in any letter case, and trimming takes the wide space U+3000 as well as ASCII
  // blanks.
  games.write("caves/index.html", page_titled("<TITLE> \t Caves\u3000\n</Title>"));
  games.write("entities/index.html", page_titled("<title>&lt;b&gt; &quot;q&quot; &#39;a&#39;</title>"));
  games.write("empty/index.html", page_titled("<title></title>"));
  games.write("blank/index.html", page_titled("<title> \n </title>"));
  games.write("open/index.html", page_titled("<title>Never closed"));
  games.write("none/index.html", page_titled(""));
  games.write("latin/index.html", std::string("<title>caf\xe9</title>"));  // not UTF-8: no title
  const auto listed = maker::list_games(games.path());
  ASSERT_TRUE(listed) << listed.error();
  // The order is by title, not id: "entities" comes first because its title starts with "<", which
  // sorts before the letters.
  EXPECT_EQ(listed_ids(*listed),
            (std::vector<std::string>{"entities=<b> \"q\" 'a'", "blank=blank", "caves=Caves", "empty=empty",
                                      "latin=latin", "none=none", "open=open", "salt=Salt &amp; Pepper"}));
}

TEST(ListGames, GamesJsonNamesWinEvenWhenEmpty) {
  TempFolder games;
  // Covers several rules at once. The first "games" member is used, not the empty second one.
  // Entries that aren't objects or whose id isn't a string are dropped, and for a repeated id the
  // first name stands.
  games.write("games.json", R"({"games": [{"id": "kova", "name": "KOVA"}, {"id": "gone", "name": "Gone"},
      {"id": "quiet", "name": ""}, {"id": 5, "name": "x"}, "junk", {"name": "No id", "id": "noid"},
      {"id": "kova", "name": "Second"}], "games": []})");
  games.write("kova/index.html", page_titled("<title>Kova's page</title>"));
  games.write("quiet/index.html", page_titled("<title>Quiet</title>"));
  games.write("mine/index.html", page_titled("<title>Mine</title>"));
  const auto listed = maker::list_games(games.path());
  ASSERT_TRUE(listed) << listed.error();
  // "gone" has no folder, so it is no game. "mine" isn't named in games.json, so its page's title
  // is used. The empty name is kept rather than replaced, and sorts first.
  EXPECT_EQ(listed_ids(*listed), (std::vector<std::string>{"quiet=", "kova=KOVA", "mine=Mine"}));
  // Ids stay in the file's order, with the repeated "kova" and the folderless "gone" still among
  // them.
  EXPECT_EQ(listed->listed, (std::vector<std::string>{"kova", "gone", "quiet", "noid", "kova"}));
}

TEST(ListGames, ABrokenGamesJsonListsNothing) {
  // In turn: text that isn't JSON, "games" as an object instead of an array, an array at the top,
  // and a byte that isn't UTF-8. None of them stops the listing; titles then come from the pages.
  for (const char* json : {"{not json", R"({"games": {"id": "a", "name": "b"}})", "[]", "\xff"}) {
    TempFolder games;
    games.write("games.json", json);
    games.write("a1/index.html", page_titled("<title>A</title>"));
    const auto listed = maker::list_games(games.path());
    ASSERT_TRUE(listed) << listed.error();
    EXPECT_TRUE(listed->listed.empty()) << json;
    EXPECT_EQ(listed_ids(*listed), std::vector<std::string>{"a1=A"});
  }
}

TEST(ListGames, SortsByLowerCasedTitleKeepingTheListingOrder) {
  TempFolder games;
  games.write("g1/index.html", page_titled("<title>beta</title>"));
  games.write("g2/index.html", page_titled("<title>Alpha</title>"));
  games.write("g3/index.html", page_titled("<title>alpha</title>"));
  games.write("g4/index.html", page_titled("<title>Émile</title>"));
  games.write("g5/index.html", page_titled("<title>zed</title>"));
  const auto listed = maker::list_games(games.path());
  ASSERT_TRUE(listed) << listed.error();
  std::vector<std::string> alphas;
  // "Alpha" and "alpha" are equal once lowered, so their order is the one the file system lists
  // them in. That can differ between machines, so the test reads it instead of fixing it.
  for (const std::string& name : listing_order(games.path())) {
    if (name == "g2" || name == "g3") alphas.push_back(name);
  }
  ASSERT_EQ(listed->games.size(), 5u);
  EXPECT_EQ(listed->games[0].id, alphas[0]);
  EXPECT_EQ(listed->games[1].id, alphas[1]);
  EXPECT_EQ(listed->games[2].title, "beta");
  EXPECT_EQ(listed->games[3].title, "zed");  // "é" lowered sorts after every ASCII letter as UTF-8 bytes
  // Lowering serves the comparison alone; the title keeps its capital.
  EXPECT_EQ(listed->games[4].title, "Émile");
}

TEST(ListGames, AFolderThatCantBeListedIsTheOnlyFailure) {
  TempFolder games;
  const auto listed = maker::list_games(games.path() / "missing");
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error(), (games.path() / "missing").string() + ": No such file or directory");
}

TEST(WriteEngines, WritesOnlyWhatTheFolderLacks) {
  TempFolder games;
  // A folder in the place of an engine file: whatever holds the name counts as present, so it is
  // neither replaced nor reported as written.
  fs::create_directory(games.path() / "pad.js");
  std::vector<std::string> expected;
  for (const auto& engine : engines::engine_files()) {
    if (engine.name != "pad.js") expected.emplace_back(engine.name);
  }
  const auto written = maker::write_engines(games.path());
  ASSERT_TRUE(written) << written.error();
  // The names come back in the order of engine_files().
  EXPECT_EQ(*written, expected);
  for (const auto& engine : engines::engine_files()) {
    if (engine.name != "pad.js") {
      EXPECT_EQ(games.read(engine.name), engine.text);
    }
  }
  EXPECT_TRUE(fs::is_directory(games.path() / "pad.js"));
  // Everything is there now, so a second run writes nothing and says so with an empty list.
  const auto again = maker::write_engines(games.path());
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->empty());
  // The 1 added is the pad.js folder made at the start.
  EXPECT_EQ(std::distance(fs::directory_iterator(games.path()), fs::directory_iterator()),
            static_cast<std::ptrdiff_t>(expected.size() + 1));  // no temporary file left
}

TEST(WriteEngines, FailsOnTheFirstFileItCantWrite) {
  // Without engines there is no write to fail, and element 0 below would not exist.
  if (engines::engine_files().empty()) GTEST_SKIP() << "no engines are carried yet";
  TempFolder games;
  const fs::path missing = games.path() / "missing";
  // The games folder itself isn't created for the caller, so the very first engine fails.
  const auto written = maker::write_engines(missing);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), (missing / engines::engine_files()[0].name).string() + ": No such file or directory");
}

}  // namespace
