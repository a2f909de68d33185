// What the studio window makes of keys and of the monitor, without a display.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "bin/studio_input.h"
#include "bin/studio_placement.h"
#include "bin/studio_window.h"
#include "common/format.h"

namespace {

using kestrune::KeyMeaning;
using kestrune::Shortcut;
using studio::StudioScreen;

// One row of the table: the key event, the modifiers and the screen go in; kind and detail are
// what must come out.
struct KeyCase {
  const char* what;
  SDL_Keycode key;
  bool down;
  std::string typed;
  kestrune::KeyModifiers modifiers;
  StudioScreen screen;
  KeyMeaning::Kind kind;
  // Holds a value of one of two enums as a plain number. The same number can occur in both, so it
  // means something only together with the kind.
  int detail = -1;  // the key command or the shortcut, when the kind has one
};

TEST(StudioKeys, EachKeyMeansOneThingOnEachScreen) {
  // Ctrl with Alt is kept apart from plain Ctrl because it types characters on some layouts.
  constexpr kestrune::KeyModifiers kNone{}, kCtrl{.ctrl = true}, kCtrlShift{.ctrl = true, .shift = true},
      kCtrlAlt{.ctrl = true, .alt = true};
  const auto command = [](ui::UiKey::Kind kind) { return static_cast<int>(kind); };
  const auto action = [](Shortcut shortcut) { return static_cast<int>(shortcut); };
  // In a game only Ctrl+. is held back, and its release too, so the game never sees half of that
  // key; Ctrl+S and Ctrl+Alt+. go through to it. Elsewhere releases mean nothing, even with text.
  // Enter brings "\r" but stays a command. Ctrl+Shift+Z comes as a capital 'Z', a different
  // keycode from SDLK_Z, and must still be redo.
  const KeyCase cases[] = {
      {"Ctrl+. pressed in a game", SDLK_PERIOD, true, "", kCtrl, StudioScreen::play, KeyMeaning::stop_game},
      {"Ctrl+. released in a game", SDLK_PERIOD, false, "", kCtrl, StudioScreen::play, KeyMeaning::nothing},
      {"Ctrl+S in a game", SDLK_S, true, "", kCtrl, StudioScreen::play, KeyMeaning::game_key},
      {"a release in a game", SDLK_A, false, "", kNone, StudioScreen::play, KeyMeaning::game_key},
      {"Ctrl+Alt+. in a game", SDLK_PERIOD, true, "", kCtrlAlt, StudioScreen::play, KeyMeaning::game_key},
      {"a release elsewhere", SDLK_A, false, "a", kNone, StudioScreen::setup, KeyMeaning::nothing},
      {"Enter", SDLK_RETURN, true, "\r", kNone, StudioScreen::folders, KeyMeaning::key_command, command(ui::UiKey::Enter)},
      {"the keypad's Enter", SDLK_KP_ENTER, true, "", kNone, StudioScreen::folders, KeyMeaning::key_command,
       command(ui::UiKey::Enter)},
      {"Home", SDLK_HOME, true, "", kNone, StudioScreen::kit, KeyMeaning::key_command, command(ui::UiKey::Home)},
      {"a letter", SDLK_A, true, "a", kNone, StudioScreen::folders, KeyMeaning::typed},
      {"Space", SDLK_SPACE, true, " ", kNone, StudioScreen::folders, KeyMeaning::typed},
      {"a key without text", SDLK_F5, true, "", kNone, StudioScreen::folders, KeyMeaning::nothing},
      {"Ctrl+Alt types", SDLK_E, true, "€", kCtrlAlt, StudioScreen::folders, KeyMeaning::typed},
      {"Ctrl+Backspace", SDLK_BACKSPACE, true, "", kCtrl, StudioScreen::folders, KeyMeaning::nothing},
      {"Ctrl+=", SDLK_EQUALS, true, "", kCtrl, StudioScreen::folders, KeyMeaning::shortcut, action(Shortcut::scale_up)},
      {"Ctrl++", SDLK_PLUS, true, "", kCtrlShift, StudioScreen::folders, KeyMeaning::shortcut,
       action(Shortcut::scale_up)},
      {"Ctrl+0", SDLK_0, true, "", kCtrl, StudioScreen::folders, KeyMeaning::shortcut, action(Shortcut::scale_reset)},
      {"Ctrl+A", SDLK_A, true, "", kCtrl, StudioScreen::folders, KeyMeaning::key_command,
       command(ui::UiKey::SelectAll)},
      {"Ctrl+V", SDLK_V, true, "", kCtrl, StudioScreen::folders, KeyMeaning::shortcut, action(Shortcut::paste)},
      {"Ctrl+S", SDLK_S, true, "", kCtrl, StudioScreen::setup, KeyMeaning::shortcut, action(Shortcut::save)},
      {"Ctrl+D off the scene", SDLK_D, true, "", kCtrl, StudioScreen::setup, KeyMeaning::nothing},
      {"Ctrl+D on the scene", SDLK_D, true, "", kCtrl, StudioScreen::scene, KeyMeaning::shortcut,
       action(Shortcut::duplicate)},
      {"Ctrl+Z", SDLK_Z, true, "", kCtrl, StudioScreen::scene, KeyMeaning::shortcut, action(Shortcut::undo)},
      {"Ctrl+Shift+Z", 'Z', true, "", kCtrlShift, StudioScreen::scene, KeyMeaning::shortcut, action(Shortcut::redo)},
      {"Ctrl+Y", SDLK_Y, true, "", kCtrl, StudioScreen::scene, KeyMeaning::shortcut, action(Shortcut::redo)},
      {"Ctrl+é (two bytes)", 0xe9, true, "", kCtrl, StudioScreen::folders, KeyMeaning::nothing},
  };
  for (const KeyCase& c : cases) {
    const KeyMeaning meaning = kestrune::key_meaning({.key = c.key, .down = c.down, .repeat = false, .typed = c.typed},
                                                     c.modifiers, c.screen);
    EXPECT_EQ(meaning.kind, c.kind) << c.what;
    // Reads only the field that belongs to the expected kind. For Ctrl+0 that is the action, for
    // Home the key; for a typed letter both sides are -1.
    const int detail = c.kind == KeyMeaning::key_command ? static_cast<int>(meaning.key)
                       : c.kind == KeyMeaning::shortcut  ? static_cast<int>(meaning.action)
                                                         : -1;
    EXPECT_EQ(detail, c.detail) << c.what;
    // Text is handed on for typed keys alone: the "\r" of Enter and the "a" of a release must not
    // come through.
    EXPECT_EQ(meaning.text, c.kind == KeyMeaning::typed ? c.typed : "") << c.what;
  }
}

// The arguments are the shortcut, the scale now and the monitor's scale. Up and down move by one
// and stop at 5 and 1.
TEST(StudioKeys, TheScaleStaysWithinOneToFiveAndResetsToTheWindowsOwn) {
  EXPECT_EQ(kestrune::scale_after(Shortcut::scale_up, 4, 1), 5);
  EXPECT_EQ(kestrune::scale_after(Shortcut::scale_up, 5, 1), 5);
  EXPECT_EQ(kestrune::scale_after(Shortcut::scale_down, 1, 1), 1);
  // A reset ignores the 4 in use and goes by the monitor: 1.25 gives 2 and 2.6 gives 3, a whole
  // number both times.
  EXPECT_EQ(kestrune::scale_after(Shortcut::scale_reset, 4, 1.25), 2);
  EXPECT_EQ(kestrune::scale_after(Shortcut::scale_reset, 4, 2.6), 3);
  // A scale the user asked for wins over the monitor's and is kept as it is, not rounded.
  EXPECT_EQ(kestrune::starting_scale(2.5f, 3), 2.5f);
  EXPECT_EQ(kestrune::starting_scale(std::nullopt, 1), 2);
  // Comparisons with NaN are false, so a plain limit could let it through; the result must still
  // be the usual 2.
  EXPECT_EQ(kestrune::starting_scale(std::nullopt, NAN), 2);
}

// Sizes and places are in points, the monitor's pixels divided by its scale. For 3840×2160 at 2
// that is 1920×1080: 9/10 of the width is 1728, held to 1440, and 8/10 of the height is 864. The
// room left is halved across, (1920 − 1440) / 2 = 240, and a third of it goes above, (1080 − 864)
// / 3 = 72. At 1280×720 the height is 576, so the least height drops from 600 to 576 with it. A
// monitor's own offset is added, as in 1920 + 64. With no monitor known, the size is fixed and no
// place is given.
TEST(StudioWindowPlace, NineTenthsByEightTenthsWithinLimitsCentredAThirdDown) {
  const struct {
    std::optional<kestrune::Monitor> monitor;
    kestrune::WindowPlacement want;
  } cases[] = {
      {kestrune::Monitor{0, 0, 2560, 1440, 1}, {1440, 900, 960, 600, 560, 180}},
      {kestrune::Monitor{0, 0, 1366, 768, 1}, {1229, 614, 960, 600, 68.5, 154.0 / 3}},
      {kestrune::Monitor{0, 0, 3840, 2160, 2}, {1440, 864, 960, 600, 240, 72}},
      {kestrune::Monitor{1920, 0, 1280, 720, 1}, {1152, 576, 960, 576, 1920 + 64, 48}},
      {kestrune::Monitor{0, 0, 1280, 800, 0}, {1152, 640, 960, 600, 64, 160.0 / 3}},  // no scale: 1
      {std::nullopt, {1280, 800, 960, 600, std::nullopt, std::nullopt}},
  };
  for (const auto& c : cases) {
    const kestrune::WindowPlacement got = kestrune::place_window(c.monitor);
    const std::string name = c.monitor ? common::format("{}×{}", c.monitor->width, c.monitor->height) : "none";
    EXPECT_EQ(got.width, c.want.width) << name;
    EXPECT_EQ(got.height, c.want.height) << name;
    EXPECT_EQ(got.min_width, c.want.min_width) << name;
    EXPECT_EQ(got.min_height, c.want.min_height) << name;
    // Stops here on a mismatch, because the places are dereferenced below.
    ASSERT_EQ(got.x.has_value(), c.want.x.has_value()) << name;
    if (got.x) {
      // A third of the room, such as 154 / 3, has no exact binary value, so places are compared
      // with a tolerance while sizes must match exactly.
      EXPECT_NEAR(*got.x, *c.want.x, 1e-9) << name;
      EXPECT_NEAR(*got.y, *c.want.y, 1e-9) << name;
    }
  }
}

// Rectangles are left, top, width and height in pixels, divided by the scale. The first: centre
// 231 + 98 / 2 = 280 and 9 + 30 / 2 = 24, which at 2 give 140,12, and the size becomes 49×15. The
// last shows the rounding to the nearest point: 5 / 1.5 = 3.33 gives 3, and 10 / 1.5 = 6.67 gives
// 7.
TEST(StudioRects, AWidgetIsReportedByItsCentreAndSizeInPoints) {
  struct Case {
    ui::Rect rect;
    double f;
    const char* line;
  };
  const Case cases[] = {
      {{231, 9, 98, 30}, 2, "  tab.kit at 140,12 (49×15 points)"},
      {{10, 20, 30, 40}, 1, "  tab.kit at 25,40 (30×40 points)"},
      {{0, 0, 10, 10}, 1.5, "  tab.kit at 3,3 (7×7 points)"},
  };
  // The whole line is compared, its two leading spaces included, so a change of the format shows
  // up here.
  for (const Case& c : cases) EXPECT_EQ(kestrune::widget_line("tab.kit", c.rect, c.f), c.line) << c.f;
}

}  // namespace
