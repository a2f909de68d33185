// SDL's keys and key positions named as the DOM's KeyboardEvent names them.
#include <array>
#include <unordered_map>
#include <utility>

#include "common/format.h"
#include "common/utf8.h"
#include "js/window_input.h"

namespace js {
namespace {

// The table is built on the first call and shared by later ones; a function-local static is
// initialised once even when threads race to it. Its values are views that own no text, so
// whatever they point at must live as long as the table: the literals do, and the made names below
// are static for that reason. Several keys may share one name, as both Shift keys do, because the
// DOM's key text doesn't tell left from right.
const std::unordered_map<SDL_Keycode, std::string_view>& named_keys() {
  static const std::unordered_map<SDL_Keycode, std::string_view> kNames = [] {
    std::unordered_map<SDL_Keycode, std::string_view> table = {
        {SDLK_RETURN, "Enter"}, {SDLK_RETURN2, "Enter"}, {SDLK_KP_ENTER, "Enter"}, {SDLK_ESCAPE, "Escape"},
        {SDLK_BACKSPACE, "Backspace"}, {SDLK_KP_BACKSPACE, "Backspace"}, {SDLK_TAB, "Tab"}, {SDLK_KP_TAB, "Tab"},
        {SDLK_LEFT_TAB, "Tab"}, {SDLK_SPACE, " "}, {SDLK_KP_SPACE, " "}, {SDLK_DELETE, "Delete"},
        {SDLK_CAPSLOCK, "CapsLock"}, {SDLK_PRINTSCREEN, "PrintScreen"}, {SDLK_SCROLLLOCK, "ScrollLock"},
        {SDLK_PAUSE, "Pause"}, {SDLK_INSERT, "Insert"}, {SDLK_HOME, "Home"}, {SDLK_PAGEUP, "PageUp"},
        {SDLK_END, "End"}, {SDLK_PAGEDOWN, "PageDown"}, {SDLK_RIGHT, "ArrowRight"}, {SDLK_LEFT, "ArrowLeft"},
        {SDLK_DOWN, "ArrowDown"}, {SDLK_UP, "ArrowUp"}, {SDLK_NUMLOCKCLEAR, "NumLock"},
        {SDLK_APPLICATION, "ContextMenu"}, {SDLK_MENU, "ContextMenu"}, {SDLK_POWER, "Power"},
        {SDLK_EXECUTE, "Execute"}, {SDLK_HELP, "Help"}, {SDLK_SELECT, "Select"}, {SDLK_STOP, "BrowserStop"},
        {SDLK_AGAIN, "Again"}, {SDLK_UNDO, "Undo"}, {SDLK_CUT, "Cut"}, {SDLK_COPY, "Copy"}, {SDLK_PASTE, "Paste"},
        {SDLK_FIND, "Find"}, {SDLK_MUTE, "AudioVolumeMute"}, {SDLK_VOLUMEUP, "AudioVolumeUp"},
        {SDLK_VOLUMEDOWN, "AudioVolumeDown"}, {SDLK_CANCEL, "Cancel"}, {SDLK_CLEAR, "Clear"},
        {SDLK_KP_CLEAR, "Clear"}, {SDLK_CRSEL, "CrSel"}, {SDLK_EXSEL, "ExSel"}, {SDLK_LCTRL, "Control"},
        {SDLK_RCTRL, "Control"}, {SDLK_LSHIFT, "Shift"}, {SDLK_RSHIFT, "Shift"}, {SDLK_LALT, "Alt"},
        {SDLK_RALT, "Alt"}, {SDLK_LGUI, "Meta"}, {SDLK_RGUI, "Meta"}, {SDLK_LMETA, "Meta"}, {SDLK_RMETA, "Meta"},
        {SDLK_LHYPER, "Hyper"}, {SDLK_RHYPER, "Hyper"}, {SDLK_MODE, "AltGraph"},
        {SDLK_MULTI_KEY_COMPOSE, "Compose"}, {SDLK_SLEEP, "Standby"}, {SDLK_WAKE, "WakeUp"},
        {SDLK_CHANNEL_INCREMENT, "ChannelUp"}, {SDLK_CHANNEL_DECREMENT, "ChannelDown"},
        {SDLK_MEDIA_PLAY, "MediaPlay"}, {SDLK_MEDIA_PAUSE, "MediaPause"}, {SDLK_MEDIA_RECORD, "MediaRecord"},
        {SDLK_MEDIA_FAST_FORWARD, "MediaFastForward"}, {SDLK_MEDIA_REWIND, "MediaRewind"},
        {SDLK_MEDIA_NEXT_TRACK, "MediaTrackNext"}, {SDLK_MEDIA_PREVIOUS_TRACK, "MediaTrackPrevious"},
        {SDLK_MEDIA_STOP, "MediaStop"}, {SDLK_MEDIA_EJECT, "Eject"}, {SDLK_MEDIA_PLAY_PAUSE, "MediaPlayPause"},
        {SDLK_MEDIA_SELECT, "LaunchMediaPlayer"}, {SDLK_AC_NEW, "New"}, {SDLK_AC_OPEN, "Open"},
        {SDLK_AC_CLOSE, "Close"}, {SDLK_AC_EXIT, "Exit"}, {SDLK_AC_SAVE, "Save"}, {SDLK_AC_PRINT, "Print"},
        {SDLK_AC_PROPERTIES, "Props"}, {SDLK_AC_SEARCH, "BrowserSearch"}, {SDLK_AC_HOME, "BrowserHome"},
        {SDLK_AC_BACK, "BrowserBack"}, {SDLK_AC_FORWARD, "BrowserForward"}, {SDLK_AC_STOP, "BrowserStop"},
        {SDLK_AC_REFRESH, "BrowserRefresh"}, {SDLK_AC_BOOKMARKS, "BrowserFavorites"}, {SDLK_SOFTLEFT, "Soft1"},
        {SDLK_SOFTRIGHT, "Soft2"}, {SDLK_CALL, "Call"}, {SDLK_ENDCALL, "EndCall"},
        // The keypad's characters, for key events that typed nothing (a release).
        {SDLK_KP_DIVIDE, "/"}, {SDLK_KP_MULTIPLY, "*"}, {SDLK_KP_MINUS, "-"}, {SDLK_KP_PLUS, "+"},
        {SDLK_KP_PERIOD, "."}, {SDLK_KP_EQUALS, "="}, {SDLK_KP_COMMA, ","}, {SDLK_KP_0, "0"}, {SDLK_KP_1, "1"},
        {SDLK_KP_2, "2"}, {SDLK_KP_3, "3"}, {SDLK_KP_4, "4"}, {SDLK_KP_5, "5"}, {SDLK_KP_6, "6"},
        {SDLK_KP_7, "7"}, {SDLK_KP_8, "8"}, {SDLK_KP_9, "9"},
    };
    // Static because the table keeps views into these strings: a plain local array would be
    // destroyed when the enclosing lambda returns, and each F-key entry would then point at freed
    // storage.
    static const std::array<std::string, 24> kFunctionNames = [] {
      std::array<std::string, 24> names_of{};
      // Index 0 holds "F1" and index 23 "F24", so the index is one less than the key's number.
      for (size_t i = 0; i < names_of.size(); ++i) names_of[i] = common::format("F{}", i + 1);
      return names_of;
    }();
    // Written out one by one because SDL's codes for F1 to F24 are not one unbroken run: there is
    // a gap between F12 and F13. The order must match kFunctionNames, since the two are paired by
    // index alone.
    constexpr SDL_Keycode kFunctionKeys[] = {
        SDLK_F1,  SDLK_F2,  SDLK_F3,  SDLK_F4,  SDLK_F5,  SDLK_F6,  SDLK_F7,  SDLK_F8,
        SDLK_F9,  SDLK_F10, SDLK_F11, SDLK_F12, SDLK_F13, SDLK_F14, SDLK_F15, SDLK_F16,
        SDLK_F17, SDLK_F18, SDLK_F19, SDLK_F20, SDLK_F21, SDLK_F22, SDLK_F23, SDLK_F24};
    // Index 12, for example, gives SDLK_F13 the name "F13". A key added to one array without the
    // other would shift the names or read past the end.
    for (size_t i = 0; i < std::size(kFunctionKeys); ++i) table[kFunctionKeys[i]] = kFunctionNames[i];
    return table;
  }();
  return kNames;
}

// Names where a key sits, whatever the layout prints on it, so left and right modifiers and the
// keypad have names of their own here. The map is keyed by int because the loops below add to
// scancodes, which gives ints. It is built once, as the key table is, and its views need the same
// lasting storage.
const std::unordered_map<int, std::string_view>& position_names() {
  static const std::unordered_map<int, std::string_view> kNames = [] {
    std::unordered_map<int, std::string_view> table = {
        {SDL_SCANCODE_RETURN, "Enter"}, {SDL_SCANCODE_ESCAPE, "Escape"}, {SDL_SCANCODE_BACKSPACE, "Backspace"},
        {SDL_SCANCODE_TAB, "Tab"}, {SDL_SCANCODE_SPACE, "Space"}, {SDL_SCANCODE_MINUS, "Minus"},
        {SDL_SCANCODE_EQUALS, "Equal"}, {SDL_SCANCODE_LEFTBRACKET, "BracketLeft"},
        {SDL_SCANCODE_RIGHTBRACKET, "BracketRight"}, {SDL_SCANCODE_BACKSLASH, "Backslash"},
        {SDL_SCANCODE_NONUSHASH, "Backslash"}, {SDL_SCANCODE_SEMICOLON, "Semicolon"},
        {SDL_SCANCODE_APOSTROPHE, "Quote"}, {SDL_SCANCODE_GRAVE, "Backquote"}, {SDL_SCANCODE_COMMA, "Comma"},
        {SDL_SCANCODE_PERIOD, "Period"}, {SDL_SCANCODE_SLASH, "Slash"}, {SDL_SCANCODE_CAPSLOCK, "CapsLock"},
        {SDL_SCANCODE_PRINTSCREEN, "PrintScreen"}, {SDL_SCANCODE_SCROLLLOCK, "ScrollLock"},
        {SDL_SCANCODE_PAUSE, "Pause"}, {SDL_SCANCODE_INSERT, "Insert"}, {SDL_SCANCODE_HOME, "Home"},
        {SDL_SCANCODE_PAGEUP, "PageUp"}, {SDL_SCANCODE_DELETE, "Delete"}, {SDL_SCANCODE_END, "End"},
        {SDL_SCANCODE_PAGEDOWN, "PageDown"}, {SDL_SCANCODE_RIGHT, "ArrowRight"}, {SDL_SCANCODE_LEFT, "ArrowLeft"},
        {SDL_SCANCODE_DOWN, "ArrowDown"}, {SDL_SCANCODE_UP, "ArrowUp"}, {SDL_SCANCODE_NUMLOCKCLEAR, "NumLock"},
        {SDL_SCANCODE_KP_DIVIDE, "NumpadDivide"}, {SDL_SCANCODE_KP_MULTIPLY, "NumpadMultiply"},
        {SDL_SCANCODE_KP_MINUS, "NumpadSubtract"}, {SDL_SCANCODE_KP_PLUS, "NumpadAdd"},
        {SDL_SCANCODE_KP_ENTER, "NumpadEnter"}, {SDL_SCANCODE_KP_PERIOD, "NumpadDecimal"},
        {SDL_SCANCODE_NONUSBACKSLASH, "IntlBackslash"}, {SDL_SCANCODE_APPLICATION, "ContextMenu"},
        {SDL_SCANCODE_MENU, "ContextMenu"}, {SDL_SCANCODE_POWER, "Power"}, {SDL_SCANCODE_KP_EQUALS, "NumpadEqual"},
        {SDL_SCANCODE_HELP, "Help"}, {SDL_SCANCODE_SELECT, "Select"}, {SDL_SCANCODE_STOP, "BrowserStop"},
        {SDL_SCANCODE_AGAIN, "Again"}, {SDL_SCANCODE_UNDO, "Undo"}, {SDL_SCANCODE_CUT, "Cut"},
        {SDL_SCANCODE_COPY, "Copy"}, {SDL_SCANCODE_PASTE, "Paste"}, {SDL_SCANCODE_FIND, "Find"},
        {SDL_SCANCODE_MUTE, "AudioVolumeMute"}, {SDL_SCANCODE_VOLUMEUP, "AudioVolumeUp"},
        {SDL_SCANCODE_VOLUMEDOWN, "AudioVolumeDown"}, {SDL_SCANCODE_KP_COMMA, "NumpadComma"},
        {SDL_SCANCODE_INTERNATIONAL1, "IntlRo"}, {SDL_SCANCODE_INTERNATIONAL2, "KanaMode"},
        {SDL_SCANCODE_INTERNATIONAL3, "IntlYen"}, {SDL_SCANCODE_INTERNATIONAL4, "Convert"},
        {SDL_SCANCODE_INTERNATIONAL5, "NonConvert"}, {SDL_SCANCODE_LANG1, "Lang1"}, {SDL_SCANCODE_LANG2, "Lang2"},
        {SDL_SCANCODE_LANG3, "Lang3"}, {SDL_SCANCODE_LANG4, "Lang4"}, {SDL_SCANCODE_LANG5, "Lang5"},
        {SDL_SCANCODE_CANCEL, "Abort"}, {SDL_SCANCODE_KP_LEFTPAREN, "NumpadParenLeft"},
        {SDL_SCANCODE_KP_RIGHTPAREN, "NumpadParenRight"}, {SDL_SCANCODE_KP_BACKSPACE, "NumpadBackspace"},
        {SDL_SCANCODE_KP_HASH, "NumpadHash"}, {SDL_SCANCODE_KP_MEMSTORE, "NumpadMemoryStore"},
        {SDL_SCANCODE_KP_MEMRECALL, "NumpadMemoryRecall"}, {SDL_SCANCODE_KP_MEMCLEAR, "NumpadMemoryClear"},
        {SDL_SCANCODE_KP_MEMADD, "NumpadMemoryAdd"}, {SDL_SCANCODE_KP_MEMSUBTRACT, "NumpadMemorySubtract"},
        {SDL_SCANCODE_KP_CLEAR, "NumpadClear"}, {SDL_SCANCODE_KP_CLEARENTRY, "NumpadClearEntry"},
        {SDL_SCANCODE_LCTRL, "ControlLeft"}, {SDL_SCANCODE_LSHIFT, "ShiftLeft"}, {SDL_SCANCODE_LALT, "AltLeft"},
        {SDL_SCANCODE_LGUI, "MetaLeft"}, {SDL_SCANCODE_RCTRL, "ControlRight"}, {SDL_SCANCODE_RSHIFT, "ShiftRight"},
        {SDL_SCANCODE_RALT, "AltRight"}, {SDL_SCANCODE_RGUI, "MetaRight"}, {SDL_SCANCODE_SLEEP, "Sleep"},
        {SDL_SCANCODE_WAKE, "WakeUp"}, {SDL_SCANCODE_MEDIA_NEXT_TRACK, "MediaTrackNext"},
        {SDL_SCANCODE_MEDIA_PREVIOUS_TRACK, "MediaTrackPrevious"}, {SDL_SCANCODE_MEDIA_STOP, "MediaStop"},
        {SDL_SCANCODE_MEDIA_EJECT, "Eject"}, {SDL_SCANCODE_MEDIA_PLAY_PAUSE, "MediaPlayPause"},
        {SDL_SCANCODE_MEDIA_SELECT, "MediaSelect"}, {SDL_SCANCODE_AC_OPEN, "Open"},
        {SDL_SCANCODE_AC_PROPERTIES, "Props"}, {SDL_SCANCODE_AC_SEARCH, "BrowserSearch"},
        {SDL_SCANCODE_AC_HOME, "BrowserHome"}, {SDL_SCANCODE_AC_BACK, "BrowserBack"},
        {SDL_SCANCODE_AC_FORWARD, "BrowserForward"}, {SDL_SCANCODE_AC_STOP, "BrowserStop"},
        {SDL_SCANCODE_AC_REFRESH, "BrowserRefresh"}, {SDL_SCANCODE_AC_BOOKMARKS, "BrowserFavorites"},
    };
    // Static for the table's views, like the three arrays after it; the strings must not be
    // changed or moved once the table points at them.
    static const std::array<std::string, 26> kLetters = [] {
      std::array<std::string, 26> made{};
      // The sum is a size_t, so the cast turns it back into a letter: i = 2 gives 'C' and the name
      // "KeyC".
      for (size_t i = 0; i < made.size(); ++i) made[i] = common::format("Key{}", static_cast<char>('A' + i));
      return made;
    }();
    // Here the index is the digit itself, so kDigits[0] is "Digit0"; the function names further
    // down start at one instead.
    static const std::array<std::string, 10> kDigits = [] {
      std::array<std::string, 10> made{};
      for (size_t i = 0; i < made.size(); ++i) made[i] = common::format("Digit{}", i);
      return made;
    }();
    // Indexed by digit too, but named apart from the digit row: a page can tell "Numpad5" from
    // "Digit5" even when both type a 5.
    static const std::array<std::string, 10> kPadDigits = [] {
      std::array<std::string, 10> made{};
      for (size_t i = 0; i < made.size(); ++i) made[i] = common::format("Numpad{}", i);
      return made;
    }();
    // Offset by one: index 0 is "F1" and index 11 is "F12".
    static const std::array<std::string, 24> kFunctions = [] {
      std::array<std::string, 24> made{};
      for (size_t i = 0; i < made.size(); ++i) made[i] = common::format("F{}", i + 1);
      return made;
    }();
    // SDL numbers the letter positions in one run from A to Z, so i = 25 lands on SDL_SCANCODE_Z
    // with "KeyZ".
    for (int i = 0; i < 26; ++i) table[SDL_SCANCODE_A + i] = kLetters[static_cast<size_t>(i)];
    // SDL numbers the digit row 1..9 then 0, as the keys stand.
    for (int i = 1; i <= 9; ++i) table[SDL_SCANCODE_1 + i - 1] = kDigits[static_cast<size_t>(i)];
    // Zero is set apart because its scancode follows that of 9. Starting the loop above at i = 0
    // would write to the code just before SDL_SCANCODE_1, which is Z's, and replace "KeyZ" with
    // "Digit0".
    table[SDL_SCANCODE_0] = kDigits[0];
    // The keypad's digits run 1 to 9 and then 0 as well: i = 7 gives SDL_SCANCODE_KP_7 the name
    // "Numpad7".
    for (int i = 1; i <= 9; ++i) table[SDL_SCANCODE_KP_1 + i - 1] = kPadDigits[static_cast<size_t>(i)];
    // Set apart for the same reason: the code just before SDL_SCANCODE_KP_1 is the keypad's Enter,
    // whose name a loop from 0 would overwrite.
    table[SDL_SCANCODE_KP_0] = kPadDigits[0];
    // Only F1 to F12 are consecutive from here; the next code after F12 is Print Screen, so a
    // single loop to 24 would overwrite its name and those after it.
    for (int i = 0; i < 12; ++i) table[SDL_SCANCODE_F1 + i] = kFunctions[static_cast<size_t>(i)];
    // The second run starts at F13: i = 12 gives SDL_SCANCODE_F13 + 0 and kFunctions[12], which is
    // "F13"; i = 23 ends at F24.
    for (int i = 12; i < 24; ++i) table[SDL_SCANCODE_F13 + i - 12] = kFunctions[static_cast<size_t>(i)];
    return table;
  }();
  return kNames;
}

}  // namespace

// Tries four sources in order: the typed text, the name table, the keycode as a character, then
// "Unidentified". Typed text wins because it already reflects Shift and the layout: key 0x61 with
// "A" typed gives "A", and with nothing typed gives "a".
std::string dom_key_text(SDL_Keycode key, std::string_view typed) {
  if (!typed.empty()) return common::valid_utf8(typed);
  // The table comes before the character test because Enter, Tab, Escape, Backspace and Delete
  // have keycodes that the test refuses as control characters, and the keypad's codes carry the
  // scancode bit.
  const auto& names = named_keys();
  if (auto found = names.find(key); found != names.end()) return std::string(found->second);
  // With neither mask bit set, an SDL keycode is a Unicode code point. The bounds leave out the
  // control characters below 0x20, Delete at 0x7F and numbers past Unicode's last code point;
  // SDLK_UNKNOWN, which is 0, falls out here too.
  bool character = (key & (SDLK_SCANCODE_MASK | SDLK_EXTENDED_MASK)) == 0 && key >= 0x20 && key != 0x7F &&
                   key <= 0x10FFFF;
  if (character) {
    std::string text;
    // Characters beyond ASCII take several bytes: key 0xE9 becomes the two bytes of "é".
    common::append_utf8(text, static_cast<char32_t>(key));
    return text;
  }
  return "Unidentified";
}

// Looks up the position alone, so neither the layout nor the typed text changes the answer. A
// scancode the table lacks, SDL_SCANCODE_UNKNOWN among them, gives "Unidentified".
std::string dom_code_text(SDL_Scancode code) {
  const auto& names = position_names();
  if (auto found = names.find(static_cast<int>(code)); found != names.end()) return std::string(found->second);
  return "Unidentified";
}

}  // namespace js
