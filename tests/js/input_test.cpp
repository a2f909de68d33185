// Keys, pointer, window events and controllers handed to a page.
#include <gtest/gtest.h>

#include "js/page_host.h"
#include "js/page_runner.h"
#include "js/test_page.h"
#include "js/window_input.h"

namespace {

using test_page::on_page_thread;

// A page that writes down every window event it hears.
constexpr const char* kListeningPage =
    "<script>var heard = [];"
    "['keydown', 'keyup', 'resize', 'blur', 'pagehide', 'gamepadconnected', 'gamepaddisconnected',"
    " 'pointerdown', 'mousedown', 'pointermove', 'mousemove', 'pointerup', 'mouseup', 'click', 'contextmenu', 'wheel']"
    ".forEach(function (type) { addEventListener(type, function (e) {"
    "  var said = type;"
    "  if (e.key !== undefined) said += ' ' + JSON.stringify(e.key) + ' ' + e.code + (e.repeat ? ' repeat' : '');"
    "  if (e.gamepad !== undefined) said += ' ' + (e.gamepad ? e.gamepad.index + ':' + e.gamepad.id + ':' + e.gamepad.connected : 'none');"
    "  if (e.clientX !== undefined) said += ' ' + e.clientX + ',' + e.clientY + ' b' + e.button + ' m' + e.buttons;"
    "  if (e.deltaY !== undefined) said += ' d' + e.deltaX + ',' + e.deltaY;"
    "  heard.push(said);"
    "  if (e.key === 'Escape' || type === 'contextmenu') e.preventDefault();"
    "}); });</script>";

// Gives what the page heard since the last call: splice(0) empties the list as it reads it, so
// each check stands alone and an unread event turns up in the next one. The answer is a quoted
// script string, so nothing heard is "\"\"", not an empty text. A template, as the tests pass both
// a PageHost and a PageRunner.
template <class Page>
std::string heard(Page& host) {
  auto answer = host.ask("heard.splice(0).join(' | ')");
  return answer ? *answer : "error: " + answer.error();
}

// The value key() answers is whether a listener called preventDefault, which the listening page
// does for Escape but not for "a" or the space. A failing call answers an error instead.
TEST(PageKeys, KeysReachWindowListenersAndSayWhetherTheyWereTaken) {
  on_page_thread([] {
    auto host = js::PageHost::open(test_page::html_settings(kListeningPage));
    ASSERT_TRUE(host) << host.error();
    EXPECT_EQ(host->key("keydown", "a", "KeyA", false), false);
    EXPECT_EQ(host->key("keydown", "Escape", "Escape", true), true);
    EXPECT_EQ(host->key("keyup", " ", "Space", false), false);
    EXPECT_EQ(heard(*host), "\"keydown \\\"a\\\" KeyA | keydown \\\"Escape\\\" Escape repeat | keyup \\\" \\\" Space\"");
    // The comma and 0 make the script's value a plain number instead of the function just
    // assigned.
    ASSERT_TRUE(host->ask("(KRHost.key = function () { return 1; }, 0)"));
    EXPECT_EQ(host->key("keydown", "a", "KeyA", false).error_or(""), "expected a boolean, got number");
    ASSERT_TRUE(host->ask("(KRHost.key = function () { throw new Error('key broke'); }, 0)"));
    // More text follows the message after a line break, so only the start is compared. Had the
    // call succeeded, error_or would give "" and the check would fail.
    EXPECT_TRUE(host->key("keydown", "a", "KeyA", false).error_or("").starts_with("key broke\n"));
    ASSERT_TRUE(host->ask("(delete KRHost.key, 0)"));
    EXPECT_EQ(host->key("keydown", "a", "KeyA", false).error_or(""), "expected a function, got undefined");
  });
}

TEST(PageEvents, WindowEventsAreNamedScripts) {
  on_page_thread([] {
    auto host = js::PageHost::open(test_page::html_settings(kListeningPage));
    ASSERT_TRUE(host) << host.error();
    for (const char* type : {"resize", "blur", "pagehide"}) EXPECT_TRUE(host->event(type)) << type;
    EXPECT_EQ(heard(*host), "\"resize | blur | pagehide\"");
    // The type is written as a string literal, whatever it holds.
    EXPECT_TRUE(host->event("we\"ird\\\n</script>"));
    // The page has no listener for that type, and the list was emptied by the check before, so the
    // count is 0. A number comes back without quotes, unlike the texts from heard().
    EXPECT_EQ(host->ask("heard.length"), "0");
    ASSERT_TRUE(host->ask("(KRHost.event = function () { throw new Error('event broke'); }, 0)"));
    // The error opens with the script's name, "event: ", which the errors of key() above don't
    // have.
    EXPECT_TRUE(host->event("blur").error_or("").starts_with("event: event broke\n"));
  });
}

// The steps depend on their order: one PointerState carries the position and the held buttons from
// each event to the next.
TEST(PagePointer, WindowEventsBecomePointerCallsInCssPixels) {
  on_page_thread([] {
    auto host = js::PageRunner::open(test_page::html_settings(kListeningPage));
    ASSERT_TRUE(host) << host.error();
    js::PointerState pointer;
    // The result has three layers: empty when the event sent nothing to the page, then the call's
    // success or error, then whether the page took the event.
    auto send = [&](SDL_Event event, double scale) { return js::pointer_from_window_event(pointer, *host, event, scale); };
    SDL_Event e{};

    e.type = SDL_EVENT_MOUSE_MOTION;
    e.motion.x = 200;
    e.motion.y = 100;
    // Window positions are divided by the scale: 200 / 2 = 100 and 100 / 2 = 50.
    auto moved = send(e, 2);
    ASSERT_TRUE(moved && *moved);
    EXPECT_FALSE(**moved);
    EXPECT_EQ(heard(*host), "\"pointermove 100,50 b0 m0 | mousemove 100,50 b0 m0\"");
    // The same event again: 200 / 0.1 = 2000 and 100 / 0.1 = 1000, the position that the events
    // below go on reporting.
    send(e, 0.05);  // taken as 0.1
    EXPECT_EQ(heard(*host), "\"pointermove 2000,1000 b0 m0 | mousemove 2000,1000 b0 m0\"");

    // Clearing the event leaves the button's own x and y at 0, yet the page hears 2000,1000: the
    // position comes from the last move kept in the pointer state.
    e = {};
    e.type = SDL_EVENT_MOUSE_BUTTON_DOWN;
    e.button.button = SDL_BUTTON_LEFT;
    send(e, 1);
    // Left is still down, so the held buttons go from 1 to 1 + 2 = 3, and releasing the right one
    // leaves 1. The page's number for the right button itself is 2.
    e.button.button = SDL_BUTTON_RIGHT;
    send(e, 1);
    e.type = SDL_EVENT_MOUSE_BUTTON_UP;
    auto up = send(e, 1);
    ASSERT_TRUE(up && *up);
    EXPECT_TRUE(**up);  // the page took the contextmenu
    EXPECT_EQ(heard(*host),
              "\"pointerdown 2000,1000 b0 m1 | mousedown 2000,1000 b0 m1 | pointerdown 2000,1000 b2 m3 |"
              " mousedown 2000,1000 b2 m3 | pointerup 2000,1000 b2 m1 | mouseup 2000,1000 b2 m1 |"
              " contextmenu 2000,1000 b2 m1\"");

    e = {};
    e.type = SDL_EVENT_MOUSE_WHEEL;
    // The sign turns over and one step becomes 100, so -1 arrives as a deltaY of 100. Left was
    // never released, hence m1.
    e.wheel.y = -1;
    send(e, 1);
    e.wheel.y = 0;
    EXPECT_FALSE(send(e, 1));  // a turn of nothing sends nothing
    EXPECT_EQ(heard(*host), "\"wheel 2000,1000 b0 m1 d0,100\"");

    e = {};
    e.type = SDL_EVENT_WINDOW_FOCUS_LOST;
    EXPECT_FALSE(send(e, 1));
    // Losing the focus drops the left button still held from above, without sending the page a
    // pointerup.
    EXPECT_EQ(pointer.buttons, 0u);
    e.type = SDL_EVENT_MOUSE_BUTTON_DOWN;
    e.button.button = 9;  // a button the page has no name for
    EXPECT_FALSE(send(e, 1));
    e.type = SDL_EVENT_WINDOW_FOCUS_GAINED;
    EXPECT_FALSE(send(e, 1));
    // One check for the three events above: none of them reached the page.
    EXPECT_EQ(heard(*host), "\"\"");
    // A type the page doesn't know is answered with false, not with an error.
    EXPECT_EQ(host->pointer("hover", 0, 0, 0, 0, 0, 0), false);
  });
}

devices::PadState pad(std::string name, bool shakes = false) {
  devices::PadState state;
  state.name = std::move(name);
  state.shakes = shakes;
  return state;
}

// A place is an index in the list given to sync_pads. Each newcomer takes the next number,
// whichever place it lands in: Alpha 1, Beta 2, Delta 3, Gamma 4.
TEST(PagePads, PlacesFollowTheControllersWithNumbersAndEvents) {
  on_page_thread([] {
    auto host = js::PageHost::open(test_page::html_settings(
        std::string(kListeningPage) + "<script>KR.padId = (function (id) { return function (i) { return id(i); }; })(KR.padId);</script>"));
    ASSERT_TRUE(host) << host.error();
    using Places = std::vector<std::optional<devices::PadState>>;
    auto sync = [&](Places places) { return host->sync_pads(places); };

    ASSERT_TRUE(sync({pad("Alpha")}));
    EXPECT_EQ(host->state().pads.at(0).which, 1u);
    EXPECT_EQ(heard(*host), "\"gamepadconnected 0:Alpha:true\"");

    // The same name in the same place is the same controller: its new button state reaches the
    // page, but no event is sent.
    Places moved = {pad("Alpha")};
    moved[0]->buttons[0] = 1;
    ASSERT_TRUE(sync(moved));
    EXPECT_EQ(heard(*host), "\"\"");
    EXPECT_EQ(host->ask("navigator.getGamepads()[0].buttons[0].pressed"), "true");

    ASSERT_TRUE(sync({pad("Alpha"), pad("Beta")}));
    EXPECT_EQ(heard(*host), "\"gamepadconnected 1:Beta:true\"");
    ASSERT_TRUE(sync({pad("Alpha")}));  // a list that shrinks frees place 1
    EXPECT_EQ(heard(*host), "\"gamepaddisconnected 1:Beta:false\"");
    EXPECT_EQ(host->state().pads.size(), 2u);
    EXPECT_EQ(host->state().pads[1].which, 2u);  // a freed place keeps its number
    // Two places are still listed, so the flat list holds 46 numbers, 23 a place. Index 23 is the
    // first of place 1, and reads 0 while that place is free.
    EXPECT_EQ(host->ask("KR.pads().length + ':' + KR.pads()[23]"), "\"46:0\"");

    ASSERT_TRUE(sync({std::nullopt}));
    EXPECT_EQ(heard(*host), "\"gamepaddisconnected 0:Alpha:false\"");
    // What the page hears here isn't read yet, so Delta's connection comes first in the next
    // check.
    ASSERT_TRUE(sync({pad("Delta")}));  // a newcomer in the same place gets the next number
    EXPECT_EQ(host->state().pads[0].which, 3u);
    // The old controller's disconnection is sent before the new one's connection, both for place
    // 0.
    ASSERT_TRUE(sync({pad("Gamma")}));  // replaced in one step
    EXPECT_EQ(heard(*host), "\"gamepadconnected 0:Delta:true | gamepaddisconnected 0:Delta:false | gamepadconnected 0:Gamma:true\"");
    EXPECT_EQ(host->state().pads[0].which, 4u);

    ASSERT_TRUE(host->ask("(KRHost.pad = function () { throw new Error('pad broke'); }, 0)"));
    // Gamma leaves place 0 and Echo arrives in place 1, with a page hook that throws.
    auto failed = sync({std::nullopt, pad("Echo")});
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().starts_with("pad: pad broke\n")) << failed.error();
    // An empty place would stay empty through transform and fail the comparison, not be read.
    EXPECT_EQ(host->state().pads[1].pad.transform([](const devices::PadState& pad) { return pad.name; }), "Echo");  // the places are already in step
  });
}

// Typed text wins over the key: SDLK_A gives "A" when that was typed and "a" when nothing was. An
// unknown key that typed something still gives its text.
TEST(DomKeys, KeyTexts) {
  struct Case {
    SDL_Keycode key;
    const char* typed;
    const char* text;
  };
  // 0xE9 with nothing typed is taken as a Unicode code point and written in UTF-8, as the two
  // bytes C3 A9.
  for (const Case& c : {Case{SDLK_A, "A", "A"}, Case{SDLK_A, "", "a"}, Case{SDLK_SPACE, "", " "},
                        Case{SDLK_SPACE, " ", " "}, Case{SDLK_LGUI, "", "Meta"}, Case{SDLK_RGUI, "", "Meta"},
                        Case{SDLK_RETURN, "", "Enter"}, Case{SDLK_LEFT, "", "ArrowLeft"}, Case{SDLK_F13, "", "F13"},
                        Case{SDLK_F24, "", "F24"}, Case{SDLK_LSHIFT, "", "Shift"}, Case{SDLK_MODE, "", "AltGraph"},
                        Case{SDLK_KP_7, "", "7"}, Case{SDLK_UNKNOWN, "", "Unidentified"},
                        Case{SDLK_UNKNOWN, "\xC3\xA9", "\xC3\xA9"}, Case{0xE9, "", "\xC3\xA9"},
                        Case{SDLK_MEDIA_PLAY_PAUSE, "", "MediaPlayPause"}, Case{SDLK_ESCAPE, "", "Escape"}}) {
    EXPECT_EQ(js::dom_key_text(c.key, c.typed), c.text) << c.key;
  }
}

TEST(DomKeys, CodeTexts) {
  struct Case {
    SDL_Scancode code;
    const char* text;
  };
  // SDL numbers the digit keys 1 to 9 and then 0, on the main row and the keypad alike, and F13
  // doesn't follow F12, so these ranges can't be worked out as one offset each. SDL_SCANCODE_MODE
  // has no code text, though SDLK_MODE has the key text "AltGraph".
  for (const Case& c : {Case{SDL_SCANCODE_A, "KeyA"}, Case{SDL_SCANCODE_Z, "KeyZ"}, Case{SDL_SCANCODE_1, "Digit1"},
                        Case{SDL_SCANCODE_0, "Digit0"}, Case{SDL_SCANCODE_KP_0, "Numpad0"},
                        Case{SDL_SCANCODE_KP_9, "Numpad9"}, Case{SDL_SCANCODE_SPACE, "Space"},
                        Case{SDL_SCANCODE_LGUI, "MetaLeft"}, Case{SDL_SCANCODE_RGUI, "MetaRight"},
                        Case{SDL_SCANCODE_F12, "F12"}, Case{SDL_SCANCODE_F13, "F13"}, Case{SDL_SCANCODE_F24, "F24"},
                        Case{SDL_SCANCODE_GRAVE, "Backquote"}, Case{SDL_SCANCODE_APOSTROPHE, "Quote"},
                        Case{SDL_SCANCODE_NONUSBACKSLASH, "IntlBackslash"}, Case{SDL_SCANCODE_KP_ENTER, "NumpadEnter"},
                        Case{SDL_SCANCODE_UNKNOWN, "Unidentified"}, Case{SDL_SCANCODE_MODE, "Unidentified"}}) {
    EXPECT_EQ(js::dom_code_text(c.code), c.text) << static_cast<int>(c.code);
  }
}

}  // namespace
