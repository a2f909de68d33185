// The studio window driven in-process on the test's X server: its start-up, and window events as
// SDL hands them over, turned into the interface's input and the studio's actions.
#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "bin/studio_window.h"
#include "studio/clipboard.h"
#include "support/temp_folder.h"

namespace {

// SDL's video for the whole suite, as the studio road sets it up.
class StudioWindowEvents : public testing::Test {
 protected:
  // Runs once, before the suite's first test, so the windows of all the tests share one video
  // start-up.
  static void SetUpTestSuite() {
    // SDL by default adds a quit event when the last window is asked to close. A quit ends the
    // studio without asking about changes not saved, so that default must be off for the question
    // to be heard.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
  }
  // Each window is a local of its test and is gone by the time this runs, so no window outlives
  // the video it was made on.
  static void TearDownTestSuite() { SDL_Quit(); }

  // The store's path also decides the app folder, which is the folder holding it. With no scale
  // given, the window picks its own.
  kestrune::StudioOptions options(std::optional<float> scale = std::nullopt) const {
    kestrune::StudioOptions chosen;
    chosen.store = temp_.path() / "app/k.kept";
    chosen.interface_scale = scale;
    return chosen;
  }

  // Type and down flag are set together so that they agree. Fields not named here stay zero, so
  // the event is never a key repeat.
  static SDL_Event key(SDL_Keycode code, SDL_Keymod mod, bool down = true) {
    SDL_Event event{};
    event.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
    event.key.key = code;
    event.key.mod = mod;
    event.key.down = down;
    return event;
  }

  // A press and its release, as a key typed without text.
  static void press(kestrune::StudioWindow& window, SDL_Keycode code, SDL_Keymod mod = SDL_KMOD_NONE) {
    window.handle_event(key(code, mod));
    window.handle_event(key(code, mod, false));
  }

  // A press with the text its text-input event brings.
  static void type(kestrune::StudioWindow& window, SDL_Keycode code, SDL_Keymod mod, const char* text) {
    // The order is SDL's own: key down, then the text it produced, then key up. The window has to
    // join the first two, since the key event carries no text.
    window.handle_event(key(code, mod));
    SDL_Event typed{};
    typed.type = SDL_EVENT_TEXT_INPUT;
    // The event only borrows the pointer, so the text must live until handle_event returns; the
    // callers pass literals.
    typed.text.text = text;
    window.handle_event(typed);
    window.handle_event(key(code, mod, false));
  }

  // The fixture is made anew for each test, so no store carries over. It is destroyed after the
  // test's body, and so after the windows that use the folder.
  TempFolder temp_;
};

TEST_F(StudioWindowEvents, StartsOnceSizedFromTheMonitorAndSaysSo) {
  kestrune::StudioWindow window(options());
  window.handle_event(key(SDLK_A, SDL_KMOD_NONE));  // before start-up: dropped
  testing::internal::CaptureStdout();
  window.resumed();
  // Taken before the first ASSERT, which would leave the test with the output still captured.
  const std::string said = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(window.started()) << window.error().value_or("");
  window.resumed();  // a second resume does nothing
  EXPECT_TRUE(said.starts_with("Kestrune, the studio: ")) << said;
  EXPECT_TRUE(said.ends_with(", the window 1152×576 at 1×\n")) << said;

  int w = 0, h = 0, x = 0, y = 0;
  SDL_GetWindowSizeInPixels(window.window(), &w, &h);
  // The numbers fit a 1280×720 screen: 9/10 of 1280 is 1152 and 8/10 of 720 is 576. The place
  // follows: (1280 − 1152) / 2 = 64 across and (720 − 576) / 3 = 48 down.
  EXPECT_EQ(std::pair(w, h), std::pair(1152, 576));
  SDL_GetWindowMinimumSize(window.window(), &w, &h);
  EXPECT_EQ(std::pair(w, h), std::pair(960, 576));
  SDL_GetWindowPosition(window.window(), &x, &y);
  EXPECT_EQ(std::pair(x, y), std::pair(64, 48));
  // Not the 1× of the printed line: with no scale asked for, the interface starts at 2 on such a
  // screen.
  EXPECT_EQ(window.interface().scale, 2.0f);
  EXPECT_EQ(window.studio().app_folder, temp_.path() / "app");
  EXPECT_EQ(window.studio().kept_store, temp_.path() / "app/k.kept");
  EXPECT_TRUE(window.gathered().text.empty());
}

TEST_F(StudioWindowEvents, ABareStoreFileKeepsTheListInTheWorkingFolder) {
  kestrune::StudioOptions bare;
  bare.store = "k.kept";
  const std::filesystem::path before = std::filesystem::current_path();
  // A bare file name has no folder part, so the working folder has to stand in for it. It stays
  // changed through both the constructor and the start-up.
  std::filesystem::current_path(temp_.path());
  kestrune::StudioWindow window(bare);
  window.resumed();
  // Put back before the ASSERT, so that a failed start can't leave later tests in a folder that is
  // about to be deleted.
  std::filesystem::current_path(before);
  ASSERT_TRUE(window.started()) << window.error().value_or("");
  EXPECT_EQ(window.studio().app_folder, temp_.path());
  EXPECT_EQ(window.studio().kept_store, "k.kept");
}

TEST_F(StudioWindowEvents, CtrlKeysChangeTheScaleWithinOneToFive) {
  kestrune::StudioWindow window(options(3));
  window.resumed();
  ASSERT_TRUE(window.started()) << window.error().value_or("");
  // Each row gives the scale after its key and builds on the row before, starting from 3. The
  // third row pushes against 5 and the eighth against 1, and neither moves.
  const struct {
    SDL_Keycode key;
    float scale;
  } steps[] = {{SDLK_EQUALS, 4}, {SDLK_PLUS, 5}, {SDLK_EQUALS, 5}, {SDLK_MINUS, 4}, {SDLK_MINUS, 3},
               {SDLK_MINUS, 2}, {SDLK_MINUS, 1}, {SDLK_MINUS, 1}, {SDLK_0, 2}};  // 0: the window's own, even with --u
  for (const auto& step : steps) {
    press(window, step.key, SDL_KMOD_LCTRL);
    EXPECT_EQ(window.interface().scale, step.scale) << step.key;
  }
}

TEST_F(StudioWindowEvents, KeysBecomeCommandsTextOrNothing) {
  kestrune::StudioWindow window(options());
  window.resumed();
  ASSERT_TRUE(window.started()) << window.error().value_or("");
  press(window, SDLK_RETURN);
  press(window, SDLK_LEFT);
  type(window, SDLK_A, SDL_KMOD_NONE, "a");
  type(window, SDLK_SPACE, SDL_KMOD_NONE, " ");
  // AltGr reaches the program as Ctrl with the right Alt on some layouts, so the pair must not be
  // taken for a shortcut.
  type(window, SDLK_E, SDL_KMOD_LCTRL | SDL_KMOD_RALT, "€");  // Ctrl+Alt types
  press(window, SDLK_BACKSPACE, SDL_KMOD_LCTRL);             // Ctrl with a named key: nothing
  type(window, SDLK_B, SDL_KMOD_LCTRL, "b");                 // Ctrl with a letter not in the table: nothing
  press(window, SDLK_A, SDL_KMOD_LCTRL);
  press(window, SDLK_C, SDL_KMOD_LCTRL);
  press(window, SDLK_X, SDL_KMOD_LCTRL);
  ASSERT_TRUE(studio::set_clipboard_text("pasted"));
  press(window, SDLK_V, SDL_KMOD_LCTRL);
  // An empty text still counts as a paste, with nothing in it; the picture further down adds no
  // key at all.
  ASSERT_TRUE(studio::set_clipboard_text(""));
  press(window, SDLK_V, SDL_KMOD_LCTRL);
  // Keys gather in the order pressed, and nothing empties them between events here. The typed
  // characters are missing from this list because they gather apart, in the text.
  const std::vector<ui::UiKey> want{ui::UiKey::Enter, ui::UiKey::Left, ui::UiKey::SelectAll, ui::UiKey::Copy,
                                    ui::UiKey::Cut, ui::UiKey::paste("pasted"), ui::UiKey::paste("")};
  EXPECT_EQ(window.gathered().keys, want);
  EXPECT_EQ(window.gathered().text, "a €");

  // A clipboard holding only a picture pastes nothing.
  static const char* const kPngTypes[] = {"image/png"};
  // SDL asks this callback for the bytes when someone reads the clipboard. The literal lasts for
  // the whole program, so the pointer stays good and no clean-up callback is needed. The escape
  // ends at P, which is no hex digit, so the size is 4.
  ASSERT_TRUE(SDL_SetClipboardData([](void*, const char*, size_t* size) -> const void* {
                                     *size = 4;
                                     return "\x89PNG";
                                   },
                                   nullptr, nullptr, kPngTypes, 1));
  press(window, SDLK_V, SDL_KMOD_LCTRL);
  EXPECT_EQ(window.gathered().keys.size(), want.size());

  // Choosing a folder is only queued as a request for the studio, so no dialog opens in the test.
  press(window, SDLK_O, SDL_KMOD_LCTRL);
  ASSERT_EQ(window.studio().requests.size(), 1u);
  EXPECT_EQ(window.studio().requests[0].kind, studio::StudioRequest::choose_games_folder);
  press(window, SDLK_P, SDL_KMOD_LCTRL);  // no game open: nothing to play
  EXPECT_FALSE(window.studio().status.has_value());
}

TEST_F(StudioWindowEvents, TheMouseIsGatheredInWindowPixels) {
  kestrune::StudioWindow window(options());
  window.resumed();
  ASSERT_TRUE(window.started()) << window.error().value_or("");
  SDL_Event event{};
  event.type = SDL_EVENT_MOUSE_MOTION;
  event.motion.x = 10.5f;
  event.motion.y = 20;
  window.handle_event(event);
  event = {};
  event.type = SDL_EVENT_MOUSE_WHEEL;
  event.wheel.y = 2;
  window.handle_event(event);
  // The same event again, now flipped: its 2 counts with the opposite sign and cancels the first.
  event.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  window.handle_event(event);
  event = {};
  event.type = SDL_EVENT_MOUSE_BUTTON_DOWN;
  event.button.button = SDL_BUTTON_RIGHT;
  event.button.x = 11;
  event.button.y = 21;
  window.handle_event(event);
  event.button.button = SDL_BUTTON_X1;  // other buttons change nothing
  window.handle_event(event);
  const ui::UiInput& input = window.gathered();
  // The button's own position replaces the 10.5, 20 of the earlier motion.
  EXPECT_EQ(input.mouse, (ui::Point{11, 21}));
  EXPECT_EQ(input.wheel, 0);  // two lines down, then two the other way on a flipped wheel
  // Down is the state of the button, pressed the change since gathering began. No release was
  // sent, so both hold.
  EXPECT_TRUE(input.right_down && input.right_pressed && !input.right_released);
  EXPECT_FALSE(input.left_down || input.left_pressed || input.middle_pressed);
}

TEST_F(StudioWindowEvents, ClosingWithChangesNotSavedAsksFirstAndAQuitDoesNot) {
  kestrune::StudioWindow window(options());
  window.resumed();
  ASSERT_TRUE(window.started()) << window.error().value_or("");
  // One entry in changes is enough to count as not saved; its key is the name shown in the
  // question.
  window.studio().game = studio::OpenGame{.id = "kova", .title = "Kova", .page = "", .changes = {{"scene", "x"}}};
  SDL_Event close{};
  close.type = SDL_EVENT_WINDOW_CLOSE_REQUESTED;
  window.handle_event(close);
  EXPECT_FALSE(window.ending());
  EXPECT_EQ(window.studio().status,
            "There are changes not saved (scene). Save them, or do that again to leave them.");
  // The same request repeated is the answer to the question, so the changes are left and the
  // window ends.
  window.handle_event(close);
  EXPECT_TRUE(window.ending());
  EXPECT_FALSE(window.error().has_value());

  // A fresh window, since the first is already ending. It holds the same change, yet one quit
  // event ends it.
  kestrune::StudioWindow quitting(options());
  quitting.resumed();
  quitting.studio().game = studio::OpenGame{.id = "kova", .title = "Kova", .page = "", .changes = {{"scene", "x"}}};
  SDL_Event quit{};
  quit.type = SDL_EVENT_QUIT;
  quitting.handle_event(quit);
  EXPECT_TRUE(quitting.ending());
}

}  // namespace
