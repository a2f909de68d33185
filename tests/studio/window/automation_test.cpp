// The studio's automation end to end on the test's X server: a game played on the play screen
// with a key pressed and a shot taken, the header's places reported and clicked, and the shots
// of a screen and of a file that can't be written.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "common/format.h"
#include "maker/games.h"
#include "studio_program.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using studio_window_test::click_at;
using studio_window_test::find_window;
using studio_window_test::output_of;
using studio_window_test::press_keys;
using studio_window_test::StudioProgram;

// The fixture's games folder (one game, "box", drawn with Mur3D's GL) with the engines beside it.
fs::path box_games(const TempFolder& temp) {
  const fs::path games = temp.path() / "games";
  fs::create_directories(games / "box");
  fs::copy_file(fs::path(KESTRUNE_FIXTURES) / "studio/play/box/index.html", games / "box/index.html");
  EXPECT_TRUE(maker::write_engines(games).has_value());
  return games;
}

// The picture's colour count and the colour at a place, by PIL.
std::string looks(const fs::path& png, int x, int y) {
  return output_of(common::format(
      "python3 -c \"from PIL import Image; i = Image.open('{}').convert('RGB'); "
      "print(len(i.getcolors(1 << 22) or []), i.size, i.getpixel(({}, {})))\"",
      png.string(), x, y));
}

// The box game's shot, by PIL: the shares of its pixels in the sky's colour and in the ground's
// two lit colours, the block's pixels (green well above red and blue), the bar's accent pixels
// in its strip, and the strip's pixels where the sky shows through the bar's background.
std::string game_looks(const fs::path& png) {
  return output_of(common::format(
      "python3 -c \"from PIL import Image; i = Image.open('{}').convert('RGB'); w, h = i.size; p = i.load(); "
      "near = lambda c, d: all(abs(a - b) <= 12 for a, b in zip(c, d)); "
      "px = [(x, y, p[x, y]) for y in range(h) for x in range(w)]; "
      "print(sum(near(c, (76, 128, 204)) for x, y, c in px) / (w * h), "
      "sum(near(c, (254, 230, 152)) or near(c, (53, 94, 61)) for x, y, c in px) / (w * h), "
      "sum(c[1] > c[0] + 80 and c[1] > c[2] + 40 and y > 60 for x, y, c in px), "
      "sum(near(c, (57, 255, 136)) and y < 60 for x, y, c in px), "
      "sum(near(c, (15, 24, 33)) and y < 60 for x, y, c in px))\"",
      png.string()));
}

TEST(StudioAutomation, PlaysTheGamePressesAKeyAndShootsThePlayScreen) {
  TempFolder temp;
  const fs::path games = box_games(temp), shot = temp.path() / "s.png", err = temp.path() / "err.txt";
  StudioProgram studio({"--studio", games.string(), "--store", (temp.path() / "app/k.kept").string(), "--screen",
                        "play", "--press", "ArrowRight", "--at", "1", "--shot", shot.string(), "--after", "3"},
                       temp.path(), temp.path(), err);
  ASSERT_TRUE(studio.wait_line("  pressed ArrowRight in the game")) << studio.all_lines() << read_file_text(err);
  const std::optional<std::string> saved = studio.wait_line_starting("saved ");
  ASSERT_TRUE(saved) << studio.all_lines() << read_file_text(err);
  EXPECT_TRUE(saved->starts_with(common::format("saved {} (", shot.string()))) << *saved;
  EXPECT_NE(saved->find(", the play screen, the game at "), std::string::npos) << *saved;
  EXPECT_NE(saved->find(" frames a second, its page's work "), std::string::npos) << *saved;
  EXPECT_TRUE(saved->ends_with(" ms a frame; x86_64)")) << *saved;
  EXPECT_EQ(studio.wait_exit(), 0) << read_file_text(err);
  EXPECT_NE(read_file_text(err).find("[Box warn] key ArrowRight\n"), std::string::npos) << read_file_text(err);
  EXPECT_NE(read_file_text(temp.path() / "app/k.kept").find("pagehide"), std::string::npos);
  // The sound output's line goes where the player writes it: standard output.
  EXPECT_NE(studio.all_lines().find("\nsound: "), std::string::npos) << studio.all_lines();
  EXPECT_EQ(read_file_text(err).find("sound: "), std::string::npos) << read_file_text(err);
  // The game's sky, ground and block, and the bar's text over the sky, which shows through its
  // translucent background.
  const std::string seen = game_looks(shot);
  std::istringstream said(seen);
  double sky = 0, ground = 0;
  int block = 0, accent = 0, through = 0;
  said >> sky >> ground >> block >> accent >> through;
  EXPECT_GT(sky, 0.2) << seen;
  EXPECT_GT(ground, 0.2) << seen;
  EXPECT_GT(block, 1000) << seen;
  EXPECT_GT(accent, 100) << seen;
  EXPECT_GT(through, 1000) << seen;
}

TEST(StudioAutomation, ReportsTheHeaderOnceAndPlaysFromItsButtonAndStopsWithCtrlDot) {
  TempFolder temp;
  const fs::path games = box_games(temp), err = temp.path() / "err.txt";
  StudioProgram studio({"--studio", games.string(), "--store", (temp.path() / "app/k.kept").string(), "--rects"},
                       temp.path(), temp.path(), err);
  ASSERT_TRUE(studio.wait_line("Kestrune · Box · setup")) << studio.all_lines() << read_file_text(err);
  const std::optional<std::string> play = studio.wait_line_starting("  header.play at ");
  ASSERT_TRUE(play) << studio.all_lines();
  float x = 0, y = 0;
  ASSERT_EQ(std::sscanf(play->c_str(), "  header.play at %f,%f", &x, &y), 2) << *play;
  // The last of the lines, so all of them were read.
  ASSERT_TRUE(studio.wait_line_starting("  header.folders at ")) << studio.all_lines();
  const std::string lines = studio.all_lines();
  EXPECT_NE(lines.find("  window at "), std::string::npos) << lines;
  for (const char* id : {"tab.setup", "tab.poses", "tab.kit", "header.save", "header.folders"}) {
    EXPECT_NE(lines.find(common::format("  {} at ", id)), std::string::npos) << id << "\n" << lines;
  }
  // The window's scale factor is 1 on the test's server: points are pixels.
  const unsigned long window = find_window("^Kestrune");
  ASSERT_NE(window, 0u);
  click_at(window, x, y);
  ASSERT_TRUE(studio.wait_line("Box · Kestrune")) << studio.all_lines() << read_file_text(err);
  press_keys("ctrl+period");
  ASSERT_TRUE(studio.wait_line("Kestrune · Box · setup")) << studio.all_lines() << read_file_text(err);
  // Reported once only.
  EXPECT_EQ(studio.all_lines().find("  header.play at ", studio.all_lines().find("  header.play at ") + 1),
            std::string::npos);
  studio_window_test::close_window(window);
  EXPECT_EQ(studio.wait_exit(), 0) << read_file_text(err);
}

TEST(StudioAutomation, ShootsTheSetupScreenAtOnceAndFailsOnAFileItCantWrite) {
  TempFolder temp;
  const fs::path games = box_games(temp), shot = temp.path() / "setup.png", err = temp.path() / "err.txt";
  {
    StudioProgram studio({"--studio", games.string(), "--store", (temp.path() / "app/k.kept").string(), "--screen",
                          "setup", "--shot", shot.string(), "--after", "0"},
                         temp.path(), temp.path(), err);
    const std::optional<std::string> saved = studio.wait_line_starting("saved ");
    ASSERT_TRUE(saved) << studio.all_lines() << read_file_text(err);
    EXPECT_NE(saved->find(", the setup screen; x86_64)"), std::string::npos) << *saved;
    EXPECT_EQ(studio.wait_exit(), 0);
    std::istringstream said(looks(shot, 0, 0));
    int colours = 0;
    said >> colours;
    EXPECT_GT(colours, 1) << looks(shot, 0, 0);
  }
  const fs::path nowhere = temp.path() / "no-such-folder/s.png";
  StudioProgram studio({"--studio", games.string(), "--store", (temp.path() / "app/k.kept").string(), "--shot",
                        nowhere.string(), "--after", "0"},
                       temp.path(), temp.path(), err);
  EXPECT_EQ(studio.wait_exit(), 1);
  EXPECT_NE(read_file_text(err).find(common::format("kestrune: {}: ", nowhere.string())), std::string::npos)
      << read_file_text(err);
}

}  // namespace
