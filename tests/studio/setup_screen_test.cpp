// The setup screen in-process: which of its items show, the site area's states, and what its
// buttons do.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "driver.h"
#include "games_folder.h"
#include "site/worker.h"
#include "studio/look.h"
#include "ui/palette.h"

namespace {

using studio::StudioScreen;
using studio_test::add_game;
using studio_test::Driver;
using studio_test::page;

// Draws the setup screen frame by frame through a Driver, finds items by id, clicks or types into
// them, and reads the outcome back from studio_: its requests, site state, change list and status.
// Tests that need a game call open_games first, which writes and opens a folder of two games and
// then switches to the setup screen. The site's side is played by a reply channel: running_check
// leaves the receiver in studio_.site.job and the test keeps the sender, so the test decides when
// an answer arrives. After changing studio_ directly a test draws again before it looks at the
// layout.
class SetupScreen : public testing::Test {
 protected:
  void open_games() {
    add_game(temp_, "games", "kova", page("Kova"));
    add_game(temp_, "games", "moss", page("Moss"));
    studio_test::write_engine(temp_, "games");
    ASSERT_TRUE(studio_.open_games_folder(temp_.path() / "games"));
    studio_.screen = StudioScreen::setup;
  }
  // A check in flight whose worker's end the test holds.
  site::ReplySender running_check() {
    auto [sender, receiver] = site::reply_channel();
    studio_.site.job.emplace(studio::SiteJob{.action = "check", .reply = std::move(receiver)});
    // Ties the job to the open game, so open_games must have run: studio_.game is dereferenced
    // here.
    studio_.site.report_game = studio_.game->id;
    // A structured binding isn't moved implicitly by return, so the move is spelled out.
    return std::move(sender);
  }
  bool shown(const Driver& driver, std::string_view id) const { return driver.rect(id).has_value(); }

  // Declared before studio_, whose initialiser uses its path, and so also destroyed after it.
  TempFolder temp_;
  studio::Studio studio_ = studio_test::make_studio(temp_.path() / "app");
};

TEST_F(SetupScreen, WithoutAGameOnlyTheQuestionsAndTheNotesShow) {
  studio_.screen = StudioScreen::setup;
  Driver driver(studio_, 1, 1280, 2000);
  driver.frame();
  for (const char* id : {"setup.export-app", "setup.export-web", "setup.hm-check", "setup.hm-version", "setup.put",
                         "setup.new-id", "setup.make"}) {
    EXPECT_FALSE(shown(driver, id)) << id;
  }
  EXPECT_TRUE(shown(driver, "setup.block"));
}

TEST_F(SetupScreen, ExportButtonsFollowTheTargetsAndLeaveNoGapWithoutThem) {
  open_games();
  Driver driver(studio_, 1, 1280, 2000);
  driver.frame();
  ASSERT_TRUE(shown(driver, "setup.export-app"));
  ASSERT_TRUE(shown(driver, "setup.export-web"));
  EXPECT_EQ(driver.rect("setup.hm-check")->y, driver.rect("setup.export-app")->y + 25);
  driver.click("setup.export-web");
  // The click only queues a request carrying the target's name, and the test reads that instead of
  // an exported file.
  ASSERT_EQ(studio_.requests.size(), 1u);
  EXPECT_EQ(studio_.requests[0].kind, studio::StudioRequest::export_game);
  EXPECT_EQ(studio_.requests[0].text, "web");

  // Setting a list's value switches it on or off, and the last one left stays on. So box goes in
  // first: desktop and web become desktop, web, box, then web, box, then box alone.
  studio_.setup.set("targets", val::JsonValue("box"));
  studio_.setup.set("targets", val::JsonValue("desktop"));
  studio_.setup.set("targets", val::JsonValue("web"));
  driver.frame();
  EXPECT_FALSE(shown(driver, "setup.export-app"));
  EXPECT_FALSE(shown(driver, "setup.export-web"));
  EXPECT_TRUE(shown(driver, "setup.hm-check"));
}

TEST_F(SetupScreen, ARunningCheckHidesSendAndIgnoresClicksAndAnOkCheckOffersSend) {
  open_games();
  site::ReplySender sender = running_check();
  Driver driver(studio_, 1, 1280, 2000);
  driver.frame();
  driver.click("setup.hm-check");
  EXPECT_FALSE(shown(driver, "setup.hm-send"));
  // A job that starts writes its first report line at once, so an empty report shows that the
  // click was ignored.
  EXPECT_TRUE(studio_.site.report_lines.empty());  // no second job
  sender.send(val::JsonValue(val::JsonValue::Object{{"ok", true}}));
  // Two frames, so the reply is taken up and the button it brings is arranged, whichever of the
  // two a frame does first.
  driver.frame();
  driver.frame();
  EXPECT_FALSE(studio_.site.job.has_value());
  ASSERT_TRUE(shown(driver, "setup.hm-send"));
  EXPECT_EQ(driver.rect("setup.hm-send")->y, driver.rect("setup.hm-check")->y);
  // Narrow: send goes on the next row.
  Driver narrow(studio_, 1, 420, 2000);
  // This driver draws the same studio_, so the passed check carries over and only the width
  // differs.
  narrow.frame();
  ASSERT_TRUE(shown(narrow, "setup.hm-send"));
  EXPECT_EQ(narrow.rect("setup.hm-send")->y, narrow.rect("setup.hm-check")->y + 19);
  EXPECT_EQ(narrow.rect("setup.hm-send")->x, narrow.rect("setup.hm-check")->x);
}

// The report's first line is green as the site client judged the answer (the check passed, or
// the game was sent), whatever its words; and the send button says what it does.
TEST_F(SetupScreen, TheReportIsColouredByTheVerdictNotByItsWords) {
  open_games();
  Driver driver(studio_, 1, 1280, 2000);
  // Counts the first layer's vertices in the accent colour. Other items may use that colour too,
  // so counts are compared with the one for an empty report, not with zero.
  const auto green_quads = [&](std::string line, bool good) {
    studio_.site.report_game = studio_.game->id;
    studio_.site.report_lines = {std::move(line)};
    studio_.site.good_news = good;
    driver.frame();
    return std::ranges::count_if(driver.ui().draw_list.layers[0].vertices,
                                 [](const ui::UiVertex& v) { return v.colour == ui::palette::kAccent; });
  };
  const auto none = green_quads("", false);
  EXPECT_GT(green_quads("the site's check: ok", true), none);
  EXPECT_EQ(green_quads("the site's check: ok", false), none);
  EXPECT_EQ(green_quads("sent: game 1, queued", false), none);
  EXPECT_GT(green_quads("checked, and all is well", true), none);

  studio_.site.last_check_passed = true;
  driver.frame();
  // The label is checked through the button's width, which is its text's width plus 8.
  EXPECT_EQ(studio_test::rect_of(driver, "setup.hm-send").width, studio::text_width("send to Harrowmere", 1) + 8);
}

TEST_F(SetupScreen, AnotherGameDropsTheRunningJobAndItsReplyNeverShows) {
  open_games();
  site::ReplySender sender = running_check();
  // Set by hand so that the test can see it emptied along with the job.
  studio_.site.version = "2.0.0";
  ASSERT_TRUE(studio_.open_game(studio_.game->id == "kova" ? "moss" : "kova"));
  Driver driver(studio_, 1, 1280, 2000);
  driver.frame();
  EXPECT_FALSE(studio_.site.job.has_value());
  EXPECT_EQ(studio_.site.version, "");
  // The job is already gone, so this late answer must change nothing.
  sender.send(val::JsonValue(val::JsonValue::Object{{"ok", true}}));
  driver.frame();
  EXPECT_TRUE(studio_.site.report_lines.empty());
  EXPECT_FALSE(shown(driver, "setup.hm-send"));
}

TEST_F(SetupScreen, PutFillsTheChangeListAndMakeItMakesAGame) {
  open_games();
  Driver driver(studio_, 1, 1280, 2000);
  driver.frame();
  driver.click("setup.put");
  EXPECT_FALSE(studio_.game->changes.empty());
  studio_.game->changes.clear();
  studio_.clear_status();
  driver.frame();  // arranged again without the changes
  driver.type("setup.new-id", "new-one");
  driver.type("setup.new-name", "New One");
  driver.click("setup.make");
  // A made game becomes the open one, so its id is the proof. The message prints the status and
  // both fields, to tell a failed entry from a failed make.
  ASSERT_TRUE(studio_.game.has_value());
  EXPECT_EQ(studio_.game->id, "new-one") << studio_.status.value_or("") << "|" << studio_.new_game_id << "|"
                                         << studio_.new_game_name;
  // A second time (the fields keep their text) the id is taken: the status says why.
  studio_.screen = StudioScreen::setup;
  // Cleared so that a status found after the click comes from the second attempt.
  studio_.clear_status();
  driver.frame();
  driver.click("setup.make");
  ASSERT_TRUE(studio_.status.has_value());
  EXPECT_TRUE(studio_.status->starts_with("Couldn't make the game: ")) << *studio_.status;
}

}  // namespace
