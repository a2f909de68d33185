// One frame's input for the interface kit, as the studio window gathers it between frames.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ui/rect.h"

namespace ui {

// A key command. The kinds keep this order: the position is the kind's number.
struct UiKey {
  enum Kind : std::uint8_t {
    Backspace,
    Delete,
    Enter,
    Escape,
    Tab,
    Left,
    Right,
    Up,
    Down,
    Home,
    End,
    SelectAll,
    Copy,
    Cut,
    Paste,
  };

  Kind kind = Backspace;
  std::string text;  // the pasted text; empty for every other kind

  UiKey(Kind k) : kind(k) {}  // NOLINT(google-explicit-constructor): keys read as their kind
  static UiKey paste(std::string pasted) {
    UiKey key(Paste);
    key.text = std::move(pasted);
    return key;
  }
  friend bool operator==(const UiKey&, const UiKey&) = default;
};

struct UiInput {
  std::string text;          // characters typed during the frame, in order
  std::vector<UiKey> keys;   // key commands of the frame, in order
  Point mouse;               // the pointer in window pixels
  float wheel = 0;           // lines; positive makes a scroll offset grow
  bool left_down = false, left_pressed = false, left_released = false;
  bool right_down = false, right_pressed = false, right_released = false;
  bool middle_down = false, middle_pressed = false, middle_released = false;
  bool alt = false, shift = false, ctrl = false;
};

// A copy of a frame's key commands.
std::vector<UiKey> keys_to_vec(std::span<const UiKey> keys);

}  // namespace ui
