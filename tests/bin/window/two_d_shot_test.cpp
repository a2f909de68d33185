// A game made from the 2D template, played by the player on the private X server: after 3 seconds
// its shot is the title screen as Chromium's canvas draws the same page after 3 seconds of its own
// clock (tests/mur2d_scenes/chromium.cjs), and its status lines report a 2D tier. A game made from
// the 3D template picks Mur3D's 2D renderer on this GPU-less machine, and is seen too, as is a grid
// world drawn by Mur3D's software renderer on its 2D screen, as Chromium shows it.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "common/format.h"
#include "maker/games.h"
#include "maker/page.h"
#include "maker/text/templates.h"
#include "mur2d_scenes/chromium_run.h"
#include "support/command_output.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Width, height, the share of pixels with a channel more than 3 levels off, and the first
// picture's count of colours.
constexpr const char* kCompare =
    "import sys\n"
    "from PIL import Image\n"
    "a = Image.open(sys.argv[1]).convert('RGB'); b = Image.open(sys.argv[2]).convert('RGB')\n"
    "pa, pb = a.tobytes(), b.tobytes()\n"
    "n = len(pa) // 3 if a.size == b.size else 0\n"
    "off = sum(1 for i in range(0, 3 * n, 3) if max(abs(pa[i + k] - pb[i + k]) for k in range(3)) > 3)\n"
    "print(a.size[0], a.size[1], b.size[0], b.size[1], off / max(1, n), len(set(a.getdata())))\n";

struct ShotFigures {
  int w = 0, h = 0, cw = 0, ch = 0, colours = 0;
  double off = 1;
};

// The shot measured against Chromium's picture by kCompare.
ShotFigures against_chromium(const TempFolder& dir, const fs::path& shot, const fs::path& reference) {
  dir.write("compare.py", kCompare);
  std::istringstream figures(command_output(
      common::format("python3 {} {} {}", (dir.path() / "compare.py").string(), shot.string(), reference.string())));
  ShotFigures f;
  figures >> f.w >> f.h >> f.cw >> f.ch >> f.off >> f.colours;
  return f;
}

// Makes the game from a template in a fresh games folder under `dir` and plays it for `seconds` at
// 1280x720 with its shot saved to dir/shot.png; what the player printed, or "" when the game
// couldn't be made.
std::string play_new_game(const TempFolder& dir, const text::NewPage& page,
                          std::string (*make)(const text::NewPage&), int seconds) {
  const fs::path games = dir.path() / "games";
  fs::create_directories(games);
  auto folder = maker::list_games(games);
  if (!folder || !maker::new_game(*folder, page.id, make(page))) return "";
  return command_output(common::format(
      "SDL_AUDIO_DRIVER=dummy {}/kestrune --games {} --game {} --store {} --size 1280x720 --shot {} --after {} 2>&1",
      KESTRUNE_BINARY_DIR, games.string(), page.id, (dir.path() / "kept").string(),
      (dir.path() / "shot.png").string(), seconds));
}

TEST(TwoDShot, ShowsTheTitleScreenAsChromiumDrawsIt) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under tests/support/with-display.sh";
  if (!chromium_run::available()) GTEST_SKIP() << "no node or chromium here";
  TempFolder dir;
  const text::NewPage page{"two-d", "Two Dee", val::JsonValue(val::JsonValue::Object{{"type", "platformer"}}),
                           val::JsonValue(val::JsonValue::Object{{"way", "side"}})};
  const std::string out = play_new_game(dir, page, text::page_2d, 3);
  const fs::path shot = dir.path() / "shot.png";
  ASSERT_NE(out.find("saved "), std::string::npos) << out;
  EXPECT_NE(out.find(" · 2D "), std::string::npos) << "a status line with the game's tier:\n" << out;

  const fs::path reference = dir.path() / "chromium.ppm";
  ASSERT_TRUE(chromium_run::run({"page", (dir.path() / "games" / page.id).string(), reference.string(), "3000"}));
  const ShotFigures f = against_chromium(dir, shot, reference);
  EXPECT_EQ((std::array{f.w, f.h, f.cw, f.ch}), (std::array{480, 270, 480, 270}));
  EXPECT_GT(f.colours, 4) << "a blank shot";
  EXPECT_LE(f.off, 0.001) << "pixels more than 3 levels off Chromium's canvas";
}

// Its shot (the 2D renderer's small canvas): the ground and the green block the camera looks at,
// shaded, just under the middle.
constexpr const char* kLooks =
    "import sys\n"
    "from PIL import Image\n"
    "i = Image.open(sys.argv[1]).convert('RGB'); w, h = i.size\n"
    "c = i.getcolors(1 << 20); r, g, b = i.getpixel((w // 2, h // 2 + h // 30))\n"
    "print(len(c) >= 3, g > 2 * r and g > b, (r, g, b))\n";

TEST(TwoDShot, AMur3DGameOnItsTwoDRendererIsSeen) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under tests/support/with-display.sh";
  TempFolder dir;
  const text::NewPage page{"three-d", "Three Dee", val::JsonValue(val::JsonValue::Object{{"type", "rpg3d"}}),
                           val::JsonValue(val::JsonValue::Object{{"way", "follow-action"}})};
  // Mur3D's processor test can take the first seconds of a loaded machine: a status line with the
  // tier comes after it.
  const std::string out = play_new_game(dir, page, text::page_3d, 6);
  const fs::path shot = dir.path() / "shot.png", script = dir.path() / "looks.py";
  ASSERT_NE(out.find("saved "), std::string::npos) << out;
  EXPECT_NE(out.find(" · 2D rung "), std::string::npos) << "a status line with the 2D renderer's tier:\n" << out;
  dir.write("looks.py", kLooks);
  const std::string looks = command_output(common::format("python3 {} {}", script.string(), shot.string()));
  EXPECT_TRUE(looks.starts_with("True True ")) << looks;
}

// A grid world from a still camera (tests/fixtures/ray_games/still) at a held rung, drawn a pixel at
// a time and shown on the 2D screen: the page says no error, a status line gives its tier, and
// the shot is what Chromium's canvas shows of the same page in a window of the same size.
TEST(TwoDShot, ARayGameIsSeenOnItsTwoDScreenAsChromiumShowsIt) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under tests/support/with-display.sh";
  TempFolder dir;
  const fs::path games = fs::path(KESTRUNE_FIXTURES) / "ray_games", shot = dir.path() / "shot.png";
  const std::string out = command_output(common::format(
      "SDL_AUDIO_DRIVER=dummy {}/kestrune --games {} --game still --hash rung=2 --store {} --size 1280x720 --shot {} "
      "--after 6 2>&1",
      KESTRUNE_BINARY_DIR, games.string(), (dir.path() / "kept").string(), shot.string()));
  ASSERT_NE(out.find("saved "), std::string::npos) << out;
  EXPECT_NE(out.find(" · ray rung 2 of 9"), std::string::npos) << "a status line with the ray tier:\n" << out;
  EXPECT_EQ(out.find("[page error]"), std::string::npos) << out;
  if (!chromium_run::available()) GTEST_SKIP() << "no node or chromium here";

  const fs::path reference = dir.path() / "chromium.ppm";
  ASSERT_TRUE(chromium_run::run({"page", (games / "still").string(), reference.string(), "3000", "rung=2", "1280x720"}));
  const ShotFigures f = against_chromium(dir, shot, reference);
  // Rung 2 is 192 x 108, shown on a canvas of 720 / 2 lines.
  EXPECT_EQ((std::array{f.w, f.h, f.cw, f.ch}), (std::array{640, 360, 640, 360}));
  EXPECT_GT(f.colours, 20) << "a blank shot";
  EXPECT_LE(f.off, 0.005) << "pixels more than 3 levels off Chromium's canvas";
}

}  // namespace
