// The main screen and the folders screen built in-process from scripted input: where their
// widgets lie, and what clicking them does.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>

#include "driver.h"
#include "games_folder.h"
#include "studio/commands.h"
#include "support/scoped_variable.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using studio::StudioScreen;
using studio_test::add_game;
using studio_test::Driver;
using studio_test::rect_of;
using studio_test::make_studio;
using studio_test::page;

// A games folder "games" with the game Kova (and, when asked, Moss), its own engines beside them.
class StudioScreens : public testing::Test {
 protected:
  // Only writes the game and engine to disk. A test that needs the folder open calls open_games()
  // itself, so the others start with no folder and no game.
  void SetUp() override {
    add_game(temp_, "games", "kova", page("Kova"));
    studio_test::write_engine(temp_, "games");
  }
  void open_games() { ASSERT_TRUE(studio_.open_games_folder(temp_.path() / "games")); }

  // Declared before studio_, whose initializer asks for temp_.path(). Members are destroyed in
  // reverse, so the folder also outlives the studio that uses it.
  TempFolder temp_;
  studio::Studio studio_ = make_studio(temp_.path() / "app");
};

// Expected places are worked out in pixels from unit sizes times the scale, so a change to the
// screen's spacing has to be repeated here.
TEST_F(StudioScreens, TheFoldersScreenLaysItsColumnOutUnderTheStatus) {
  struct Case {
    float scale, width, height;
    bool status;
  };
  for (const Case c : {Case{2, 1280, 800, false}, Case{2, 1280, 800, true}, Case{1, 500, 400, false}}) {
    studio_.clear_status();
    if (c.status) studio_.set_status("one line", false);
    Driver driver(studio_, c.scale, c.width, c.height);
    driver.frame();
    const float s = c.scale;
    // The bar takes 8 units and 11 more for its one line: 38 pixels at scale 2, nothing without a
    // status.
    const float bar = c.status ? 8 * s + 11 * s : 0;
    // The column is 540 units wide unless the window less 24 units is narrower. At scale 2 and
    // 1280 pixels it is 1080 wide and starts at 100; at scale 1 and 500 pixels it is 476 wide and
    // starts at 12.
    const float col = std::min(540 * s, c.width - 24 * s);
    const float x0 = std::floor((c.width - col) / 2);
    // The column starts 12% down what the bar leaves of the height: 96 of 800 pixels without a
    // bar, and 38 + floor(0.12 * 762) = 129 with one.
    const float y0 = bar + std::floor(0.12f * (c.height - bar));
    // The line count comes from the same font and wrapping as the frame, so it follows the
    // column's width. The words must be those the screen shows, or the buttons are expected at the
    // wrong height.
    const float about = 11 * s * static_cast<float>(driver.ui().wrap_lines(
                                     "Our game studio. Open a games folder, set a game up, pose its bodies, try "
                                     "the kit, and play it right here.",
                                     col).size());
    const float buttons = y0 + 88 * s + about + 16.5f * s;
    // The 37 units are the 6-unit gap and the 31-unit button after the field, so that button ends
    // at the column's right edge. None of these cases is narrow enough to reach the floor of 120
    // units.
    const float field = std::max(col - 37 * s, 120 * s);
    EXPECT_EQ(rect_of(driver, "picker.open"), (ui::Rect{x0, buttons, 127 * s, 17 * s})) << c.width;
    EXPECT_EQ(rect_of(driver, "picker.new"), (ui::Rect{x0 + 133 * s, buttons, 151 * s, 17 * s})) << c.width;
    EXPECT_EQ(rect_of(driver, "picker.path"), (ui::Rect{x0, buttons + 23 * s, field, 17 * s})) << c.width;
    EXPECT_EQ(rect_of(driver, "picker.go"), (ui::Rect{x0 + field + 6 * s, buttons + 23 * s, 31 * s, 17 * s}));
    EXPECT_FALSE(driver.rect("header.folders").has_value());  // no header on this screen
  }
}

TEST_F(StudioScreens, ARecentFolderIsARowThatOpensItBehindTheGuard) {
  fs::create_directories(temp_.path() / "other");
  open_games();
  // Opened last, so its row is expected above the one for "games".
  ASSERT_TRUE(studio_.open_games_folder(temp_.path() / "other"));
  studio_.screen = StudioScreen::folders;
  studio_.clear_status();
  Driver driver(studio_, 2);
  driver.frame();
  const std::string games = "recent:" + (temp_.path() / "games").string();
  const std::string other = "recent:" + (temp_.path() / "other").string();
  const ui::Rect path = rect_of(driver, "picker.path");
  const ui::Rect first = rect_of(driver, other), second = rect_of(driver, games);
  // The first row lies 46.5 units (93 pixels) below the top of the path field. Rows are 56 pixels
  // high and start 60 apart, which leaves 4 pixels between them.
  EXPECT_EQ(first, (ui::Rect{path.x, path.y + 17 * 2 + 16.5f * 2 + 13 * 2, std::min(540.0f * 2, 1280 - 48.0f), 56}));
  EXPECT_EQ(second.y, first.y + 60);

  driver.click(games);
  EXPECT_EQ(studio_.games_folder->path, temp_.path() / "games");
  EXPECT_EQ(studio_.game->id, "kova");
  EXPECT_EQ(studio_.screen, StudioScreen::setup);

  // With a change not saved, the first click warns and the second opens.
  studio_.set_change("scene", "x");
  // Opening the folder left this screen, so it is chosen again to get the rows back.
  studio_.screen = StudioScreen::folders;
  driver.frame();
  driver.click(other);
  EXPECT_EQ(studio_.games_folder->path, temp_.path() / "games");
  EXPECT_TRUE(studio_.status_warning);
  driver.frame();  // the warning's status bar moves the rows down
  driver.click(other);
  EXPECT_EQ(studio_.games_folder->path, temp_.path() / "other");

  // A recent folder gone meanwhile says so with its path.
  studio_.screen = StudioScreen::folders;
  // "other" is the open folder by now, so removing "games" touches only a remembered row. The path
  // is expected twice: once from the studio's words and once from the error it passes on.
  fs::remove_all(temp_.path() / "games");
  driver.frame();
  driver.click(games);
  EXPECT_EQ(studio_.status, "Couldn't open " + (temp_.path() / "games").string() + ": " +
                                (temp_.path() / "games").string() + ": No such file or directory");

  // A name that isn't UTF-8 shows U+FFFD for its stray byte, in the status's words as in the error.
  studio::open_games_folder_command(studio_, temp_.path() / "g\xffmes");
  // The three bytes are U+FFFD in UTF-8. Both hex escapes end at the "m" because it is no hex
  // digit; a letter from a to f there would be read as part of the escape.
  const std::string shown = (temp_.path() / "g\xef\xbf\xbdmes").string();
  EXPECT_EQ(studio_.status, "Couldn't open " + shown + ": " + shown + ": No such file or directory");
}

TEST_F(StudioScreens, TheTypedPathOpensWithTheHomeShortcut) {
  // HOME points into the temporary folder and USERPROFILE is unset, so "~" can't lead to the real
  // home of whoever runs the test. Both last until the test ends.
  test_support::ScopedVariable profile("USERPROFILE", std::nullopt), home("HOME", temp_.path().string());
  Driver driver(studio_, 2);
  driver.frame();
  // Empty or blank: nothing at all, not even the guard.
  for (const char* typed : {"", "  \t"}) {
    studio_.typed_folder = typed;
    driver.click("picker.go");
    EXPECT_FALSE(studio_.games_folder.has_value());
    EXPECT_FALSE(studio_.status.has_value());
  }
  // The blanks around the path are dropped for opening it, as the expected message shows.
  studio_.typed_folder = " ~/nowhere ";
  driver.click("picker.go");
  EXPECT_EQ(studio_.status, "Couldn't open that folder: " + (temp_.path() / "nowhere").string() +
                                ": No such file or directory");
  EXPECT_TRUE(studio_.status_warning);
  EXPECT_EQ(studio_.typed_folder, " ~/nowhere ");  // the field keeps its text

  studio_.typed_folder.clear();
  // The warning's bar has pushed the column down, so a frame brings the widgets' places up to
  // date.
  driver.frame();
  driver.type("picker.path", "~/games");
  EXPECT_EQ(studio_.typed_folder, "~/games");
  driver.click("picker.go");
  ASSERT_TRUE(studio_.games_folder.has_value());
  EXPECT_EQ(studio_.games_folder->path, temp_.path() / "games");
}

TEST_F(StudioScreens, TheFolderButtonsAskTheWindowForItsDialog) {
  Driver driver(studio_, 2);
  driver.frame();
  driver.click("picker.open");
  driver.click("picker.new");
  // The studio only queues what it wants of the window, in the order of the clicks; nothing takes
  // the requests here, so both are still there.
  ASSERT_EQ(studio_.requests.size(), 2u);
  EXPECT_EQ(studio_.requests[0].kind, studio::StudioRequest::choose_games_folder);
  EXPECT_EQ(studio_.requests[1].kind, studio::StudioRequest::choose_or_make_games_folder);
}

TEST_F(StudioScreens, TheHeaderIsOneRowOrTwo) {
  open_games();
  const float s = 2;
  // "games" is 29 units wide, the one title 23: the first part is 205 + 29 + 38 + 39 units, the
  // second 207, so the header needs 555 units (1,110 pixels) for one row.
  struct Case {
    float width;
    float tabs_y;
    float tab_x;
  };
  // The parts are 311 and 207 units, and the save button with its margin takes 37 at the right
  // edge: 555 together. A width of 1280 pixels holds that, with the tabs starting at 311 units
  // (622 pixels). 1100 is 10 pixels short, so the tabs go to a second row 23 units down and start
  // at 6 units.
  for (const Case c : {Case{1280, 4 * s, (199 + 29 + 6 + 30 + 39 + 8) * s}, Case{1100, 23 * s + 4 * s, 6 * s}}) {
    Driver driver(studio_, s, c.width, 800);
    driver.frame();
    EXPECT_EQ(rect_of(driver, "header.folders"), (ui::Rect{116 * s, 4 * s, 49 * s, 15 * s}));
    // The same in both cases, since wrapping moves only the second part.
    EXPECT_EQ(rect_of(driver, "header.game"), (ui::Rect{(199 + 29 + 6 + 30) * s, 4 * s, 39 * s, 15 * s}));
    EXPECT_EQ(rect_of(driver, "tab.scene"), (ui::Rect{c.tab_x, c.tabs_y, 37 * s, 15 * s})) << c.width;
    EXPECT_EQ(rect_of(driver, "tab.kit").x, c.tab_x + (3 * 39 + 0) * s) << c.width;
    EXPECT_EQ(rect_of(driver, "header.play"), (ui::Rect{c.tab_x + (3 * 39 + 25 + 8) * s, c.tabs_y, 43 * s, 15 * s}));
    // Measured from the window's right edge, unlike the rest of the header.
    EXPECT_EQ(rect_of(driver, "header.save"), (ui::Rect{c.width - 37 * s, c.tabs_y, 31 * s, 15 * s}));
  }
}

TEST_F(StudioScreens, WithoutAGameTheHeaderHasNoPlayAndSaveDoesNothing) {
  // The folder is never opened in this test, so there is no game and the save button has nothing
  // to write.
  studio_.screen = StudioScreen::kit;
  Driver driver(studio_, 2);
  driver.frame();
  EXPECT_FALSE(driver.rect("header.game").has_value());
  EXPECT_FALSE(driver.rect("header.play").has_value());
  driver.click("header.save");
  EXPECT_FALSE(studio_.status.has_value());
  // A tab shows its screen in the frame of the click: the folders screen's widgets are there.
  driver.click("header.folders");
  EXPECT_EQ(studio_.screen, StudioScreen::folders);
  EXPECT_TRUE(driver.rect("picker.open").has_value());
}

TEST_F(StudioScreens, TabsChooseTheScreenAndTheTitle) {
  open_games();
  Driver driver(studio_, 2);
  driver.frame();
  // The first element spells out std::pair so that the list's type can be deduced; the bare braces
  // after it are then converted to that type.
  for (const auto& [tab, screen] : {std::pair{"tab.scene", StudioScreen::scene}, {"tab.poses", StudioScreen::poses},
                                    {"tab.kit", StudioScreen::kit}, {"tab.setup", StudioScreen::setup}}) {
    driver.click(tab);
    EXPECT_EQ(studio_.screen, screen) << tab;
    EXPECT_EQ(studio::window_title(studio_), "Kestrune · Kova · " + std::string(studio::screen_name(screen)));
  }
  // Without a GPU there is nothing to play on; the header says why.
  driver.click("header.play");
  EXPECT_EQ(studio_.status, "Couldn't play it: no GPU to play the game on");
  EXPECT_TRUE(studio_.status_warning);
}

TEST_F(StudioScreens, TheGameDropDownOpensAnotherGameBehindTheGuard) {
  // Added before the folder is opened, so that the list holds it: kova is item 0 and moss item 1.
  add_game(temp_, "games", "moss", page("Moss"));
  open_games();
  Driver driver(studio_, 2);
  driver.frame();
  const auto pick = [&](const char* item) {
    driver.click("header.game");  // opens the list, drawn from the next frame on
    driver.frame();
    driver.click(item);
  };
  studio_.set_change("scene", "x");
  pick("header.game=0");  // the open game: no guard, no reopening
  EXPECT_TRUE(studio_.game->changes.size() == 1 && !studio_.status.has_value());

  // The first pick only warns and keeps both the game and its change; the same pick again drops
  // the change and opens moss.
  pick("header.game=1");
  EXPECT_EQ(studio_.game->id, "kova");
  EXPECT_EQ(studio_.status, "There are changes not saved (scene). Save them, or do that again to leave them.");
  pick("header.game=1");
  EXPECT_EQ(studio_.game->id, "moss");
  EXPECT_TRUE(studio_.game->changes.empty());

  // The page goes after the list was read, so kova can still be picked. Moss has no changes, so
  // the guard lets the pick through to the failing read, and moss stays open.
  fs::remove(temp_.path() / "games/kova/index.html");
  pick("header.game=0");
  EXPECT_EQ(studio_.status, "Couldn't read kova: " + (temp_.path() / "games/kova/index.html").string() +
                                ": No such file or directory");
  EXPECT_EQ(studio_.game->id, "moss");
}

TEST_F(StudioScreens, TheSaveButtonSavesTheChanges) {
  open_games();
  studio_.put_setup();
  Driver driver(studio_, 2);
  driver.frame();
  driver.click("header.save");
  EXPECT_EQ(studio_.status, "Saved profile, camera into kova/index.html.");
  // Read back from the disk, so this checks the written page and not just the studio's copy.
  EXPECT_TRUE(temp_.read("games/kova/index.html").contains("/* maker: profile */"));

  studio_.set_change("scene", "x");
  // The page is written behind the studio's back, so it no longer matches the one it opened. The
  // new change above gives the save something to write.
  temp_.write("games/kova/index.html", "changed elsewhere");
  driver.frame();
  driver.click("header.save");
  EXPECT_EQ(studio_.status,
            "Couldn't save: the page changed on this computer since it was opened. Nothing was saved: open it again");
}

TEST_F(StudioScreens, TheStatusBarGrowsALineAtATimeUnderTheHeader) {
  open_games();
  studio_.screen = StudioScreen::folders;
  const float s = 2;
  Driver driver(studio_, s, 1280, 800);
  // The window and its column keep their width, so the words above the buttons wrap the same each
  // time and cancel out of the differences below.
  const auto buttons_y = [&](const std::string& status) {
    studio_.set_status(status, false);
    driver.frame();
    return rect_of(driver, "picker.open").y;
  };
  // An empty status shows no bar, which makes this the height to compare with.
  const float none = buttons_y("");
  const float one = buttons_y("one line");
  const float three = buttons_y("one\ntwo\nthree");
  // The area below the bar starts 8s + 11s a line lower and is as much shorter.
  EXPECT_EQ(one - none, 19 * s + std::floor(0.12f * (800 - 19 * s)) - std::floor(0.12f * 800));
  // Three lines make a bar of 8 + 3 * 11 = 41 units, or 82 pixels. The 12% margin shrinks from 96
  // to 86 pixels, so the buttons move down 72 and not 82.
  EXPECT_EQ(three - none, 41 * s + std::floor(0.12f * (800 - 41 * s)) - std::floor(0.12f * 800));
}

}  // namespace
