/*
 * Turns SDL events into input along two paths. Pointer events add up in a UiInput until a frame
 * takes it, and they can also go to the running game, rescaled for its page. A key becomes a
 * KeyMeaning, which says what to do and leaves the doing to the caller; the screen, then Ctrl
 * without Alt, decide how it is read. Nothing is remembered here between calls: the caller owns
 * the gathered input, the pointer state and the scale.
 */
#include "bin/studio_input.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "common/utf8.h"
#include "js/page_host.h"
#include "player/play_steps.h"

namespace kestrune {
namespace {

// key_character also asks this table, so a key added here stops counting as a character and can no
// longer be a Ctrl shortcut.
std::optional<ui::UiKey::Kind> named_command(SDL_Keycode key) {
  switch (key) {
    case SDLK_BACKSPACE: return ui::UiKey::Backspace;
    case SDLK_DELETE: return ui::UiKey::Delete;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return ui::UiKey::Enter;
    case SDLK_ESCAPE: return ui::UiKey::Escape;
    case SDLK_TAB: return ui::UiKey::Tab;
    case SDLK_LEFT: return ui::UiKey::Left;
    case SDLK_RIGHT: return ui::UiKey::Right;
    case SDLK_UP: return ui::UiKey::Up;
    case SDLK_DOWN: return ui::UiKey::Down;
    case SDLK_HOME: return ui::UiKey::Home;
    case SDLK_END: return ui::UiKey::End;
    default: return std::nullopt;
  }
}

KeyMeaning shortcut(Shortcut which) { return {.kind = KeyMeaning::shortcut, .action = which}; }
KeyMeaning command(ui::UiKey::Kind which) { return {.kind = KeyMeaning::key_command, .key = which}; }

KeyMeaning ctrl_shortcut(char character, bool shift, studio::StudioScreen screen) {
  const bool scene = screen == studio::StudioScreen::scene;
  switch (character) {
    // On a US keyboard + is Shift with the = key, so either character scales up.
    case '+':
    case '=': return shortcut(Shortcut::scale_up);
    case '-': return shortcut(Shortcut::scale_down);
    case '0': return shortcut(Shortcut::scale_reset);
    case 'a': return command(ui::UiKey::SelectAll);
    case 'c': return command(ui::UiKey::Copy);
    case 'x': return command(ui::UiKey::Cut);
    case 'v': return shortcut(Shortcut::paste);
    case 'o': return shortcut(Shortcut::open_folder);
    case 'p': return shortcut(Shortcut::play);
    case 's': return shortcut(Shortcut::save);
    case 'd': return scene ? shortcut(Shortcut::duplicate) : KeyMeaning{};
    case 'z':
    // The Shift flag picks redo, not the letter's case: `Z` without Shift is still undo.
    case 'Z': return scene ? shortcut(shift ? Shortcut::redo : Shortcut::undo) : KeyMeaning{};
    case 'y': return scene ? shortcut(Shortcut::redo) : KeyMeaning{};
    default: return {};
  }
}

}  // namespace

std::optional<std::string> key_character(SDL_Keycode key) {
  // SDL sets this mask on codes made from a scancode, for keys without a character such as the
  // arrows. SDLK_A is 0x61 and gives "a"; SDLK_LEFT carries the mask and gives none.
  if ((key & SDLK_SCANCODE_MASK) != 0 || key < 0x20 || key == 0x7f || named_command(key)) return std::nullopt;
  std::string text;
  common::append_utf8(text, static_cast<char32_t>(key));
  return text;
}

KeyMeaning key_meaning(const StudioKeyEvent& event, KeyModifiers modifiers, studio::StudioScreen screen) {
  // Some systems report AltGr as Ctrl with Alt, so that pair has to go on typing characters.
  const bool ctrl_alone = modifiers.ctrl && !modifiers.alt;
  const std::optional<std::string> character = key_character(event.key);
  if (screen == studio::StudioScreen::play) {
    if (ctrl_alone && character == studio::kStopKey) {
      // A release with Ctrl still held is swallowed, so the game gets no keyup for a press that
      // was kept from it.
      return {.kind = event.down ? KeyMeaning::stop_game : KeyMeaning::nothing};
    }
    return {.kind = KeyMeaning::game_key};
  }
  // Comes after the play screen's branch because a game needs its releases as well.
  if (!event.down) return {};
  if (!ctrl_alone) {
    // Looked up before the typed text, so an Enter or Tab that also typed something stays a
    // command.
    if (const auto named = named_command(event.key)) return command(*named);
    if (event.typed.empty()) return {};
    return {.kind = KeyMeaning::typed, .text = event.typed};
  }
  // The size is in UTF-8 bytes: "é" takes two and is no shortcut.
  if (!character || character->size() != 1) return {};
  return ctrl_shortcut(character->front(), modifiers.shift, screen);
}

float scale_after(Shortcut shortcut, float scale, double window_factor) {
  switch (shortcut) {
    case Shortcut::scale_up: return std::min(scale + 1, 5.0f);
    case Shortcut::scale_down: return std::max(scale - 1, 1.0f);
    case Shortcut::scale_reset: return starting_scale(std::nullopt, window_factor);
    default: return scale;
  }
}

float starting_scale(std::optional<float> chosen, double window_factor) {
  if (chosen) return *chosen;
  const double rounded = std::isfinite(window_factor) ? std::round(window_factor) : 1.0;
  // A factor of 1.25 rounds to 1 and is raised to 2, 2.5 gives 3, and 6 is held at 5. A chosen
  // scale has already been returned, outside these limits.
  return static_cast<float>(std::clamp(rounded, 2.0, 5.0));
}

void gather_pointer(ui::UiInput& input, const SDL_Event& event, float pixel_density) {
  // A density of zero or NaN would spoil each position it multiplies, so 1 stands in and leaves
  // the coordinates as they are.
  const float density = std::isfinite(pixel_density) && pixel_density > 0 ? pixel_density : 1.0f;
  switch (event.type) {
    case SDL_EVENT_MOUSE_MOTION:
      input.mouse = {event.motion.x * density, event.motion.y * density};
      break;
    case SDL_EVENT_MOUSE_WHEEL: {
      // SDL reports lines (notches); a flipped wheel reports them the other way round.
      const float lines = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
      // SDL counts scrolling away from the user as positive, the opposite of `wheel`, hence the
      // minus. Events add up within a frame: two of y = -1 give 2.
      if (std::isfinite(lines)) input.wheel -= lines;
      break;
    }
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
    case SDL_EVENT_MOUSE_BUTTON_UP: {
      const bool down = event.type == SDL_EVENT_MOUSE_BUTTON_DOWN;
      // `held` follows the button, while `changed` stays set until a frame takes the input. A
      // press and release between two frames therefore leave left_down false but left_pressed and
      // left_released both true, and the click isn't lost.
      bool* held = nullptr;
      bool* changed = nullptr;
      switch (event.button.button) {
        case SDL_BUTTON_LEFT: held = &input.left_down; changed = down ? &input.left_pressed : &input.left_released; break;
        case SDL_BUTTON_RIGHT: held = &input.right_down; changed = down ? &input.right_pressed : &input.right_released; break;
        case SDL_BUTTON_MIDDLE: held = &input.middle_down; changed = down ? &input.middle_pressed : &input.middle_released; break;
        default: return;
      }
      *held = down;
      *changed = true;
      input.mouse = {event.button.x * density, event.button.y * density};
      break;
    }
    default:
      break;
  }
}

void offer_pointer_to_game(studio::Studio& studio, js::PointerState& pointer, const SDL_Event& event,
                           ui::Point mouse, float pixel_density) {
  if (studio.screen != studio::StudioScreen::play || !studio.play_run) return;
  const float density = std::isfinite(pixel_density) && pixel_density > 0 ? pixel_density : 1.0f;
  ui::Point at = mouse;
  switch (event.type) {
    case SDL_EVENT_MOUSE_MOTION: at = {event.motion.x * density, event.motion.y * density}; break;
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
    case SDL_EVENT_MOUSE_BUTTON_UP: at = {event.button.x * density, event.button.y * density}; break;
    case SDL_EVENT_MOUSE_WHEEL: at = {event.wheel.mouse_x * density, event.wheel.mouse_y * density}; break;
    default: break;
  }
  if (studio.play_bar && studio.play_bar->contains(at)) return;
  // The event goes on in SDL's own coordinates, so this is window units a CSS pixel: a window
  // scale of 2 at density 2 gives 1, and at density 1 gives 2.
  const double scale = studio.window_scale / density;
  if (auto pointed = js::pointer_from_window_event(pointer, studio.play_run->page, event, scale);
      pointed && !*pointed) {
    player::say_page_error(pointed->error());
  }
}

ui::UiInput take_frame_input(ui::UiInput& gathered) {
  ui::UiInput next;
  next.mouse = gathered.mouse;
  next.left_down = gathered.left_down;
  next.right_down = gathered.right_down;
  next.middle_down = gathered.middle_down;
  next.alt = gathered.alt;
  next.shift = gathered.shift;
  next.ctrl = gathered.ctrl;
  // Hands out the old input and stores the new start in one step, so each press, release or typed
  // text reaches one frame only.
  return std::exchange(gathered, std::move(next));
}

}  // namespace kestrune
