// The studio program end to end on the test's X server: started on a games folder, clicked where
// its screens arrange their widgets, pasted into and copied from through the X clipboard, asked
// for a folder in the real zenity dialog, and closed.
#include <gtest/gtest.h>

#include <signal.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bin/default_game.h"
#include "common/format.h"
#include "maker/games.h"
#include "studio_program.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using studio_window_test::click_at;
using studio_window_test::close_window;
using studio_window_test::find_window;
using studio_window_test::output_of;
using studio_window_test::press_keys;
using studio_window_test::StudioProgram;

// On the 1280 × 720 screen at scale factor 1 the window is 1152 × 576 (nine tenths by eight),
// placed 64 across and 48 down; at --u 2 its widgets lie where these say.
constexpr float kScale = 2;
constexpr float kWindowWidth = 1152, kWindowHeight = 576;

// The header of a folder named "games" showing "First Game" needs 591 units, more than the
// window's 576: two rows, the tabs on the second.
constexpr float kTabKitX = 6 * kScale + 3 * 39 * kScale + 25 * kScale / 2;
constexpr float kTabY = 23 * kScale + 4 * kScale + 15 * kScale / 2;
constexpr float kFoldersX = 116 * kScale + 49 * kScale / 2, kFoldersY = 4 * kScale + 15 * kScale / 2;

// The folders screen without a status: the column 540 units wide, centred, 12% down; the text
// above the buttons wraps to two lines.
constexpr float kColumn = 540 * kScale, kColumnX = (kWindowWidth - kColumn) / 2, kColumnY = 69;
constexpr float kButtonsY = kColumnY + 88 * kScale + 22 * kScale + 16.5f * kScale, kPathY = kButtonsY + 23 * kScale;
constexpr float kFieldWidth = kColumn - 37 * kScale;

std::string geometry_of(unsigned long window) {
  const std::string info = output_of(common::format("timeout 30 xwininfo -id {}", window));
  std::string picked;
  for (const char* key : {"Absolute upper-left X:", "Absolute upper-left Y:", "Width:", "Height:"}) {
    const size_t at = info.find(key);
    if (at == std::string::npos) return info;
    const size_t start = info.find_first_not_of(' ', at + std::string(key).size());
    picked += info.substr(start, info.find('\n', start) - start) + " ";
  }
  return picked;
}

TEST(StudioProgram, OpensAFolderSwitchesScreensPastesCopiesAsksForAFolderAndCloses) {
  TempFolder temp;
  ASSERT_TRUE(kestrune::make_default_game(temp.path() / "games"));
  const fs::path err = temp.path() / "err.txt";
  StudioProgram studio({"--studio", "games", "--store", (temp.path() / "app/k.kept").string(), "--u", "2"},
                       temp.path(), temp.path(), err);
  const std::optional<std::string> banner = studio.wait_line_starting("Kestrune, the studio: ");
  ASSERT_TRUE(banner) << studio.all_lines() << read_file_text(err);
  EXPECT_TRUE(banner->ends_with(", the window 1152×576 at 1×")) << *banner;
  ASSERT_TRUE(studio.wait_line("Kestrune · First Game · scene")) << studio.all_lines() << read_file_text(err);
  // The folder named relative to the working folder is remembered whole (on the studio's disk
  // thread, within moments).
  const std::string remembered = common::format("[\"{}\"]", (temp.path() / "games").string());
  for (int tries = 0; tries < 100 && temp.read("app/recent.json") != remembered; ++tries) {
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(temp.read("app/recent.json"), remembered);

  const unsigned long window = find_window("^Kestrune");
  ASSERT_NE(window, 0u);
  EXPECT_EQ(geometry_of(window), "64 48 1152 576 ");

  click_at(window, kTabKitX, kTabY);
  EXPECT_TRUE(studio.wait_line("Kestrune · First Game · kit")) << studio.all_lines();
  click_at(window, kFoldersX, kFoldersY);
  ASSERT_TRUE(studio.wait_line("Kestrune · First Game · folders")) << studio.all_lines();

  // Two lines pasted into the path field come in as one; select all and copy gives them back.
  output_of("printf 'ab\\ncd\\r\\n' | xclip -selection clipboard -i >/dev/null 2>&1");
  click_at(window, kColumnX + kFieldWidth / 2, kPathY + 17 * kScale / 2);
  press_keys("ctrl+v");
  press_keys("ctrl+a ctrl+c");
  EXPECT_EQ(output_of("timeout 30 xclip -selection clipboard -o"), "abcd");
  click_at(window, kColumnX + kFieldWidth + 6 * kScale + 31 * kScale / 2, kPathY + 17 * kScale / 2);
  EXPECT_TRUE(studio.wait_line(common::format("  Couldn't open that folder: {}: No such file or directory",
                                           (temp.path() / "abcd").string())))
      << studio.all_lines();

  // Ctrl+O asks in zenity's folder chooser: Escape changes nothing; a folder pasted into its
  // location bar (typing races its completion) and Return opens that folder, which has no games.
  fs::create_directories(temp.path() / "other");
  constexpr const char* kDialogName = "Choose a games folder: one with a folder for each game";
  const auto ask = [&](const std::string& keys) {
    output_of(common::format("timeout 30 xdotool mousemove --window {} 300 300 sleep 0.2 key ctrl+o", window));
    const unsigned long dialog = find_window(kDialogName);
    ASSERT_NE(dialog, 0u) << "no dialog";
    // The chooser takes keys once it has drawn itself, which a busy machine makes slow: the keys
    // go again until it has gone.
    for (int tries = 0; tries < 4 && !output_of(common::format("timeout 30 xdotool search --onlyvisible --name '{}'",
                                                            kDialogName)).empty();
         ++tries) {
      std::this_thread::sleep_for(1500ms);
      output_of(common::format("timeout 30 xdotool mousemove --window {} 40 40 sleep 0.3 {} sleep 1", dialog, keys));
    }
  };
  ask("key Escape");
  output_of(common::format("printf '{}/' | xclip -selection clipboard -i >/dev/null 2>&1", (temp.path() / "other").string()));
  ask("key ctrl+l sleep 0.5 key ctrl+a key ctrl+v sleep 1 key Return");
  ASSERT_TRUE(studio.wait_line("Kestrune")) << studio.all_lines();
  EXPECT_TRUE(studio.wait_line("  This folder has no games yet: answer the setup's questions, then make one."));

  close_window(window);
  EXPECT_EQ(studio.wait_exit(), 0) << read_file_text(err);
  EXPECT_EQ(temp.read("app/recent.json"), common::format("[\"{}\", \"{}\"]", (temp.path() / "other").string(),
                                                     (temp.path() / "games").string()));
  EXPECT_EQ(read_file_text(err).find("no folder panel"), std::string::npos) << read_file_text(err);
}

TEST(StudioProgram, AloneItShowsTheFoldersScreenAndKeepsItsListAtHome) {
  TempFolder temp;
  ASSERT_TRUE(kestrune::make_default_game(temp.path() / "games"));
  const fs::path err = temp.path() / "err.txt";
  {
    StudioProgram studio({}, temp.path(), temp.path(), err);
    ASSERT_TRUE(studio.wait_line("Kestrune")) << studio.all_lines() << read_file_text(err);
    const unsigned long window = find_window("^Kestrune");
    close_window(window);
    EXPECT_EQ(studio.wait_exit(), 0) << read_file_text(err);
    EXPECT_FALSE(fs::exists(temp.path() / "Kestrune/recent.json"));
  }
  StudioProgram studio({"--studio", (temp.path() / "games").string()}, temp.path(), temp.path(), err);
  ASSERT_TRUE(studio.wait_line("Kestrune · First Game · scene")) << studio.all_lines() << read_file_text(err);
  close_window(find_window("^Kestrune"));
  EXPECT_EQ(studio.wait_exit(), 0) << read_file_text(err);
  EXPECT_EQ(temp.read("Kestrune/recent.json"), common::format("[\"{}\"]", (temp.path() / "games").string()));
}

// A folder named on the command line that won't open is said in the window's status, whose line
// the terminal gets: once, naming the folder once.
TEST(StudioProgram, AFolderThatWontOpenIsSaidOnceInItsStatus) {
  TempFolder temp;
  const fs::path err = temp.path() / "err.txt";
  StudioProgram studio({"--studio", "nowhere"}, temp.path(), temp.path(), err);
  const std::optional<std::string> said = studio.wait_line_starting("  Couldn't open that folder: ");
  ASSERT_TRUE(said) << studio.all_lines() << read_file_text(err);
  EXPECT_TRUE(said->ends_with("nowhere: No such file or directory")) << *said;
  EXPECT_EQ(said->find("nowhere"), said->rfind("nowhere")) << *said;
  close_window(find_window("^Kestrune"));
  EXPECT_EQ(studio.wait_exit(), 0) << read_file_text(err);
  EXPECT_EQ(read_file_text(err).find("couldn't open"), std::string::npos) << read_file_text(err);
}

// A game named Spin whose frames run `loop` (with `s` a 20 MB string): from the twenty-first on,
// or once it plays (past the opening's first seconds, where a page may work long).
void write_spinning_game(const TempFolder& temp, const std::string& loop, bool once_playing = false) {
  const std::string when = once_playing ? "Date.now() > (first = first || Date.now()) + 11000" : "++frames > 20";
  temp.write("games/spin/index.html",
             "<!doctype html><title>Spin</title><script src=\"../mur3d.js\"></script><script>\n"
             "let frames = 0, first = 0; const s = 'x'.repeat(2e7);\n"
             "function frame() { if (" + when + ") " + loop + " requestAnimationFrame(frame); }\n"
             "requestAnimationFrame(frame);\n"
             "</script>\n");
  ASSERT_TRUE(maker::write_engines(temp.path() / "games"));
}

// Each signal that ends a program closes the studio as a quit does: at once, without a question,
// and with the signal's status, as a program the signal ended would have.
TEST(StudioProgram, ClosingSignalsEndItAsAQuit) {
  TempFolder temp;
  ASSERT_TRUE(kestrune::make_default_game(temp.path() / "games"));
  const fs::path games = temp.path() / "games";
  const std::pair<int, const char*> signals[] = {{SIGINT, "int"}, {SIGTERM, "term"}, {SIGHUP, "hup"}};
  std::vector<std::unique_ptr<StudioProgram>> studios;
  for (const auto& [signal, name] : signals) {
    fs::create_directories(temp.path() / name);
    studios.push_back(std::make_unique<StudioProgram>(std::vector<std::string>{"--studio", games.string()},
                                                      temp.path() / name, temp.path() / name,
                                                      temp.path() / name / "err.txt"));
  }
  for (size_t i = 0; i < studios.size(); ++i) {
    const auto& [signal, name] = signals[i];
    StudioProgram& studio = *studios[i];
    SCOPED_TRACE(name);
    ASSERT_TRUE(studio.wait_line("Kestrune · First Game · scene")) << studio.all_lines();
    ::kill(studio.pid(), signal);
    EXPECT_EQ(studio.wait_exit(), 128 + signal) << read_file_text(temp.path() / name / "err.txt");
  }
}

// A played game caught in a loop hears the signal as well: the studio ends well before the
// page's script limit (5 s of processor time) would have stopped the loop, even when the loop's
// every step is one native step that never lets go.
TEST(StudioProgram, AClosingSignalStopsAPlayedGameCaughtInALoop) {
  const std::pair<const char*, const char*> loops[] = {
      {"spin", "for (;;) {}"},
      {"search", "for (;;) s.indexOf('y');"},
  };
  for (const auto& [name, loop] : loops) {
    SCOPED_TRACE(name);
    TempFolder temp;
    write_spinning_game(temp, loop);
    const fs::path err = temp.path() / "err.txt";
    StudioProgram studio({"--studio", (temp.path() / "games").string(), "--screen", "play"}, temp.path(), temp.path(),
                         err);
    ASSERT_TRUE(studio.wait_line("Spin · Kestrune")) << studio.all_lines() << read_file_text(err);
    std::this_thread::sleep_for(1s);  // well into the loop
    ::kill(studio.pid(), SIGTERM);
    EXPECT_EQ(studio.wait_exit(5s), 128 + SIGTERM) << studio.all_lines() << read_file_text(err);
  }
}

// A played game whose step never lets go is left behind once it has used its limit and two
// seconds more: the studio stops the game, says why, and goes on.
TEST(StudioProgram, AGameStuckPastItsLimitIsStoppedAndTheStudioGoesOn) {
  TempFolder temp;
  write_spinning_game(temp, "for (;;) s.indexOf('y');", true);
  const fs::path err = temp.path() / "err.txt";
  StudioProgram studio({"--studio", (temp.path() / "games").string(), "--screen", "play"}, temp.path(), temp.path(),
                       err);
  ASSERT_TRUE(studio.wait_line("Spin · Kestrune")) << studio.all_lines() << read_file_text(err);
  ASSERT_TRUE(studio.wait_line_starting("Kestrune · Spin · ", 40s)) << studio.all_lines() << read_file_text(err);
  ::kill(studio.pid(), SIGTERM);
  EXPECT_EQ(studio.wait_exit(5s), 128 + SIGTERM) << studio.all_lines() << read_file_text(err);
  EXPECT_TRUE(read_file_text(err).contains("The game stopped: the page's script ran for more than 5 seconds (its page's "
                                           "step goes on alone until it ends; closing Kestrune ends it)\n"))
      << read_file_text(err);
}

// What a game says (its title, its page's errors) reaches the terminal with its control characters
// written out visibly, so a game can't drive it.
TEST(StudioProgram, AGamesOwnTextCantDriveTheTerminal) {
  TempFolder temp;
  temp.write("games/odd/index.html",
             "<!doctype html><title>Odd\x1b]0;owned\x07</title><script src=\"../mur3d.js\"></script><script>\n"
             "throw new Error(\"played \\u001b[2J\\u009b2J\");\n"
             "</script>\n");
  ASSERT_TRUE(maker::write_engines(temp.path() / "games"));
  const fs::path err = temp.path() / "err.txt";
  StudioProgram studio({"--studio", (temp.path() / "games").string(), "--screen", "play"}, temp.path(), temp.path(),
                       err);
  ASSERT_TRUE(studio.wait_line_starting("Kestrune · Odd\\x1b]0;owned\\x07 · ")) << studio.all_lines() << read_file_text(err);
  close_window(find_window("^Kestrune"));
  EXPECT_EQ(studio.wait_exit(), 0) << read_file_text(err);
  const std::string said = studio.all_lines() + read_file_text(err);
  EXPECT_TRUE(said.contains("couldn't play: odd/index.html: played \\x1b[2J\\u009b2J")) << said;
  for (const std::string_view control : {"\x1b", "\x07", "\xc2\x9b"}) {
    EXPECT_EQ(said.find(control), std::string::npos) << said;
  }
}

}  // namespace
