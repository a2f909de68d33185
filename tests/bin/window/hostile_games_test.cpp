// Hostile and broken games, and options aimed at what isn't a plain file, played by the real
// program side by side on one X server: none may hang the player, crash it, read outside its
// games folder or destroy what it writes over. Each row ends by itself with its own text.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/format.h"
#include "support/step_times.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::seconds;

// A page's script may use this much processor time in one call before it is stopped, once the
// page plays (from ten seconds after its load); while it opens, much more.
constexpr seconds kScriptLimit{5};

const std::string loop_forever = "for (;;) {}";
// Turns of a plain loop that take well over `kScriptLimit` of processor time in the page's engine.
constexpr long kLongOpeningTurns = 120'000'000;
const std::string mur3d = "<script src=\"../mur3d.js\"></script>";

// A page that runs `step` in its frames once it plays (eleven seconds after its first frame, which
// comes after its load: one more than the opening's ten), after `set_up` at its load.
std::string playing(const std::string& set_up, const std::string& step) {
  return mur3d + "<script>" + set_up + " var first = 0; requestAnimationFrame(function f() {"
         " if (!first) first = Date.now(); if (Date.now() > first + 11000) { " + step +
         " } requestAnimationFrame(f); });</script>";
}

struct Row {
  std::string name;
  std::vector<std::string> args;  // after --games and the size
  int code = 0;                   // the exit code it must end with
  std::string err;                // a text standard error must hold ("" for none)
  std::string out;                // a text standard output must hold
  std::vector<std::string> env;   // NAME=value for the program
  // Sent SIGTERM once this file has something in it (the page is then in its loop); it then ends
  // with 128 + SIGTERM.
  std::optional<fs::path> terminate_after;
  std::function<void()> check;    // what must hold of the files afterwards
  // Filled by the run.
  pid_t pid = -1;
  Clock::time_point signalled;
  Clock::time_point ended;
  bool ran_out = false;
  int status = -1;
  std::chrono::microseconds processor{};  // the processor time it used, all its threads

  Row& fails(std::string text) {
    code = 1;
    err = std::move(text);
    return *this;
  }
  Row& warns(std::string text) {
    err = std::move(text);
    return *this;
  }
  Row& says(std::string text) {
    out = std::move(text);
    return *this;
  }
  Row& with(std::string pair) {
    env.push_back(std::move(pair));
    return *this;
  }
  // Ended by the signal after its orderly close: with the signal's status.
  Row& terminated_after(fs::path written) {
    terminate_after = std::move(written);
    code = 128 + SIGTERM;
    return *this;
  }
  Row& then(std::function<void()> afterwards) {
    check = std::move(afterwards);
    return *this;
  }
};

Row row(std::string name, std::vector<std::string> args) {
  Row made;
  made.name = std::move(name);
  made.args = std::move(args);
  return made;
}

// When the run marked the step (support/step_times.h); none when it didn't.
std::optional<Clock::time_point> marked_at(const std::string& err, const std::string& name) {
  for (const auto& [step, ms] : step_times(err)) {
    if (step == name) {
      return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(ms)));
    }
  }
  return std::nullopt;
}

class HostileGames : public testing::Test {
 protected:
  fs::path at(const std::string& relative) const { return temp_.path() / relative; }
  void page(const std::string& game, const std::string& html) const { temp_.write("games/" + game + "/index.html", html); }
  void link(const std::string& target, const std::string& name) const {
    fs::create_directories(at(name).parent_path());
    fs::create_symlink(target, at(name));
  }
  void fifo(const std::string& name) const {
    fs::create_directories(at(name).parent_path());
    ASSERT_EQ(::mkfifo(at(name).c_str(), 0600), 0) << name;
  }

  void start(Row& row) const {
    const fs::path out = at("runs/" + row.name + ".out"), err = at("runs/" + row.name + ".err");
    std::vector<std::string> args{std::string(KESTRUNE_BINARY_DIR) + "/kestrune", "--games", at("games").string(),
                                  "--size", "320x180"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    row.pid = ::fork();
    ASSERT_GE(row.pid, 0);
    if (row.pid == 0) {
      ::setenv("SDL_AUDIO_DRIVER", "dummy", 1);
      for (const std::string& pair : row.env) ::putenv(const_cast<char*>(pair.c_str()));
      if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(err.c_str(), "w", stderr)) ::_exit(127);
      std::vector<char*> argv;
      for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
  }

  // Runs every row at once and waits for all of them; a row still running after four minutes is
  // killed and fails.
  void run_all(std::vector<Row>& rows) const {
    fs::create_directories(at("runs"));
    for (Row& row : rows) start(row);
    const Clock::time_point give_up = Clock::now() + seconds(240);
    for (size_t running = rows.size(); running > 0;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      const Clock::time_point now = Clock::now();
      running = 0;
      for (Row& row : rows) {
        if (row.status != -1) continue;
        int status = 0;
        rusage usage{};
        if (::wait4(row.pid, &status, WNOHANG, &usage) == row.pid) {
          row.status = status;
          row.ended = now;
          row.processor = std::chrono::seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                          std::chrono::microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
          continue;
        }
        ++running;
        if (row.terminate_after && row.signalled == Clock::time_point{} && !read_file_text(*row.terminate_after).empty()) {
          row.signalled = now;
          ::kill(row.pid, SIGTERM);
        }
        if (now > give_up) {
          row.ran_out = true;
          ::kill(row.pid, SIGKILL);
        }
      }
    }
  }

  TempFolder temp_;
};

TEST_F(HostileGames, NoneHangsCrashesEscapesOrDestroys) {
  const std::string games = at("games").string();
  const std::string box = read_file_text(fs::path(KESTRUNE_SOURCE_DIR) / "tests/bin/games/box/index.html");
  ASSERT_FALSE(box.empty());
  const std::string overran = common::format("kestrune: the page's script ran for more than {} seconds\n", kScriptLimit.count());

  // Scripts that never end, once the page plays.
  page("plays", playing("", "localStorage.setItem('at', 'the loop');"));
  page("loop-frame", playing("", loop_forever));
  page("microtasks", playing("", "(function again() { Promise.resolve().then(again); })();"));
  page("keeps-then-loops", mur3d +
                               "<script>var n = 0; requestAnimationFrame(function f() {"
                               " if (++n === 2) localStorage.setItem('seen', 'frame 2'); if (n > 2) {" +
                               loop_forever + "} requestAnimationFrame(f); });</script>");
  // Loops whose every step is one long native call, which the engine's own checks reach only
  // every so many thousand steps.
  page("native-fill", playing("", "for (;;) { new Array(1e6).fill(1); }"));
  page("native-repeat", playing("", "for (;;) { try { 'x'.repeat(2e6); } catch (e) {} }"));
  page("native-sort", playing("", "for (;;) { new Float64Array(1e6).sort(); }"));
  // The same, when the steps ask for no memory: one big array sorted or filled again and again.
  page("native-resort", playing("var a = new Float64Array(4e6);", "for (;;) { a.sort(); }"));
  page("native-refill", playing("var a = new Float64Array(2e7);", "for (;;) { a.fill(1); }"));
  // A page that works long as it opens (longer than a playing page's calls may) but ends: it plays.
  page("long-opening", box + "<script>var x = 0; for (var i = 0; i < " + std::to_string(kLongOpeningTurns) +
                           "; i++) x = (x + i) % 7;</script>");
  page("keeps-then-fills", mur3d +
                               "<script>var n = 0; requestAnimationFrame(function f() {"
                               " if (++n === 2) localStorage.setItem('seen', 'frame 2');"
                               " if (n > 2) { for (;;) { new Array(1e6).fill(1); } } requestAnimationFrame(f); });</script>");
  // Steps that ask for no memory and never reach the engine's check at all, or only after
  // minutes: the call is left behind once it has used the limit and two seconds more. Each also
  // runs where a close comes during it.
  const std::pair<std::string, std::string> stuck_steps[] = {
      {"search", "var s = 'x'.repeat(2e7); for (;;) s.indexOf('y');"},
      {"compare", "var a = 'x'.repeat(1e7), b = 'x'.repeat(1e7); for (;;) if (a !== b) break;"},
      {"typed-lastindex", "var t = new Float64Array(4e6); for (;;) t.lastIndexOf(7);"},
      {"lastindex", "var t = new Array(4e6).fill(0); for (;;) t.lastIndexOf(7);"},
      {"sort-length", "[].sort.call({length: 2147483647});"},
  };
  for (const auto& [name, step] : stuck_steps) {
    page("stuck-" + name, playing("", step));
    page("keeps-then-" + name, mur3d +
                                   "<script>var n = 0; requestAnimationFrame(function f() {"
                                   " if (++n === 2) localStorage.setItem('seen', 'frame 2'); if (n > 2) {" +
                                   step + "} requestAnimationFrame(f); });</script>");
  }
  // 200 new 256 × 256 canvases a frame, each drawn into, kept: past the page's memory (made small).
  page("canvases", mur3d +
                       "<script>var kept = []; requestAnimationFrame(function f() { for (var k = 0; k < 200; k++) {"
                       " var c = document.createElement('canvas'); c.width = c.height = 256;"
                       " c.getContext('2d').fillRect(0, 0, 256, 256); kept.push(c); } requestAnimationFrame(f); });</script>");
  // What the renderer keeps for the page counts in its memory: a mesh of 5,000 boxes uploaded
  // eight times a frame, and a new 1024 × 1024 picture every frame, none let go, end the page; one
  // that lets go of all it sends (meshes freed, a dynamic one sent again in its place, pictures
  // deleted) plays on, though it sends far more than its memory in all (about 44 MB a frame).
  const std::string renderer = mur3d + "<canvas id=\"c\"></canvas><script>var g3 = new Mur3D.GL(document.getElementById('c')),"
                               " kept = [], m = new Mur3D.Mesh(), c = document.createElement('canvas');"
                               " c.width = c.height = 1024; c.getContext('2d').fillRect(0, 0, 9, 9);";
  const std::string boxes = " for (var k = 0; k < 5000; k++) m.box(k % 70, 0, k / 70, 1, 1, 1, 0x808080);";
  const auto every_frame = [](const std::string& step) {
    return " requestAnimationFrame(function f() { " + step + " requestAnimationFrame(f); });</script>";
  };
  page("meshes", renderer + boxes + every_frame("for (var k = 0; k < 8; k++) kept.push(g3.upload(m));"));
  page("pictures", renderer + every_frame("kept.push(g3.picture(c, {rgba: true}));"));
  page("lets-go", renderer + boxes + " var d = g3.upload(m, true), last = null;" +
                      every_frame("for (var k = 0; k < 4; k++) g3.free(g3.upload(m)); g3.update(d, m);"
                                  " var t = g3.picture(c, {rgba: true}); if (last) g3.gl.deleteTexture(last); last = t;"
                                  " g3.begin(0, 3, 6, 0, 0.5, 0, 0.9, 0.1, 100); g3.lit(d, null, 1, 1, 1, 0);"));
  // Files that lead out of the games folder or can't be read whole.
  fs::create_directories(at("elsewhere/outside"));
  temp_.write("elsewhere/outside/index.html", box);
  page("reads", box + "<script>var read = [KR.read('ok.txt'), KR.read('passwd'), KR.read('deep/etc/passwd'),"
                      " KR.read('fifo'), KR.read('zero'), KR.read('../reads/passwd')].join();"
                      " fetch('passwd').then(function (r) { console.warn('read: ' + read + '; fetched passwd: ' + r.status); });"
                      "</script>");
  temp_.write("games/reads/ok.txt", "ok");
  link("/etc/passwd", "games/reads/passwd");
  link("../..", "games/reads/deep");  // a ".." reached through a link
  fifo("games/reads/fifo");
  link("/dev/zero", "games/reads/zero");
  link("/", "games/rooted");
  link("../elsewhere/outside", "games/up-and-out");
  fs::create_directories(at("games/fifo-page"));
  fifo("games/fifo-page/index.html");
  link("/dev/zero", "games/zero-page/index.html");
  page("script-passwd", "<script src=\"passwd.js\"></script>");
  link("/etc/passwd", "games/script-passwd/passwd.js");
  page("script-fifo", "<script src=\"fifo.js\"></script>");
  fifo("games/script-fifo/fifo.js");
  page("script-zero", "<script src=\"zero.js\"></script>");
  link("/dev/zero", "games/script-zero/zero.js");
  page("ok", box);
  // Targets that aren't plain files, and a link whose target is replaced.
  fifo("targets/shot.fifo");
  fifo("targets/hear.fifo");
  fifo("targets/store.fifo");
  const bool made_device = ::mknod(at("targets/shot.device").c_str(), S_IFCHR | 0600, ::makedev(1, 3)) == 0;
  temp_.write("targets/real/shot.png", "old");
  link("real/shot.png", "targets/shot-link.png");

  const auto is_fifo = [this](const std::string& name) { return [this, name] { EXPECT_TRUE(fs::is_fifo(at(name))) << name; }; };
  // The loops, whose time counts, run first and on their own.
  std::vector<Row> timed{
      row("long-opening", {"--game", "long-opening", "--shot", at("long-opening.png").string(), "--after", "0"})
          .says(common::format("saved {} (", at("long-opening.png").string())),
      // What the loops cost before they begin: the same page playing as long, ended by a signal.
      row("plays", {"--game", "plays", "--store", at("plays.kept").string()}).terminated_after(at("plays.kept")),
      row("loop-frame", {"--game", "loop-frame"}).fails(overran),
      row("microtasks", {"--game", "microtasks"}).fails(overran),
      row("native-fill", {"--game", "native-fill"}).fails(overran),
      row("native-repeat", {"--game", "native-repeat"}).fails(overran),
      row("native-sort", {"--game", "native-sort"}).fails(overran),
      row("native-resort", {"--game", "native-resort"}).fails(overran),
      row("native-refill", {"--game", "native-refill"}).fails(overran),
      row("fifo-page", {"--game", "fifo-page"}).fails(common::format("kestrune: {}/fifo-page/index.html: not a plain file\n", games)),
  };
  for (const auto& [name, step] : stuck_steps) timed.push_back(row("stuck-" + name, {"--game", "stuck-" + name}).fails(overran));
  std::vector<Row> rows{
      row("sigterm", {"--game", "keeps-then-loops", "--store", at("sigterm.kept").string(), "--hear", at("sigterm.wav").string()})
          .says(common::format("heard {} (", at("sigterm.wav").string()))
          .terminated_after(at("sigterm.kept"))
          .then([this] {
            EXPECT_EQ(temp_.read("sigterm.kept"), "seen\tframe 2\n");
            EXPECT_TRUE(temp_.read("sigterm.wav").starts_with("RIFF"));
          }),
      // The same, when each step of the loop is one long native call.
      row("sigterm-native", {"--game", "keeps-then-fills", "--store", at("sigterm-native.kept").string()})
          .terminated_after(at("sigterm-native.kept"))
          .then([this] { EXPECT_EQ(temp_.read("sigterm-native.kept"), "seen\tframe 2\n"); }),
      // The same, when the step never lets go: the close still closes, the recording made whole.
      row("sigterm-search", {"--game", "keeps-then-search", "--store", at("sigterm-search.kept").string(), "--hear",
                            at("sigterm-search.wav").string()})
          .with("KESTRUNE_STEP_TIMES=1")
          .says(common::format("heard {} (", at("sigterm-search.wav").string()))
          .terminated_after(at("sigterm-search.kept"))
          .then([this] {
            EXPECT_EQ(temp_.read("sigterm-search.kept"), "seen\tframe 2\n");
            EXPECT_TRUE(temp_.read("sigterm-search.wav").starts_with("RIFF"));
          }),
      row("canvases", {"--game", "canvases", "--page-memory", "64"})
          .fails("kestrune: the page took more than 64 MiB of memory\n"),
      row("meshes", {"--game", "meshes", "--page-memory", "128"})
          .fails("kestrune: the page took more than 128 MiB of memory\n"),
      row("pictures", {"--game", "pictures", "--page-memory", "128"})
          .fails("kestrune: the page took more than 128 MiB of memory\n"),
      row("lets-go", {"--game", "lets-go", "--page-memory", "128", "--shot", at("lets-go.png").string(), "--after", "3"})
          .says(common::format("saved {} (", at("lets-go.png").string())),
      // Only its own file; ../reads/passwd is no way round.
      row("reads", {"--game", "reads", "--shot", at("reads.png").string(), "--after", "1"})
          .warns("[page warn] read: ok,,,,,; fetched passwd: 404\n"),
      row("rooted", {"--game", "rooted"})
          .fails(common::format("kestrune: {}/rooted/index.html: not a file of the games folder\n", games)),
      row("up-and-out", {"--game", "up-and-out"})
          .fails(common::format("kestrune: {}/up-and-out/index.html: not a file of the games folder\n", games)),
      row("zero-page", {"--game", "zero-page"})
          .fails(common::format("kestrune: {}/zero-page/index.html: not a file of the games folder\n", games)),
      row("script-passwd", {"--game", "script-passwd"})
          .fails(common::format("kestrune: {}/script-passwd/passwd.js: not a file of the games folder\n", games)),
      row("script-fifo", {"--game", "script-fifo"})
          .fails(common::format("kestrune: {}/script-fifo/fifo.js: not a plain file\n", games)),
      row("script-zero", {"--game", "script-zero"})
          .fails(common::format("kestrune: {}/script-zero/zero.js: not a file of the games folder\n", games)),
      row("store-fifo",
          {"--game", "ok", "--store", at("targets/store.fifo").string(), "--shot", at("store.png").string(), "--after", "0"})
          .warns(common::format("{}: not a plain file", at("targets/store.fifo").string()))
          .then(is_fifo("targets/store.fifo")),
      row("shot-fifo", {"--game", "ok", "--shot", at("targets/shot.fifo").string(), "--after", "0"})
          .fails(common::format("kestrune: {}: not a plain file, nothing written\n", at("targets/shot.fifo").string()))
          .then(is_fifo("targets/shot.fifo")),
      row("hear-fifo",
          {"--game", "ok", "--hear", at("targets/hear.fifo").string(), "--shot", at("hear.png").string(), "--after", "0"})
          .fails(common::format("kestrune: {}: not a plain file, nothing written\n", at("targets/hear.fifo").string()))
          .then(is_fifo("targets/hear.fifo")),
      row("shot-link", {"--game", "ok", "--shot", at("targets/shot-link.png").string(), "--after", "0"})
          .says(common::format("saved {} (", at("targets/shot-link.png").string()))
          .then([this] {
            EXPECT_TRUE(fs::is_symlink(at("targets/shot-link.png")));
            EXPECT_TRUE(temp_.read("targets/real/shot.png").starts_with("\x89PNG"));
          }),
      row("no-vulkan", {"--game", "ok", "--shot", at("no-vulkan.png").string(), "--after", "0"})
          .with("VK_ICD_FILENAMES=/nonexistent/icd.json")
          .with("VK_DRIVER_FILES=/nonexistent/icd.json")
          .fails("kestrune: no GPU adapter: ")
          .then([this] { EXPECT_FALSE(fs::exists(at("no-vulkan.png"))); }),
  };
  for (const auto& [name, step] : stuck_steps) {
    if (name == "search") continue;  // sigterm-search, above
    const std::string kept = "sigterm-" + name + ".kept";
    rows.push_back(row("sigterm-" + name, {"--game", "keeps-then-" + name, "--store", at(kept).string()})
                       .with("KESTRUNE_STEP_TIMES=1")
                       .terminated_after(at(kept))
                       .then([this, kept] { EXPECT_EQ(temp_.read(kept), "seen\tframe 2\n"); }));
  }
  if (made_device) {
    rows.push_back(row("shot-device", {"--game", "ok", "--shot", at("targets/shot.device").string(), "--after", "0"})
                       .fails(common::format("kestrune: {}: not a plain file, nothing written\n", at("targets/shot.device").string()))
                       .then([this] { EXPECT_TRUE(fs::is_character_file(at("targets/shot.device"))); }));
  }

  run_all(timed);
  run_all(rows);
  rows.insert(rows.end(), timed.begin(), timed.end());
  const auto find = [&](const std::string& name) -> const Row& {
    for (const Row& row : rows) {
      if (row.name == name) return row;
    }
    throw std::logic_error(name);
  };
  for (const Row& row : rows) {
    const std::string out = read_file_text(at("runs/" + row.name + ".out"));
    const std::string err = read_file_text(at("runs/" + row.name + ".err"));
    SCOPED_TRACE(row.name + "\nout: " + out + "\nerr: " + err);
    EXPECT_FALSE(row.ran_out);
    ASSERT_TRUE(WIFEXITED(row.status)) << "ended by signal " << WTERMSIG(row.status);
    EXPECT_EQ(WEXITSTATUS(row.status), row.code);
    if (!row.err.empty()) {
      EXPECT_NE(err.find(row.err), std::string::npos);
    }
    if (!row.out.empty()) {
      EXPECT_NE(out.find(row.out), std::string::npos);
    }
    if (row.check) row.check();
  }
  // Each loop is stopped once it has used up its processor time, and not much later: it used at
  // least the limit more than the page refused at its load, and at most the limit and two seconds
  // more than the same page playing until the loop would begin, with the window showing its
  // picture meanwhile (about what as many seconds of its frames cost, give or take a second or two
  // with twenty players at once); a step that never lets go is left behind two seconds after the
  // limit. Processor time, as the limit is: a busy machine only slows both.
  const Row& set_up = find("fifo-page");
  const Row& plays = find("plays");
  EXPECT_GT(find("long-opening").processor, set_up.processor + kScriptLimit);  // it did work past the limit
  const auto shown_while = [&](seconds span) {
    return std::chrono::duration_cast<std::chrono::microseconds>((plays.processor - set_up.processor) * span.count() / 12) +
           seconds(2);
  };
  for (const char* name : {"loop-frame", "microtasks", "native-fill", "native-repeat", "native-sort"}) {
    const Row& row = find(name);
    EXPECT_GE(row.processor, set_up.processor + kScriptLimit) << name;
    EXPECT_LT(row.processor, plays.processor + kScriptLimit + seconds(2) + shown_while(kScriptLimit + seconds(2))) << name;
  }
  std::vector<std::string> left_behind{"native-resort", "native-refill"};
  for (const auto& [name, step] : stuck_steps) left_behind.push_back("stuck-" + name);
  for (const std::string& name : left_behind) {
    const Row& row = find(name);
    EXPECT_GE(row.processor, set_up.processor + kScriptLimit) << name;
    EXPECT_LT(row.processor, plays.processor + kScriptLimit + seconds(4) + shown_while(kScriptLimit + seconds(4))) << name;
  }
  // A signal is a close: the recording written and the loop stopped by the signal (exit code 0:
  // the limit would have ended it with 1 and its text), the window gone within moments even when
  // the step never lets go, and the program ended moments after its last step. The recording is
  // written between the two, once the window has gone, and takes what the disk takes: a busy disk
  // only makes that part longer. On the clock: a generous bound for a loaded machine.
  for (const char* name : {"sigterm", "sigterm-native"}) EXPECT_NE(find(name).signalled, Clock::time_point{}) << name;
  for (const auto& [name, step] : stuck_steps) {
    const Row& row = find("sigterm-" + name);
    EXPECT_NE(row.signalled, Clock::time_point{}) << name;
    const std::string err = read_file_text(at("runs/" + row.name + ".err"));
    const Clock::time_point gone = marked_at(err, "window-gone").value_or(row.ended);
    const Clock::time_point last = marked_at(err, "exit").value_or(row.ended);
    EXPECT_LT(gone - row.signalled, seconds(10)) << name;
    EXPECT_LT((gone - row.signalled) + (row.ended - std::max(last, gone)), seconds(10)) << name;
  }
  // Nothing was left beside the targets, and the refused ones are as they were.
  EXPECT_EQ(std::distance(fs::directory_iterator(at("targets")), {}), made_device ? 6 : 5);
}

}  // namespace
