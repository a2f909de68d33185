// What the maker's site knows about a game, made from the page's PROFILE in the site's words.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "val/json_value.h"

namespace maker {

struct GameProfile {
  std::string id;
  std::string title;      // at most 60 characters
  std::string version;    // "1.0.0" unless PROFILE gives a text
  std::string maker;      // "Harrowmere" unless PROFILE gives a text
  std::string kind;       // the game type's label; at most 40 characters
  std::string players;    // "1" or "1 to {}"
  std::vector<std::string> controls;  // "gamepad", "keyboard", "touch", "mouse"; never empty
  std::vector<std::string> targets;   // "arcade", "tumble-box", "kestrune"; always "arcade"
  std::string made_with;  // "Kestrune"
  std::string about;      // at most 400 characters; may be empty
};

// The profile of a game from its PROFILE value (none when the page has no usable one).
GameProfile profile_from(std::string_view id, std::string_view title, const std::optional<val::JsonValue>& profile);

// The profile as JSON: one quoted key a line, "about" only when it isn't empty.
std::string profile_json(const GameProfile& profile);

// The texts of the object's first `key` member when it is an array (strings as they are,
// other elements as script text); empty otherwise.
std::vector<std::string> string_list(const val::JsonValue& value, std::string_view key);

// "[" the texts quoted, joined by ", " "]".
std::string json_string_list(const std::vector<std::string>& texts);

}  // namespace maker
