// The kit and poses screens in the program on the test's X server: their shots show the bench's
// picture, the kit's copy button fills the clipboard, and a slider dragged on the poses screen
// marks the pose changed so that a save rewrites exactly its line. The widgets' places come from
// the same screens arranged in-process at the window's size.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <thread>
#include <chrono>
#include <string>

#include "common/format.h"
#include "maker/games.h"
#include "studio/driver.h"
#include "studio/games_folder.h"
#include "studio_program.h"
#include "support/files.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using studio_window_test::click_at;
using studio_window_test::find_window;
using studio_window_test::output_of;
using studio_window_test::press_keys;
using studio_window_test::StudioProgram;

const fs::path kBodies = fs::path(KESTRUNE_FIXTURES) / "bench" / "bodies" / "index.html";

fs::path bodies_games(const TempFolder& temp) {
  const fs::path games = temp.path() / "games";
  temp.write("games/bodies/index.html", read_file_text(kBodies));
  EXPECT_TRUE(maker::write_engines(games).has_value());
  return games;
}

// Where a widget lies on the screen at that size and interface scale 1, arranged in-process.
ui::Rect laid_out(const fs::path& games, const TempFolder& temp, studio::StudioScreen screen, float width, float height,
                  std::string_view id) {
  studio::Studio studio = studio_test::make_studio(temp.path() / "layout");
  EXPECT_TRUE(studio.open_games_folder(games));
  studio.screen = screen;
  studio_test::Driver driver(studio, 1, width, height);
  driver.frame();
  driver.frame();
  const std::optional<ui::Rect> rect = driver.rect(id);
  EXPECT_TRUE(rect.has_value()) << id;
  return rect.value_or(ui::Rect{});
}

// How many colours the shot has inside the rect, by PIL.
int colours_in(const fs::path& png, const ui::Rect& r) {
  const std::string said = output_of(common::format(
      "python3 -c \"from PIL import Image; i = Image.open('{}').convert('RGB').crop(({:.0f}, {:.0f}, {:.0f}, {:.0f})); "
      "print(len(i.getcolors(1 << 22) or []))\"",
      png.string(), r.x, r.y, r.x + r.width, r.y + r.height));
  return std::atoi(said.c_str());
}

struct Started {
  float width = 0, height = 0;
};
Started window_size(StudioProgram& studio) {
  const std::optional<std::string> banner = studio.wait_line_starting("Kestrune, the studio: ");
  Started size;
  if (!banner) return size;
  const size_t at = banner->rfind("the window ");
  std::sscanf(banner->c_str() + at, "the window %f×%f", &size.width, &size.height);
  return size;
}

TEST(StudioBenchScreens, ShotsOfTheKitAndPosesShowTheBenchsPicture) {
  TempFolder temp;
  const fs::path games = bodies_games(temp), err = temp.path() / "err.txt";
  for (const auto& [screen, name] : {std::pair{studio::StudioScreen::kit, "kit"}, std::pair{studio::StudioScreen::poses, "poses"}}) {
    const fs::path shot = temp.path() / common::format("{}.png", name);
    StudioProgram studio({"--studio", games.string(), "--store", (temp.path() / "app/k.kept").string(), "--u", "1",
                          "--screen", name, "--shot", shot.string(), "--after", "2"},
                         temp.path(), temp.path(), err);
    const Started size = window_size(studio);
    ASSERT_GT(size.width, 0) << studio.all_lines() << read_file_text(err);
    ASSERT_TRUE(studio.wait_line_starting("saved ")) << studio.all_lines() << read_file_text(err);
    EXPECT_EQ(studio.wait_exit(), 0) << read_file_text(err);
    // The view shows Mur3D's drawing: many colours, where the bare view would have one.
    const ui::Rect view = laid_out(games, temp, screen, size.width, size.height, common::format("{}.view", name));
    EXPECT_GT(colours_in(shot, view), 20) << name;
  }
}

TEST(StudioBenchScreens, CopyFillsTheClipboardAndADraggedSliderIsSavedIntoItsLine) {
  TempFolder temp;
  const fs::path games = bodies_games(temp), err = temp.path() / "err.txt";
  const std::string before = temp.read("games/bodies/index.html");
  StudioProgram studio({"--studio", games.string(), "--store", (temp.path() / "app/k.kept").string(), "--u", "1",
                        "--screen", "kit"},
                       temp.path(), temp.path(), err);
  const Started size = window_size(studio);
  ASSERT_TRUE(studio.wait_line("Kestrune · Bodies · kit")) << studio.all_lines() << read_file_text(err);
  const unsigned long window = find_window("^Kestrune");
  ASSERT_NE(window, 0u);
  const auto centre = [&](studio::StudioScreen screen, std::string_view id) {
    const ui::Rect r = laid_out(games, temp, screen, size.width, size.height, id);
    return std::pair{r.x + r.width / 2, r.y + r.height / 2};
  };

  const auto [cx, cy] = centre(studio::StudioScreen::kit, "kit.copy");
  click_at(window, cx, cy);
  // The click is taken in a coming frame and the copy queued for the one after: on a busy machine
  // the clipboard may still be empty when xclip first asks, so ask again for a while.
  const std::string fir_line =
      "M3.Kit.tree(m, glow, x, y, z, yaw, 1, Object.assign({}, M3.Kit.TREES.fir, { seed: 1, detail: 1 }));";
  std::string copied;
  for (int tries = 0; tries < 50 && copied != fir_line; ++tries) {
    if (tries > 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    copied = output_of("timeout 30 xclip -selection clipboard -o 2>/dev/null");
  }
  EXPECT_EQ(copied, fir_line);

  const auto [tx, ty] = centre(studio::StudioScreen::kit, "tab.poses");
  click_at(window, tx, ty);
  ASSERT_TRUE(studio.wait_line("Kestrune · Bodies · poses")) << studio.all_lines();
  const auto [fx, fy] = centre(studio::StudioScreen::poses, "frame:walk2");
  click_at(window, fx, fy);  // stops the clip on walk2
  const auto [sx, sy] = centre(studio::StudioScreen::poses, "slider:swing");
  output_of(common::format("timeout 30 xdotool mousemove --window {} {:.0f} {:.0f} sleep 0.2 mousedown 1 sleep 0.2 "
                        "mousemove --window {} {:.0f} {:.0f} sleep 0.3 mouseup 1 sleep 0.3",
                        window, sx, sy, window, sx + 25, sy));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // a frame or two takes the edit in
  press_keys("ctrl+s");
  ASSERT_TRUE(studio.wait_line("  Saved poses into bodies/index.html.")) << studio.all_lines() << read_file_text(err);
  studio_window_test::close_window(window);
  EXPECT_EQ(studio.wait_exit(), 0) << read_file_text(err);

  // Only walk2's line changed: its armR swing was added.
  const std::string after = temp.read("games/bodies/index.html");
  const std::string line = "  walk2: { legR: [-0.4, 0, 0], legL: [0.4, 0, 0] },\n";
  const size_t at = before.find(line);
  ASSERT_NE(at, std::string::npos);
  ASSERT_EQ(after.substr(0, at), before.substr(0, at));
  const size_t end = after.find('\n', at);
  EXPECT_EQ(after.substr(end + 1), before.substr(at + line.size()));
  const std::string written = after.substr(at, end - at);
  EXPECT_TRUE(written.starts_with("  walk2: { legR: [-0.4, 0, 0], legL: [0.4, 0, 0], armR: [")) << written;
  EXPECT_TRUE(written.ends_with(", 0, 0] },")) << written;
}

}  // namespace
