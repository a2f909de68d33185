/*
 * Asks SDL for the joysticks and turns them into records and a printable text. list and its
 * callers' indices both rest on the order raw_controllers gives, so a record's position is also
 * that device's index as long as no controller comes or goes in between. Nothing is cached: each
 * call asks SDL again.
 */
#include "shake/controllers.h"

#include <SDL3/SDL.h>

#include "common/format.h"


namespace shake {

std::vector<uint32_t> raw_controllers() {
  int count = 0;
  SDL_JoystickID* ids = SDL_GetJoysticks(&count);
  std::vector<uint32_t> result;
  // SDL gives null when it fails, and the caller then sees the same empty list as with no
  // controllers.
  if (ids == nullptr) return result;
  result.assign(ids, ids + count);
  // The array belongs to the caller, and the ids are copied out by now.
  SDL_free(ids);
  return result;
}

std::vector<Seen> list() {
  std::vector<Seen> seen;
  for (uint32_t id : raw_controllers()) {
    Seen one;
    if (const char* name = SDL_GetJoystickNameForID(id)) one.name = name;
    if (SDL_IsGamepad(id)) {
      one.kind = "Gamepad";
      // Opening a gamepad that is already open only counts one more user of it.
      if (SDL_Gamepad* pad = SDL_OpenGamepad(id)) {
        const SDL_PropertiesID properties = SDL_GetGamepadProperties(pad);
        one.shakes = SDL_GetBooleanProperty(properties, SDL_PROP_GAMEPAD_CAP_RUMBLE_BOOLEAN, false);
        one.triggers = SDL_GetBooleanProperty(properties, SDL_PROP_GAMEPAD_CAP_TRIGGER_RUMBLE_BOOLEAN, false);
        // Gives back the one use taken above, so a rumble that holds this gamepad open keeps it.
        SDL_CloseGamepad(pad);
      }
    }
    // A joystick that isn't a gamepad is added too; skipping it would shift the later indices.
    seen.push_back(std::move(one));
  }
  return seen;
}

namespace {

// A text in double quotes with backslash escapes.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  // Unsigned, so that UTF-8 bytes from 0x80 up don't turn negative and fall under the control
  // character test.
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += common::format("\\u{{{:x}}}", c);
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

}  // namespace

std::string debug_list(const std::vector<Seen>& seen) {
  std::string out = "[";
  for (size_t i = 0; i < seen.size(); ++i) {
    if (i > 0) out += ", ";
    out += common::format("Seen {{ name: {}, kind: {}, shakes: {}, triggers: {} }}", quoted(seen[i].name),
                       quoted(seen[i].kind), seen[i].shakes, seen[i].triggers);
  }
  return out + "]";
}

}  // namespace shake
