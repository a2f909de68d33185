// Opening and making games folders and games, over temporary folders.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engines/engines.h"
#include "games_folder.h"
#include "studio/recent.h"
#include "val/write.h"

namespace {

namespace fs = std::filesystem;
using studio::StudioScreen;
using studio_test::add_game;
using studio_test::block;
using studio_test::make_studio;
using studio_test::page;

constexpr const char* kEnginesNote =
    "This folder has no engines of its own (mur3d.js): its games play with the ones Kestrune carries.";

// Reads the setup's floor as text. The tests below tell by it which defaults are in place: laptop
// for the studio's, pi3 for the maker's.
std::string floor_of(const studio::Studio& studio) { return setup::value_text(studio.setup.single("floor")); }

// The id kova wins whatever its title; kova2 is no match. Otherwise the first title opens, with
// case left aside: alpha two comes before Bee, though by bytes a capital B sorts before a small a.
TEST(StudioGamesFolders, KovaOpensFirstElseTheFirstTitle) {
  const struct {
    std::vector<std::pair<const char*, const char*>> games;  // id, title
    const char* opened;
  } cases[] = {
      {{{"alpha", "Alpha"}, {"kova", "Zed"}}, "kova"},
      {{{"bee", "Bee"}, {"alpha", "alpha two"}}, "alpha"},
      {{{"kova2", "B"}, {"ko", "A"}}, "ko"},
  };
  for (const auto& c : cases) {
    // A folder of its own for each case, so no game or recent list carries over from the one
    // before.
    TempFolder temp;
    for (const auto& [id, title] : c.games) add_game(temp, "games", id, page(title));
    studio::Studio studio = make_studio(temp.path() / "app");
    ASSERT_TRUE(studio.open_games_folder(temp.path() / "games")) << c.opened;
    ASSERT_TRUE(studio.game.has_value());
    EXPECT_EQ(studio.game->id, c.opened);
    EXPECT_EQ(studio.screen, StudioScreen::setup);
    EXPECT_TRUE(studio.game->changes.empty());
  }
}

TEST(StudioGamesFolders, AFolderWithoutGamesOpensTheSetupOnTheStudioDefaults) {
  TempFolder temp;
  fs::create_directories(temp.path() / "games");
  studio_test::write_engine(temp, "games");  // the engines note never shows without games
  studio::Studio studio = make_studio(temp.path() / "app");
  // An answer other than the default, so laptop below shows that opening the folder put the
  // defaults back.
  studio.setup.set("floor", "pi4");
  ASSERT_TRUE(studio.open_games_folder(temp.path() / "games"));
  EXPECT_FALSE(studio.game.has_value());
  EXPECT_EQ(studio.screen, StudioScreen::setup);
  EXPECT_EQ(studio.status, "This folder has no games yet: answer the setup's questions, then make one.");
  EXPECT_FALSE(studio.status_warning);
  EXPECT_EQ(floor_of(studio), "laptop");
  EXPECT_EQ(setup::value_text(studio.setup.single("ceiling")), "gaming");
  EXPECT_EQ(val::to_script(val::JsonValue(studio.setup.list("targets"))), R"(["desktop", "web"])");
}

TEST(StudioGamesFolders, TheEnginesNoteShowsUnlessMur3dJsIsAPlainFile) {
  const struct {
    const char* name;
    void (*make)(const TempFolder&);
    bool note;
  } cases[] = {
      {"file", [](const TempFolder& t) { studio_test::write_engine(t, "games"); }, false},
      {"missing", [](const TempFolder&) {}, true},
  };
  for (const auto& c : cases) {
    TempFolder temp;
    add_game(temp, "games", "kova", page("Kova"));
    c.make(temp);
    studio::Studio studio = make_studio(temp.path() / "app");
    ASSERT_TRUE(studio.open_games_folder(temp.path() / "games")) << c.name;
    // Without the note there is no status at all, which differs from an empty one: the comparison
    // is between optionals.
    EXPECT_EQ(studio.status, c.note ? std::optional<std::string>(kEnginesNote) : std::nullopt) << c.name;
    EXPECT_FALSE(studio.status_warning);
  }
}

// A folder is opened well first, so there is a state to lose: the failed call must leave the
// folder, the game and the recent list of one as they were.
TEST(StudioGamesFolders, AFolderThatCantBeListedChangesNothing) {
  TempFolder temp;
  add_game(temp, "games", "kova", page("Kova"));
  studio::Studio studio = make_studio(temp.path() / "app");
  ASSERT_TRUE(studio.open_games_folder(temp.path() / "games"));
  const Result<void> opened = studio.open_games_folder(temp.path() / "nowhere");
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), (temp.path() / "nowhere").string() + ": No such file or directory");
  EXPECT_EQ(studio.games_folder->path, temp.path() / "games");
  EXPECT_EQ(studio.game->id, "kova");
  EXPECT_EQ(studio.recent.size(), 1u);
}

TEST(StudioGamesFolders, AnOpenedFolderIsRememberedAbsoluteInRecentJson) {
  TempFolder temp;
  add_game(temp, "games", "kova", page("Kova"));
  fs::create_directories(temp.path() / "other");
  studio::Studio studio = make_studio(temp.path() / "app/Kestrune");
  // The working folder belongs to the whole process. It is put back before the next ASSERT, since
  // one that fails returns at once and would leave later tests running inside this test's folder.
  const fs::path before = fs::current_path();
  fs::current_path(temp.path());
  const Result<void> opened = studio.open_games_folder("games/");
  fs::current_path(before);
  ASSERT_TRUE(opened) << opened.error();
  ASSERT_TRUE(studio.open_games_folder(temp.path() / "other"));
  // Opening games a second time moves it to the front instead of adding it again: [games], then
  // [other, games], then [games, other]. The relative games/ and the absolute path must count as
  // one folder for that.
  ASSERT_TRUE(studio.open_games_folder(temp.path() / "games"));
  ASSERT_TRUE(studio.wait_on_disk([] {}));  // the list is written on the studio's disk thread

  const std::string games = (temp.path() / "games").string(), other = (temp.path() / "other").string();
  EXPECT_EQ(temp.read("app/Kestrune/recent.json"), "[\"" + games + "\", \"" + other + "\"]");
  EXPECT_EQ(studio.games_folder->path, temp.path() / "games");
  // A studio started afterwards from anywhere reads the same list.
  EXPECT_EQ(make_studio(temp.path() / "app/Kestrune").recent.size(), 2u);
}

// The choice goes by game, not by folder: kova is on the list, so it takes its name from there and
// the floor pi3, while moss, in the same folder, keeps its page's title and gets laptop.
TEST(StudioGamesFolders, TheSetupStartsFromTheMakersDefaultsOnlyForGamesOnGamesJson) {
  TempFolder temp;
  add_game(temp, "games", "kova", page("Kova"));
  add_game(temp, "games", "moss", page("Moss"));
  temp.write("games/games.json", R"({"games": [{"id": "kova", "name": "Kova of the Box"}]})");
  studio::Studio studio = make_studio(temp.path() / "app");
  ASSERT_TRUE(studio.open_games_folder(temp.path() / "games"));
  EXPECT_EQ(studio.game->title, "Kova of the Box");
  EXPECT_EQ(floor_of(studio), "pi3");
  ASSERT_TRUE(studio.open_game("moss"));
  EXPECT_EQ(studio.game->title, "Moss");
  EXPECT_EQ(floor_of(studio), "laptop");
}

TEST(StudioGamesFolders, AProfileBlockThatThrowsLeavesTheDefaultsAndTheCameraAndWarns) {
  TempFolder temp;
  add_game(temp, "games", "kova",
           page("Kova", block("profile", "const PROFILE = { floor: \"pi5\", nope: missing.thing };") +
                            block("camera", "const CAMERA = { way: \"orbit\" };")));
  studio::Studio studio = make_studio(temp.path() / "app");
  studio_test::write_engine(temp, "games");
  ASSERT_TRUE(studio.open_games_folder(temp.path() / "games"));
  // The block names pi5, but reading missing.thing throws while the object is still being built,
  // so PROFILE never gets a value and the floor stays at its default. The camera block is read
  // apart from it and still counts.
  EXPECT_EQ(floor_of(studio), "laptop");
  EXPECT_EQ(setup::value_text(studio.setup.single("camera")), "orbit");
  ASSERT_TRUE(studio.status.has_value());
  EXPECT_TRUE(studio.status->starts_with("This game's profile block doesn't run on its own: ")) << *studio.status;
  EXPECT_TRUE(studio.status_warning);
}

// Only a build call outside the marked blocks counts. The first case has one in the block and one
// after it, and opens the scene; the second has just the one in the block and opens the setup; the
// third needs no block at all.
TEST(StudioGamesFolders, APageThatBuildsItsSceneOpensOnTheSceneScreen) {
  const struct {
    std::string script;
    StudioScreen screen;
  } cases[] = {
      {block("scene", "const SCENE = { things: [] };\nconst krScene = { build: () => 0 }; krScene.build(1);") +
           "krScene.build(M3, SCENE);\n",
       StudioScreen::scene},
      {block("scene", "const SCENE = { things: [] };\nkrScene.build(1);"), StudioScreen::setup},
      {"krScene.build(M3, SCENE);\n", StudioScreen::scene},
      {"", StudioScreen::setup},
  };
  for (const auto& c : cases) {
    TempFolder temp;
    add_game(temp, "games", "kova", page("Kova", c.script));
    studio::Studio studio = make_studio(temp.path() / "app");
    ASSERT_TRUE(studio.open_games_folder(temp.path() / "games"));
    EXPECT_EQ(studio.screen, c.screen) << c.script;
  }
}

TEST(StudioGamesFolders, MakingOneWritesTheEnginesItLacks) {
  // The engines the program carries, in table order (Mur2D joins them once it is carried).
  std::vector<std::string> carried;
  for (const engines::EngineFile& engine : engines::engine_files()) carried.emplace_back(engine.name);
  // Joins the carried names with commas in table order, passing over the one left out, as the
  // status lists only the engines that were put in.
  const auto joined_but = [&](const std::string& left_out) {
    std::string names;
    for (const std::string& name : carried) {
      if (name != left_out) names += (names.empty() ? "" : ", ") + name;
    }
    return names;
  };
  const struct {
    std::vector<std::string> there;
    std::string status;
  } cases[] = {
      {{}, "Put in " + joined_but("") + ". Answer the setup's questions, then make a game."},
      {{"pad.js"}, "Put in " + joined_but("pad.js") + ". Answer the setup's questions, then make a game."},
      {carried, "It already had the engines. Answer the setup's questions, then make a game."},
  };
  for (const auto& c : cases) {
    TempFolder temp;
    // A Mur3D of the folder's own must work: the folder's bench runs it.
    const auto mine = [](const std::string& name) {
      return name == "mur3d.js" ? std::string(engines::builtin_engine("mur3d.js").value_or("")) + "// mine"
                                : std::string("// mine");
    };
    for (const std::string& name : c.there) temp.write(fs::path("deep/games") / name, mine(name));
    studio::Studio studio = make_studio(temp.path() / "app");
    ASSERT_TRUE(studio.make_games_folder(temp.path() / "deep/games"));
    EXPECT_EQ(studio.status, c.status);
    EXPECT_EQ(studio.screen, StudioScreen::setup);
    for (const std::string& name : carried) EXPECT_TRUE(fs::is_regular_file(temp.path() / "deep/games" / name));
    // An engine that was there already keeps its text: the mark at its end would be gone had it
    // been written over.
    for (const std::string& name : c.there) EXPECT_EQ(temp.read(fs::path("deep/games") / name), mine(name));
  }
  TempFolder temp;
  temp.write("a-file", "");
  studio::Studio studio = make_studio(temp.path() / "app");
  // A plain file stands where the parent folder should be, so the folder can't be made, and the
  // error starts with the whole path asked for.
  const Result<void> made = studio.make_games_folder(temp.path() / "a-file/games");
  ASSERT_FALSE(made);
  EXPECT_TRUE(made.error().starts_with((temp.path() / "a-file/games").string() + ": ")) << made.error();
}

TEST(StudioGames, MakingAGameWritesItsPageAndOpensIt) {
  TempFolder temp;
  fs::create_directories(temp.path() / "games");
  studio::Studio studio = make_studio(temp.path() / "app");
  ASSERT_TRUE(studio.open_games_folder(temp.path() / "games"));

  // The spaces and the tab around the id are trimmed; a name of nothing but spaces counts as none,
  // and the id becomes the title.
  studio.new_game_id = "  moss-warden \t";
  studio.new_game_name = "   ";
  ASSERT_TRUE(studio.make_game());
  EXPECT_EQ(studio.game->id, "moss-warden");
  EXPECT_EQ(studio.game->title, "moss-warden");
  EXPECT_EQ(studio.status, "Made moss-warden/index.html. Play it here, or export it as its own app or a web page.");
  EXPECT_TRUE(temp.read("games/moss-warden/index.html").contains("/* maker: scene */"));

  // With these two answers the page has no scene block, and the status speaks of games.json
  // instead of export.
  studio.setup.set("type", "platformer");
  studio.setup.set("targets", "box");
  studio.new_game_id = "flat";
  studio.new_game_name = " Flat One ";
  ASSERT_TRUE(studio.make_game());
  EXPECT_EQ(studio.game->title, "Flat One");
  EXPECT_EQ(studio.status, "Made flat/index.html. It isn't on the box's list until it's added to games.json.");
  EXPECT_FALSE(temp.read("games/flat/index.html").contains("/* maker: scene */"));

  // The id is still flat from the call before, so a second go meets the folder just made.
  EXPECT_EQ(studio.make_game().error(), "there's a folder called flat already");
  studio.new_game_id = "A";
  EXPECT_EQ(studio.make_game().error(), "an id is 2 to 32 small letters, digits and dashes");
  // The id is still A, which was refused a moment ago, yet the error is now about the changes:
  // they are checked before the id.
  studio.set_change("scene", "x");
  studio.set_change("camera", "y");
  EXPECT_EQ(studio.make_game().error(), "flat has changes not saved (scene, camera): save them first");

  // The id itself would pass, so it is the lack of an open folder that is refused, by make_game
  // and open_game each in its own words.
  studio::Studio without = make_studio(temp.path() / "app");
  without.new_game_id = "lost";
  EXPECT_EQ(without.make_game().error(), "open a games folder first");
  EXPECT_EQ(without.open_game("lost").error(), "no games folder open");
}

}  // namespace
