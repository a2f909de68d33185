// A page host opened, played and closed gives back all it made. The engine's runtime stops the
// process when an object outlives it (Debian's build keeps that check), so the play runs in a
// child process; the child then says whether every native function's box was freed too.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <vector>

#include "devices/pad_state.h"
#include "js/binding.h"
#include "page_games/new_game_run.h"

namespace {

using namespace new_game_run;

// Everything a window feeds a page: keys, the mouse, a controller coming and going, its rumble,
// the page's own storage and sound.
void feed_like_a_window(js::PageHost& host) {
  (void)host.key("keydown", "Enter", "Enter", false);
  (void)host.key("keyup", "Enter", "Enter", false);
  (void)host.pointer("down", 10, 20, 0, 1, 0, 0);
  (void)host.pointer("move", 15, 25, 0, 1, 5, 5);
  (void)host.pointer("up", 15, 25, 0, 0, 0, 0);
  devices::PadState pad{.name = "Test Pad", .shakes = true};
  pad.buttons[0] = 1;
  pad.axes[0] = -0.5;
  const std::vector<std::optional<devices::PadState>> one = {pad};
  (void)host.sync_pads(one);
  (void)host.ask("(navigator.getGamepads()[0].vibrationActuator.playEffect('dual-rumble', {duration: 100}),"
                 " localStorage.setItem('best', '12'), new AudioContext().createOscillator().start(), 1)");
  (void)host.tick(100000);
  const std::vector<std::optional<devices::PadState>> none = {std::nullopt};
  (void)host.sync_pads(none);
  (void)host.event("blur");
}

TEST(PageHostLeaks, APlayedPageClosedLeavesNoObjectAndNoNative) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // The games folder goes before the exit, which runs no destructor of this scope.
        int code = 0;
        {
          TempFolder games;
          auto run = play(templates()[1], games, settings_with_hash("gl"), 60, {}, feed_like_a_window);
          code = !run ? 2 : js::natives_alive() == 0 ? 0 : 3;
        }
        std::exit(code);
      },
      ::testing::ExitedWithCode(0), "")
      << "2: the page didn't play; 3: a native function outlived its page; a signal: an object did";
}

}  // namespace
