// An edit made in the studio program as a person makes it: the kit's fir dragged from the palette
// into the scene view (xdotool), where a studio in-process, arranged at the window's size and
// scale, says the palette and the view are. The program must run with --u 2 and --rects, on the
// scene screen of a games folder of its own.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "common/format.h"
#include "studio/driver.h"
#include "studio/games_folder.h"
#include "studio/scene_drag.h"
#include "studio_program.h"

namespace studio_window_test {

// Presses the left button at one place of the window, moves to another in a few steps (a frame
// apart at least) and lets go there.
inline void drag_in(unsigned long window, ui::Point from, ui::Point to) {
  std::string steps;
  for (int k = 1; k <= 4; ++k) {
    const float f = static_cast<float>(k) / 4;
    steps += common::format(" mousemove --window {} {:.0f} {:.0f} sleep 0.1", window, from.x + (to.x - from.x) * f,
                            from.y + (to.y - from.y) * f);
  }
  output_of(common::format("timeout 30 xdotool mousemove --window {} {:.0f} {:.0f} sleep 0.2 mousedown 1 sleep 0.2{} "
                           "mouseup 1 sleep 0.3",
                           window, from.x, from.y, steps));
}

// Drops the fir into the middle of the view of the program's window; `mirror_app` is the
// in-process studio's application folder. Gives the window; the caller's assertions say what
// failed (0 after a failure).
inline unsigned long drop_a_fir(StudioProgram& program, const std::filesystem::path& games,
                                const std::filesystem::path& mirror_app) {
  const std::optional<std::string> placed = program.wait_line_starting("  window at ");
  EXPECT_TRUE(placed) << program.all_lines();
  if (!placed) return 0;
  float wx = 0, wy = 0;
  unsigned width = 0, height = 0;
  EXPECT_EQ(std::sscanf(placed->c_str(), "  window at %f,%f (%u×%u", &wx, &wy, &width, &height), 4) << *placed;
  studio::Studio mirror = studio_test::make_studio(mirror_app);
  EXPECT_TRUE(mirror.open_games_folder(games));
  EXPECT_EQ(mirror.screen, studio::StudioScreen::scene);
  studio_test::Driver driver(mirror, 2, static_cast<float>(width), static_cast<float>(height));
  driver.frame();
  driver.frame();
  const std::optional<ui::Rect> item = driver.rect("asset:fir");  // the bench's kit comes first in the palette
  const std::optional<ui::Rect> view = driver.rect("scene.view");
  EXPECT_TRUE(item && view);
  if (!item || !view) return 0;
  const unsigned long window = find_window("^Kestrune");
  EXPECT_NE(window, 0u);
  drag_in(window, {std::round(item->x + item->width / 2), std::round(item->y + item->height / 2)},
          {std::round(view->x + view->width / 2), std::round(view->y + view->height / 2)});
  return window;
}

}  // namespace studio_window_test
