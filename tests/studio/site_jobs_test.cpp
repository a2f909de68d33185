// Checks and sends from the studio against the stand-in games site on 127.0.0.1.
#include <gtest/gtest.h>

#include <chrono>
#include <list>
#include <string>
#include <thread>
#include <vector>

#include "common/format.h"
#include "games_folder.h"
#include "support/local_site.h"
#include "support/scoped_variable.h"

namespace {

using namespace std::chrono_literals;
using studio_test::add_game;
using studio_test::page;
using Lines = std::vector<std::string>;

// Runs the studio's checks and sends against a local site. A test that reaches the site queues its
// answer, calls start_site_job, lets poll_until_done poll until the job is gone, and then reads
// the report and flags in studio_.site or the requests the site received. SetUp has to start the
// site first, as the variables that lead the studio there are made from its address and
// certificate.
class StudioSiteJobs : public test_support::WithLocalSite {
 protected:
  void SetUp() override {
    WithLocalSite::SetUp();
    // A fatal failure in the base's SetUp returns only from that call, so it is checked here
    // before site_ is used.
    if (HasFatalFailure()) return;
    temp_.write("key", "hmg_studio_key\n");
    variables_.emplace_back("HARROWMERE_SITE", site_->address());
    variables_.emplace_back("CURL_CA_BUNDLE", site_->certificate().string());
    variables_.emplace_back("HARROWMERE_GAMES_KEY_FILE", (temp_.path() / "key").string());
    // Two files the site doesn't take: each says so in the report.
    add_game(temp_, "games", "moss", page("Moss"));
    temp_.write("games/moss/notes.docx", "d");
    temp_.write("games/moss/odd name.png", "p");
    ASSERT_TRUE(studio_.open_games_folder(temp_.path() / "games").has_value());
  }

  // Polls once a frame (every 10 ms) until the job ends; gives how many polls it took.
  int poll_until_done() {
    int polls = 0;
    // The limit of 3000 polls, 10 ms apart, ends the wait after some 30 seconds, so a job that
    // never finishes fails the test instead of hanging it. With no job the result is 0.
    for (; studio_.site.job && polls < 3000; ++polls) {
      studio_.poll_site_job();
      std::this_thread::sleep_for(10ms);
    }
    return polls;
  }

  TempFolder temp_;
  // A list builds each variable in place and never moves it. Being declared after temp_, they are
  // undone before the folder with the key file goes.
  std::list<test_support::ScopedVariable> variables_;
  studio::Studio studio_ = studio_test::make_studio(temp_.path() / "app");
};

TEST_F(StudioSiteJobs, ACheckPressedTwiceAsksOnceAndKeepsTheLeftOutLinesUnderTheAnswer) {
  // The answer is held back for a second, so the second press falls while the first job runs.
  // About 100 polls 10 ms apart fit into that time; a count above 20 shows that polling doesn't
  // wait for the reply.
  site_->queue(R"([{"body": "{\"ok\": true}", "delay": 1}])");
  studio_.start_site_job("check");
  studio_.start_site_job("check");
  ASSERT_TRUE(studio_.site.job.has_value());
  // The waiting line plus one for each of the two files left out. The answer later replaces the
  // first line only.
  ASSERT_EQ(studio_.site.report_lines.size(), 3u) << studio_.site.report_lines.front();
  EXPECT_EQ(studio_.site.report_lines.front(), "the site is checking it…");
  EXPECT_EQ(studio_.site.report_game, "moss");
  // The frames keep coming while the site takes its time.
  EXPECT_GT(poll_until_done(), 20);
  const Lines& lines = studio_.site.report_lines;
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "the site's check: ok");
  EXPECT_TRUE(lines[1].starts_with("  left out: ")) << lines[1];
  EXPECT_TRUE(lines[2].starts_with("  left out: ")) << lines[2];
  EXPECT_TRUE(studio_.site.last_check_passed);
  // Counted after the job has ended, so a request from the second press would show up here.
  EXPECT_EQ(site_->requests().size(), 1u);
}

TEST_F(StudioSiteJobs, ASendReportsTheGameAndItsStateOrTheSitesRefusal) {
  // Each answer is paired with the first line it must give. An id may be a number or text, a
  // missing state reads as waiting for review, and status wins over state when both are there.
  // Control characters from the site come out as \x escapes.
  const struct {
    const char* answer;
    const char* line;
  } cases[] = {
      {R"({"body": "{\"id\": 42}"})", "sent: game 42, waiting for review"},
      {R"({"body": "{\"id\": \"g-7\", \"state\": \"queued\"}"})", "sent: game g-7, queued"},
      {R"({"body": "{\"id\": 1, \"state\": \"queued\", \"status\": \"in review\"}"})", "sent: game 1, in review"},
      {R"({"status": 403, "body": "no"})", "the site: the site answered 403: no"},
      {R"({"body": "{\"id\": \"\\u001b[2J\", \"state\": \"\\u001b]0;t\\u0007\"}"})",
       "sent: game \\x1b[2J, \\x1b]0;t\\x07"},
  };
  for (const auto& c : cases) {
    // The queue takes a JSON list, so the single answer is wrapped in brackets.
    site_->queue(common::format("[{}]", c.answer));
    // Set again for each case, so that finding it false afterwards proves the send cleared it,
    // whether the site took the game or refused it.
    studio_.site.last_check_passed = true;
    studio_.start_site_job("send");
    EXPECT_EQ(studio_.site.report_lines.front(), "sending…");
    poll_until_done();
    const Lines& lines = studio_.site.report_lines;
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), c.line);
    EXPECT_FALSE(studio_.site.last_check_passed) << c.line;
    EXPECT_TRUE(lines.back().starts_with("  left out: ")) << c.line;
  }
}

// The version field, trimmed, replaces the page's version in the profile that goes to the site
// (a JSON file inside the request's JSON, so its quotes come escaped); blanks keep the page's own.
TEST_F(StudioSiteJobs, TheVersionFieldReplacesThePagesVersionUnlessBlank) {
  const std::pair<const char*, const char*> cases[] = {{" 2.1.0 ", R"(\"version\": \"2.1.0\")"},
                                                       {"   ", R"(\"version\": \"1.0.0\")"}};
  for (const auto& [field, sent] : cases) {
    // Forgets the previous case's request, so the count of one below covers this case alone.
    site_->forget_requests();
    site_->queue(R"([{"body": "{\"ok\": true}"}])");
    studio_.site.version = field;
    studio_.start_site_job("check");
    poll_until_done();
    // Kept in a local because body points into it.
    const std::vector<val::JsonValue> asked = site_->requests();
    ASSERT_EQ(asked.size(), 1u) << field;
    const std::string* body = asked[0].get("body")->as_string();
    ASSERT_NE(body, nullptr);
    EXPECT_NE(body->find(sent), std::string::npos) << field << "\n" << body->substr(0, 400);
  }
}

TEST_F(StudioSiteJobs, UnsavedChangesAreNotPacked) {
  // One unsaved change is enough to stop the packing, so no job starts, and the test needs neither
  // a queued answer nor any polling.
  studio_.set_change("profile", "var p = 1;");
  studio_.start_site_job("check");
  EXPECT_FALSE(studio_.site.job.has_value());
  EXPECT_EQ(studio_.status,
            "Couldn't pack it for Harrowmere: there are changes not saved: save them first, so what goes is what's "
            "in its page");
  EXPECT_TRUE(studio_.status_warning);
}

}  // namespace
