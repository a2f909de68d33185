// The site client against a local HTTPS stand-in for the site (tests/support/local_site.py),
// through Debian's curl.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/format.h"
#include "site/client.h"
#include "site/settings.h"
#include "site/worker.h"
#include "support/local_site.h"
#include "support/scoped_variable.h"
#include "support/temp_folder.h"
#include "val/write.h"

namespace {

namespace fs = std::filesystem;
using test_support::ScopedVariable;

// The same text is the key file's content, the bearer token the site should receive, and the
// needle searched for in error texts and command lines, so it has to be distinctive enough not to
// turn up there by chance.
constexpr std::string_view kKey = "hmg_Secret_Key_0042";

// The client takes its site, key file, certificate and folders from the environment, so the
// fixture points those variables at a local site and two temporary folders. A test changes one
// condition by setting a variable again for its own scope, on top of the fixture's.
class SiteClient : public test_support::WithLocalSite {
 protected:
  void SetUp() override {
    WithLocalSite::SetUp();
    // A fatal failure in the base SetUp only returns from that function; without this check the
    // lines below would use a site that never started.
    if (HasFatalFailure()) return;
    // A curlrc that would print every header, the key's among them, were it read.
    home_.write(".curlrc", "verbose\n");
    // The file ends with a newline, yet the Authorization header is expected to hold the key
    // alone, so the client has to drop it when reading.
    home_.write("key", std::string(kKey) + "\n");
    variables_.emplace_back("HARROWMERE_SITE", site_->address());
    variables_.emplace_back("CURL_CA_BUNDLE", site_->certificate().string());
    variables_.emplace_back("HARROWMERE_GAMES_KEY_FILE", (home_.path() / "key").string());
    variables_.emplace_back("HOME", home_.path().string());
    // This folder is kept apart from home_, which holds files of its own, so that TearDown can
    // demand that it be empty.
    variables_.emplace_back("TMPDIR", (temporary_.path()).string());
  }

  void TearDown() override {
    // No ask leaves its body file behind.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(temporary_.path())) left.push_back(entry.path().filename());
    // The message is evaluated only when the check fails, so front() is never called on an empty
    // vector.
    EXPECT_TRUE(left.empty()) << left.front();
  }

  static site::SitePack small_pack() {
    site::SitePack pack;
    pack.files.push_back({"index.html", {'h', 'i'}});
    return pack;
  }

  // Folds both outcomes into one string, so that a table row can want either a value or an error.
  // Values come out in script form, with bare keys: { ok: true }.
  static std::string text_of(const site::SiteReply& reply) {
    return reply ? val::to_script(*reply) : "error: " + reply.error();
  }

  // Members are destroyed in reverse order, so the variables go before the folders they name.
  TempFolder home_, temporary_;
  // A list builds each element in place and never moves it, so ScopedVariable needn't be movable.
  std::list<ScopedVariable> variables_;
};

TEST_F(SiteClient, TurnsEachAnswerIntoAValueOrItsText) {
  // This is 6 + 300 + 7 = 313 characters. The error quotes the first 200: "<html>" and 194 of the
  // p's.
  const std::string long_html = "<html>" + std::string(300, 'p') + "</html>";
  // A 202 counts as success like a 200. 401 and 429 have fixed texts that leave the body out,
  // while other refusals quote it. In the hex row, the byte ff isn't valid UTF-8 and becomes
  // U+FFFD, followed by 6f 6b, "ok".
  const struct {
    std::string answer;
    std::string want;
  } cases[] = {
      {R"({"body": "{\"ok\": true, \"errors\": [], \"warnings\": [\"w\"]}"})", R"({ ok: true, errors: [], warnings: ["w"] })"},
      {R"({"status": 202, "body": " {\"id\": 42} \n"})", "{ id: 42 }"},
      {R"({"status": 401, "body": "{}"})", "error: the site says the key is missing or switched off (401)"},
      {R"({"status": 429, "body": "later"})", "error: the site says too many asks this hour (429)"},
      {R"({"status": 403, "body": "{\"error\": \"not yours\"}"})", R"(error: the site answered 403: {"error": "not yours"})"},
      {common::format(R"({{"status": 500, "body": "{}"}})", long_html), "error: the site answered 500: " + long_html.substr(0, 200)},
      {R"({"body": "<p>up</p>"})",
       "error: the site answered 200 with what isn't JSON (not JSON at 0): <p>up</p>"},
      {R"({"body_hex": "ff6f6b"})", "error: the site answered 200 with what isn't JSON (not JSON at 0): \uFFFDok"},
      {R"({"size": 20000000})", "error: the site's answer was larger than 16 MB"},
  };
  for (const auto& [answer, want] : cases) {
    // Without this the second row would already find two requests, and the count below is meant
    // for one row.
    site_->forget_requests();
    site_->queue("[" + answer + "]");
    const site::SiteReply reply = site::check_game(small_pack());
    EXPECT_EQ(text_of(reply), want) << answer;
    const auto requests = site_->requests();
    // Guards the index below, and also shows that the client doesn't ask again after a 429 or a
    // 500.
    ASSERT_EQ(requests.size(), 1u) << answer;
    const val::JsonValue& request = requests[0];
    EXPECT_EQ(*request.get("path")->as_string(), "/api/games.php?do=check");
    EXPECT_EQ(*request.get("headers")->get("Authorization")->as_string(), "Bearer " + std::string(kKey));
    EXPECT_EQ(*request.get("headers")->get("Content-Type")->as_string(), "application/json");
    EXPECT_EQ(*request.get("body")->as_string(), R"({"files": {"index.html": "hi"}})");
  }
}

TEST_F(SiteClient, SaysWhenTheSiteCantBeReached) {
  // The site takes the request and then hangs up, which is why the request can still be read below
  // although the ask failed.
  site_->queue(R"([{"drop": true}])");
  const site::SiteReply reply = site::send_game(small_pack());
  ASSERT_FALSE(reply);
  EXPECT_TRUE(reply.error().starts_with("the site couldn't be reached: curl: (")) << reply.error();
  EXPECT_EQ(reply.error().find(kKey), std::string::npos);
  EXPECT_EQ(*site_->requests().at(0).get("path")->as_string(), "/api/games.php?do=send");

  // Nothing is expected to listen on port 1, so curl fails to connect, its exit code 7, before any
  // request is sent.
  ScopedVariable nowhere("HARROWMERE_SITE", "https://127.0.0.1:1");
  const site::SiteReply refused = site::check_game(small_pack());
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("the site couldn't be reached: curl: (7) ")) << refused.error();

  // The home folder holds no curl, so starting the program fails. That error doesn't claim that
  // the site couldn't be reached.
  ScopedVariable no_curl("PATH", home_.path().string());
  EXPECT_EQ(text_of(site::check_game(small_pack())), "error: curl: No such file or directory");
}

TEST_F(SiteClient, AsksNothingWithoutASiteOrAKey) {
  home_.write("short", "hmg");
  home_.write("dash", "hmg_a-b");
  home_.write("letter", "hmg_ä");
  home_.write("other", "abc_123");
  home_.write("empty", "");
  // The file starts with a valid key but is 19 + 5000 = 5019 bytes long, and is refused all the
  // same.
  home_.write("big", std::string(kKey) + std::string(5000, ' '));
  // Neither the folder nor the pipe is a regular file. A plain blocking open of the pipe would
  // wait forever, since nothing here writes to it.
  fs::create_directory(home_.path() / "folder");
  ::mkfifo((home_.path() / "pipe").c_str(), 0600);
  const fs::path missing = home_.path() / "missing";
  const auto no_key = [](const fs::path& path) { return common::format("error: {} doesn't hold a key (hmg_…)", path.string()); };
  // A nullopt site unsets the variable. The rows with a bad address also have an empty key path,
  // so their texts show that the address is judged before the key.
  const struct {
    std::optional<std::string> site;
    fs::path key;
    std::string want;
  } cases[] = {
      {std::nullopt, "", "error: no site is set: put the site's address (https://…) in HARROWMERE_SITE"},
      {"https://site.not-set.invalid/", "", "error: no site is set: put the site's address (https://…) in HARROWMERE_SITE"},
      {"http://127.0.0.1", "", "error: HARROWMERE_SITE isn't an https:// address of a host: http://127.0.0.1"},
      {"https://", "", "error: HARROWMERE_SITE isn't an https:// address of a host: https://"},
      {"https://a b", "", "error: HARROWMERE_SITE isn't an https:// address of a host: https://a b"},
      {"https://h:99999", "", "error: HARROWMERE_SITE isn't an https:// address of a host: https://h:99999"},
      {"https://h/x?y", "", "error: HARROWMERE_SITE isn't an https:// address of a host: https://h/x?y"},
      {"https://u@h", "", "error: HARROWMERE_SITE isn't an https:// address of a host: https://u@h"},
      {"-https://h", "", "error: HARROWMERE_SITE isn't an https:// address of a host: -https://h"},
      {site_->address(), missing, common::format("error: no key ({}): No such file or directory", missing.string())},
  };
  for (const auto& [address, key, want] : cases) {
    ScopedVariable site_variable("HARROWMERE_SITE", address);
    ScopedVariable key_variable("HARROWMERE_GAMES_KEY_FILE", key.string());
    EXPECT_EQ(text_of(site::check_game(small_pack())), want);
  }
  // The fixture's address is in force again here, so each refusal comes from the key file alone.
  for (const char* name : {"short", "dash", "letter", "other", "empty", "big", "folder", "pipe"}) {
    ScopedVariable key_variable("HARROWMERE_GAMES_KEY_FILE", (home_.path() / name).string());
    EXPECT_EQ(text_of(site::check_game(small_pack())), no_key(home_.path() / name)) << name;
  }
  EXPECT_TRUE(site_->requests().empty());
}

TEST_F(SiteClient, TheKeyFileIsTheVariablesOrTheHomeFoldersOwn) {
  ScopedVariable key_variable("HARROWMERE_GAMES_KEY_FILE", std::nullopt);
  // Cleared so that the machine's own value can't decide the result once HOME is gone too.
  ScopedVariable profile("USERPROFILE", std::nullopt);
  EXPECT_EQ(site::key_file_path(), home_.path() / ".harrowmere-games-key");
  {
    // A variable that is set but empty is taken as it stands; only an unset one falls back to the
    // home folder.
    ScopedVariable empty("HARROWMERE_GAMES_KEY_FILE", "");
    EXPECT_EQ(site::key_file_path(), "");
  }
  ScopedVariable no_home("HOME", std::nullopt);
  EXPECT_EQ(site::key_file_path(), ".harrowmere-games-key");
}

TEST_F(SiteClient, AsksAtMost8MiBOfFilesAtOnce) {
  site::SitePack pack;
  // One byte under the limit, so that b.txt brings the pack to exactly the limit, which is still
  // allowed.
  pack.files.push_back({"a.bin", std::vector<std::uint8_t>(site::kMaxPackBytes - 1, 1)});
  pack.files.push_back({"b.txt", {'b'}});
  site_->queue(R"([{"body": "{\"ok\": true}"}])");
  EXPECT_EQ(text_of(site::check_game(pack)), "{ ok: true }");
  ASSERT_EQ(site_->requests().size(), 1u);
  // With 8 MiB this is 8,388,608 * 4 / 3 = 11,184,810 bytes. A body larger than the limit still
  // goes out, so the limit counts the files' own bytes and not the encoded ask.
  EXPECT_GT(site_->requests()[0].get("body")->as_string()->size(), site::kMaxPackBytes * 4 / 3);

  // One byte over the limit is refused before anything is sent, so the request count below stays
  // at the one from the first ask.
  pack.files.push_back({"c.txt", {'c'}});
  EXPECT_EQ(text_of(site::send_game(pack)),
            "error: 8.4 MB: more than goes in one ask (8 MB); big games go in pieces, not built yet");
  EXPECT_EQ(site_->requests().size(), 1u);
}

// While curl waits for a slow site, no process's command line holds the key.
TEST_F(SiteClient, TheKeyIsInNoCommandLine) {
  site_->queue(R"([{"delay": 2, "body": "{\"ok\": false}"}])");
  // A placeholder that the thread overwrites; reply mustn't be read before the join.
  site::SiteReply reply = fail("not asked");
  std::thread ask([&] { reply = site::check_game(small_pack()); });
  // saw_curl keeps the test honest: had curl never been seen running, not seeing the key would
  // prove nothing.
  bool saw_curl = false, saw_key = false;
  // The pauses add up to 15 * 100 ms = 1.5 s, inside the 2 s for which the site holds its answer
  // back.
  for (int i = 0; i < 15; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (const auto& process : fs::directory_iterator("/proc")) {
      const std::string line = read_file_text(process.path() / "cmdline");
      saw_curl = saw_curl || line.find("--data-binary") != std::string::npos;
      saw_key = saw_key || line.find(kKey) != std::string::npos;
    }
  }
  ask.join();
  EXPECT_TRUE(saw_curl);
  EXPECT_FALSE(saw_key);
  EXPECT_EQ(text_of(reply), "{ ok: false }");
}

TEST(CheckReport, LinesForWhatTheSiteSaid) {
  // Only the boolean true counts as ok: the string "true" doesn't, even with a repeated "ok": true
  // after it. Lists that aren't arrays are skipped, and items that aren't strings are written as
  // script values.
  const struct {
    std::string reply;
    std::vector<std::string> want;
  } cases[] = {
      {R"({"ok": true})", {"the site's check: ok"}},
      {R"({"ok": "true", "ok": true})", {"the site's check: not yet"}},
      {R"([true])", {"the site's check: not yet"}},
      {R"({"ok": false, "errors": ["no title", 3], "warnings": "loud"})",
       {"the site's check: not yet", "  to fix: no title", "  to fix: 3"}},
      {R"({"warnings": [{"a": 1}], "errors": [], "ok": true})", {"the site's check: ok", "  for the reviewer: { a: 1 }"}},
      // Clear the screen, retitle the window, ask the terminal to answer: written out instead.
      {R"({"errors": ["\u001b[2Jgone", "\u001b]0;title\u0007"], "warnings": ["\u001b[6n\u009b6n", {"\u007f": 1}]})",
       {"the site's check: not yet", "  to fix: \\x1b[2Jgone", "  to fix: \\x1b]0;title\\x07",
        "  for the reviewer: \\x1b[6n\\u009b6n", "  for the reviewer: { \"\\x7f\": 1 }"}},
  };
  for (const auto& [reply, want] : cases) {
    EXPECT_EQ(site::check_report_lines(*val::parse(reply)), want) << reply;
  }
}

TEST_F(SiteClient, AWorkerSendsOnlyForSendAndAlwaysAnswersOnce) {
  site_->queue(R"([{"body": "1"}, {"body": "2"}, {"body": "3"}])");
  // Only the exact word "send" sends; another capital or a trailing space falls back to the check,
  // which the paths below confirm.
  for (const char* action : {"Send", "check ", "send"}) {
    auto [sender, receiver] = site::reply_channel();
    std::thread worker(site::site_worker_main, site::SiteJob{std::move(sender), small_pack(), action});
    worker.join();
    // The worker has been joined, so its reply must already be there. The optional tells whether
    // anything arrived, and the SiteReply inside it whether the ask succeeded.
    const std::optional<site::SiteReply> reply = receiver.try_receive();
    ASSERT_TRUE(reply) << action;
    EXPECT_TRUE(*reply) << action;
    EXPECT_FALSE(receiver.try_receive()) << action;
  }
  std::vector<std::string> paths;
  for (const val::JsonValue& request : site_->requests()) paths.push_back(*request.get("path")->as_string());
  EXPECT_EQ(paths, (std::vector<std::string>{"/api/games.php?do=check", "/api/games.php?do=check",
                                             "/api/games.php?do=send"}));
}

// The studio may drop its end while the ask runs: the worker still finishes and ends normally.
TEST_F(SiteClient, AWorkerWhoseReceiverWentFinishesItsAsk) {
  site_->queue(R"([{"delay": 1, "body": "{}"}])");
  // Declared outside the block so that the thread outlives the receiver, which goes at the closing
  // brace while the site is still delaying its answer.
  std::thread worker;
  {
    auto [sender, receiver] = site::reply_channel();
    worker = std::thread(site::site_worker_main, site::SiteJob{std::move(sender), small_pack(), "check"});
  }
  worker.join();
  EXPECT_EQ(site_->requests().size(), 1u);
}

// A worker's end dropped without a reply ends the wait with a text, once; one that sent gives its
// reply and then nothing.
TEST(ReplyChannel, AnEndDroppedWithoutAReplySaysSoOnce) {
  {
    auto [sender, receiver] = site::reply_channel();
    // While the sender lives and has sent nothing, there is nothing to receive, not even an error.
    EXPECT_FALSE(receiver.try_receive());
    { site::ReplySender gone = std::move(sender); }
    const std::optional<site::SiteReply> reply = receiver.try_receive();
    ASSERT_TRUE(reply);
    ASSERT_FALSE(*reply);
    EXPECT_EQ(reply->error(), "the ask ended without an answer");
    // The moved-from sender is still in scope here and mustn't report a second ending.
    EXPECT_FALSE(receiver.try_receive());
  }
  auto [sender, receiver] = site::reply_channel();
  { site::ReplySender gone = std::move(sender); gone.send(val::JsonValue(true)); }
  ASSERT_TRUE(receiver.try_receive());
  // Dropping the sender after it has sent adds no "ended without an answer" behind the real reply.
  EXPECT_FALSE(receiver.try_receive());
}

}  // namespace
