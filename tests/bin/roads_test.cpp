// The site and export roads run as the program, against a local stand-in for the site.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/format.h"
#include "engines/engines.h"
#include "support/local_site.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Written to the key file in SetUp; `run` then looks for it in all that the program prints.
constexpr std::string_view kKey = "hmg_road_key_77";

// The two streams are kept apart, so a test can tell the report from the error.
struct RanApart {
  int code = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

// Gives each test a home folder of its own with one small game, a key file and a temporary folder,
// beside the local site. A test queues the site's answers, runs the program with `run`, and reads
// what the site was asked with `asked`.
class Roads : public test_support::WithLocalSite {
 protected:
  void SetUp() override {
    WithLocalSite::SetUp();
    // A fatal failure in the base's SetUp only returns from that function, so it has to be looked
    // for here.
    if (HasFatalFailure()) return;
    // HOME is this folder, so a curl that read its settings file would add its trace to standard
    // error and break the exact comparisons below.
    home_.write(".curlrc", "verbose\n");
    home_.write("key", kKey);
    // The page names its engine one folder up, outside the game; the pack tests expect that path
    // rewritten to `mur3d.js`.
    home_.write("games/box/index.html", "<!doctype html><title>Box</title><script src=\"../mur3d.js\"></script>");
    home_.write("games/box/art/block.png", "png");
    fs::create_directory(home_.path() / "tmp");
  }

  // Runs after each test, so every road is held to leaving nothing in TMPDIR, whether it
  // succeeded, was refused or was ended by a signal.
  void TearDown() override { EXPECT_TRUE(fs::is_empty(home_.path() / "tmp")); }

  fs::path games() const { return home_.path() / "games"; }

  // The shell line that runs the program with the arguments (no shell words in them) and the
  // site's settings, the program taking the shell's place.
  std::string command(const std::string& arguments, bool site_set = true) const {
    const fs::path out = home_.path() / "out.txt", err = home_.path() / "err.txt";
    // With `site_set` false the line sets no site, and the `env -u` below removes one inherited
    // from the caller's shell, so the result doesn't depend on who runs the tests.
    const std::string site =
        site_set ? common::format("HARROWMERE_SITE={} CURL_CA_BUNDLE={} ", site_->address(), site_->certificate().string())
                 : "";
    // `cd` makes a relative `--to out` land in the home folder. `exec` matters to the signal test:
    // the process it forks becomes the program itself, so the signal reaches the program and not a
    // shell around it.
    return common::format(
        "cd {0} && exec env -u HARROWMERE_SITE {1}HOME={0} TMPDIR={0}/tmp HARROWMERE_GAMES_KEY_FILE={0}/key "
        "{2}/kestrune {3} >{4} 2>{5}",
        home_.path().string(), site, KESTRUNE_BINARY_DIR, arguments, out.string(), err.string());
  }

  RanApart run(const std::string& arguments, bool site_set = true) const {
    const fs::path out = home_.path() / "out.txt", err = home_.path() / "err.txt";
    const int status = std::system(command(arguments, site_set).c_str());
    // The files are read only after `system` has waited for the program's end. Each run overwrites
    // them, so a test that runs twice must keep the first `RanApart`.
    RanApart ran{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file_text(out), read_file_text(err)};
    EXPECT_EQ((ran.out + ran.err).find(kKey), std::string::npos);
    return ran;
  }

  // The paths come with their query, in the order the site got them, since the last
  // `forget_requests`.
  std::vector<std::string> asked() const {
    std::vector<std::string> paths;
    for (const val::JsonValue& request : site_->requests()) paths.push_back(*request.get("path")->as_string());
    return paths;
  }

  TempFolder home_;
};

// The pack of the box: its page, profile, the carried engines and its picture.
std::string box_files() { return common::format("Box: {} files, 0.", engines::engine_files().size() + 3); }

TEST_F(Roads, ChecksAGameAndSaysWhatGoes) {
  // The body is JSON inside JSON, hence the escaped quotes. An answer that isn't ok still ends
  // with 0 here: the check did its work and only reports what is to fix.
  site_->queue(R"([{"body": "{\"ok\": false, \"errors\": [\"a title\"]}"}])");
  // `--version` stands twice, and the last one wins: 2.0.1 is expected in the printed profile and
  // in the one sent.
  const RanApart ran = run(common::format("--check-game --from {} --id box --version 1 --version 2.0.1", games().string()));
  EXPECT_EQ(ran.code, 0) << ran.err;
  // The text ends at "0.", which holds the pack under one MB without fixing its exact size.
  EXPECT_TRUE(ran.out.starts_with(box_files())) << ran.out;
  EXPECT_NE(ran.out.find(" MB; game.json:\n{\n  \"id\": \"box\",\n  \"title\": \"Box\",\n  \"version\": \"2.0.1\","),
            std::string::npos)
      << ran.out;
  EXPECT_TRUE(ran.out.ends_with("}\nthe site's check: not yet\n  to fix: a title\n")) << ran.out;
  ASSERT_EQ(asked(), std::vector<std::string>{"/api/games.php?do=check"});
  const auto body = val::parse(*site_->requests()[0].get("body")->as_string());
  ASSERT_TRUE(body);
  EXPECT_NE(body->get("files")->get("game.json")->as_string()->find("\"version\": \"2.0.1\""), std::string::npos);
  // `../mur3d.js` has become `mur3d.js`, as the pack carries the engines beside the page.
  EXPECT_EQ(*body->get("files")->get("index.html")->as_string(),
            "<!doctype html><title>Box</title><script src=\"mur3d.js\"></script>");
}

TEST_F(Roads, SendsOnlyAfterAnOkCheckAndWithYes) {
  const std::string line = common::format("--send-game --from {} --id box", games().string());
  // Only the boolean true counts as ok: the string "true" and a missing `ok` are both refused even
  // with `--yes`. `asked` then proves that no send went out.
  const struct {
    std::string answers;
    std::string arguments;
    std::string last_line;  // standard output's last line, or the error
    std::vector<std::string> asked;
  } cases[] = {
      {R"([{"body": "{\"ok\": true}"}])", "",
       "kestrune: not sent: sending puts the game in Harrowmere's review queue; add --yes to send it\n",
       {"/api/games.php?do=check"}},
      {R"([{"body": "{\"ok\": \"true\"}"}])", " --yes", "kestrune: not sent: the site's check isn't ok\n",
       {"/api/games.php?do=check"}},
      {R"([{"body": "{\"warnings\": []}"}])", " --yes", "kestrune: not sent: the site's check isn't ok\n",
       {"/api/games.php?do=check"}},
      {R"([{"body": "{\"ok\": true}"}, {"body": "{\"id\": 7, \"status\": \"queued\"}"}])", " --yes",
       "sent: { id: 7, status: \"queued\" }\n", {"/api/games.php?do=check", "/api/games.php?do=send"}},
      // What the site says can't drive the terminal: the controls script text leaves as they are.
      {R"([{"body": "{\"ok\": true}"}, {"body": "{\"id\": \"\u009b2J\u007f\"}"}])", " --yes",
       "sent: { id: \"\\u009b2J\\x7f\" }\n", {"/api/games.php?do=check", "/api/games.php?do=send"}},
  };
  for (const auto& [answers, arguments, last_line, paths] : cases) {
    // Without this, `asked` would also return the earlier rows' requests.
    site_->forget_requests();
    site_->queue(answers);
    const RanApart ran = run(line + arguments);
    // The expected code follows from the text: a last line that begins with the program's name is
    // an error and wants 1, any other wants 0.
    EXPECT_EQ(ran.code, last_line.starts_with("kestrune: ") ? 1 : 0) << answers;
    // Standard error is put last, so the one comparison serves both kinds of row: a refusal ends
    // `err`, while a success with an empty `err` ends `out`.
    EXPECT_TRUE((ran.out + ran.err).ends_with(last_line)) << ran.out << ran.err;
    EXPECT_EQ(asked(), paths) << answers;
  }
}

// A signal while the site is asked ends the program as the signal does, and the request's body
// (a copy of the whole pack) doesn't stay in the temporary folder (TearDown looks).
TEST_F(Roads, ASignalDuringAnAskLeavesNoBodyBehind) {
  // The delay holds the answer back, so the signal comes while the program still waits for it.
  site_->queue(R"([{"body": "{\"ok\": true}", "delay": 2}])");
  const std::string line = command(common::format("--check-game --from {} --id box", games().string()));
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::execl("/bin/sh", "sh", "-c", line.c_str(), nullptr);
    ::_exit(127);
  }
  // Once the site has the request, the body file is there.
  for (int tries = 0; tries < 600 && site_->requests().empty(); ++tries) ::usleep(50'000);
  // The wait above gives up after 600 turns of 50 ms, about 30 seconds.
  ASSERT_FALSE(site_->requests().empty());
  // Shows that there was a body to remove; without it TearDown's look would pass even if no file
  // had ever been written.
  EXPECT_FALSE(fs::is_empty(home_.path() / "tmp"));
  ::kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // The program must die of the signal itself; an ordinary exit with 128 + SIGTERM would fail
  // here.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
}

TEST_F(Roads, WritesThePackIntoAFolderAndKeepsItWhenTheCheckFails) {
  site_->queue(R"([{"status": 500, "body": "down"}])");
  const fs::path to = home_.path() / "pack";
  const RanApart ran = run(common::format("--check-game --from {} --id box --to {}", games().string(), to.string()));
  EXPECT_EQ(ran.code, 1);
  // The pack is written before the site is asked, so the 500 doesn't undo it. The doubled brace is
  // the format's escape for a single one.
  EXPECT_TRUE(ran.out.ends_with(common::format("}}\n  written to {}\n", to.string()))) << ran.out;
  EXPECT_EQ(ran.err, "kestrune: the site answered 500: down\n");
  EXPECT_EQ(read_file_text(to / "art/block.png"), "png");
  EXPECT_EQ(read_file_text(to / "index.html"), "<!doctype html><title>Box</title><script src=\"mur3d.js\"></script>");
  EXPECT_TRUE(fs::exists(to / "game.json"));
  EXPECT_TRUE(fs::exists(to / "mur3d.js"));
}

TEST_F(Roads, NeverWritesThePackOutsideItsFolder) {
  const fs::path to = home_.path() / "pack", outside = home_.path() / "outside";
  fs::create_directories(to);
  fs::create_directories(outside);
  // `art` leads out of the pack, so writing `art/block.png` by its plain path would land in
  // `outside`.
  fs::create_directory_symlink(outside, to / "art");
  const RanApart ran = run(common::format("--check-game --from {} --id box --to {}", games().string(), to.string()));
  EXPECT_EQ(ran.code, 1);
  EXPECT_EQ(ran.err, common::format("kestrune: {}/art/block.png: would be written outside {}\n", to.string(), to.string()));
  EXPECT_TRUE(fs::is_empty(outside));
  // The refusal comes before the site is asked anything.
  EXPECT_TRUE(asked().empty());

  fs::remove_all(to);
  fs::create_directories(to);
  // Now the file itself is the link, and its target doesn't exist: a write that followed it would
  // create `outside/page.html`, which the last check would find.
  fs::create_symlink(outside / "page.html", to / "index.html");
  const RanApart again = run(common::format("--check-game --from {} --id box --to {}", games().string(), to.string()));
  EXPECT_EQ(again.err, common::format("kestrune: {}/index.html: would be written outside {}\n", to.string(), to.string()));
  EXPECT_TRUE(fs::is_empty(outside));
}

TEST_F(Roads, SaysWhatIsWrongWithTheLine) {
  // Only the last two rows need the real folder. The others name a `g` that doesn't exist, or no
  // folder, so their errors must come from reading the line, before any folder is looked at.
  const std::string g = games().string();
  const struct {
    std::string arguments;
    std::string err;
  } cases[] = {
      {"--check-game --id box", "--check-game needs --from <games folder>"},
      {"--send-game --from g --id box --frob", "what is --frob?"},
      {"--check-game --from g --to", "--to wants a value"},
      {"--export app --from g --id box", "--export needs --to <folder>"},
      {"--export app --from g --frob x --to o",
       "what is --frob? (kestrune --export app|web --from <games folder> --id <game> --to <folder>)"},
      {"--export app --from g --id", "--id wants a value"},
      {common::format("--check-game --from {} --id BOX", g), common::format("no game BOX in {}", g)},
      {common::format("--export zip --from {} --id box --to made/here", g), "--export zip? (app or web)"},
  };
  for (const auto& [arguments, err] : cases) {
    const RanApart ran = run(arguments);
    EXPECT_EQ(ran.code, 1) << arguments;
    EXPECT_EQ(ran.err, "kestrune: " + err + "\n") << arguments;
    EXPECT_EQ(ran.out, "") << arguments;
  }
  EXPECT_FALSE(fs::exists(home_.path() / "made"));  // a refused kind makes nothing
  // Looked at once after all rows: none of them may have reached the site.
  EXPECT_TRUE(asked().empty());
}

TEST_F(Roads, WithoutASiteTheReportIsPrintedAndNothingAsked) {
  const RanApart ran = run(common::format("--check-game --from {} --id box", games().string()), false);
  EXPECT_EQ(ran.code, 1);
  // The report still goes to standard output first; only the asking fails.
  EXPECT_TRUE(ran.out.starts_with(box_files())) << ran.out;
  EXPECT_EQ(ran.err, "kestrune: no site is set: put the site's address (https://…) in HARROWMERE_SITE\n");
}

TEST_F(Roads, ExportsAWebFolderAndSaysWhereItWent) {
  const RanApart ran = run(common::format("--export web --from {} --id box --to out", games().string()));
  EXPECT_EQ(ran.code, 0) << ran.err;
  EXPECT_TRUE(ran.out.starts_with("Box: out/Box (web) (0.")) << ran.out;
  EXPECT_TRUE(ran.out.ends_with(" MB; a page and its engines: put the folder on any web server, or open index.html)\n"))
      << ran.out;
  // The relative `out` lies in the home folder, where `command` changes to. The exported folder is
  // named by the game's title, the one inside it by its id.
  EXPECT_TRUE(fs::exists(home_.path() / "out/Box (web)/box/art/block.png"));
}

// A game's title is its page's own text: every road that prints it writes its control characters
// out visibly, as it does the site's words.
TEST_F(Roads, AGamesTitleCantDriveTheTerminal) {
  // The title holds an escape sequence that would set a terminal's title, the control U+009B in
  // UTF-8, and a DEL. The literal is split before `2J` because the 2 would otherwise be read as
  // another digit of `\x9b`.
  home_.write("games/odd/index.html",
              "<!doctype html><title>Odd\x1b]0;owned\x07 \xc2\x9b" "2J\x7f</title><script src=\"../mur3d.js\"></script>");
  // The answers are used up in the rows' order: one for the check, two for the send, which checks
  // first, and none for the export.
  site_->queue(R"([{"body": "{\"ok\": true}"}, {"body": "{\"ok\": true}"}, {"body": "{\"id\": 3}"}])");
  const std::string from = common::format("--from {} --id odd", games().string());
  // In the export's row the printed title shows its controls written out, while the folder's name
  // has them dropped: `Odd]0;owned 2J (web)`.
  const struct {
    std::string arguments;
    std::string first_line;
  } cases[] = {
      {"--check-game " + from, "Odd\\x1b]0;owned\\x07 \\u009b2J\\x7f: "},
      {"--send-game --yes " + from, "Odd\\x1b]0;owned\\x07 \\u009b2J\\x7f: "},
      {"--export web --to out " + from, "Odd\\x1b]0;owned\\x07 \\u009b2J\\x7f: out/Odd]0;owned 2J (web) ("},
  };
  for (const auto& [arguments, first_line] : cases) {
    const RanApart ran = run(arguments);
    EXPECT_EQ(ran.code, 0) << arguments << "\n" << ran.err;
    EXPECT_TRUE(ran.out.starts_with(first_line)) << ran.out;
    // Looks for the raw bytes anywhere in either stream, not just in the first line.
    for (const std::string_view control : {"\x1b", "\x07", "\xc2\x9b", "\x7f"}) {
      EXPECT_EQ((ran.out + ran.err).find(control), std::string::npos) << arguments << "\n" << ran.out;
    }
  }
}

}  // namespace
