/*
 * Turns a page's parsed PROFILE value into a GameProfile and writes that profile out as JSON text.
 * profile_from reduces the value to an object pointer, and the helpers accept a null pointer, so a
 * missing PROFILE and one that isn't an object both end in the same defaults. Words for controls
 * and targets pass through fixed tables, and the game type is looked up among the setup
 * catalogue's labels. profile_json then prints the finished struct without checking or shortening
 * anything further.
 */
#include "maker/profile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "common/format.h"
#include "maker/setup/catalogues.h"
#include "unicode_text/unicode.h"
#include "val/write.h"

namespace maker {
namespace {

using val::JsonValue;
using Mapping = std::array<std::pair<std::string_view, std::string_view>, 4>;

// Pairs of PROFILE word and site word. profile_from takes entry 1 here as the fallback control and
// entry 0 of kTargetNames as the target it adds, so the order of both tables matters.
constexpr Mapping kControlNames = {{{"pad", "gamepad"}, {"keys", "keyboard"}, {"touch", "touch"}, {"mouse", "mouse"}}};
// The empty pair fills the fourth place of the shared array type.
constexpr Mapping kTargetNames = {{{"web", "arcade"}, {"box", "tumble-box"}, {"desktop", "kestrune"}, {"", ""}}};

// The member's text when the profile has it as a string.
std::optional<std::string> text_member(const JsonValue* profile, std::string_view key) {
  const JsonValue* member = profile ? profile->get(key) : nullptr;
  const std::string* text = member ? member->as_string() : nullptr;
  return text ? std::optional<std::string>(*text) : std::nullopt;
}

// The result follows the profile's order, not the table's, and drops unknown words and repeats:
// "keys", "pad", "keys", "wheel" gives "keyboard", "gamepad".
std::vector<std::string> mapped(const JsonValue* profile, std::string_view key, const Mapping& names) {
  std::vector<std::string> out;
  if (!profile) return out;
  for (const std::string& item : string_list(*profile, key)) {
    const auto name = std::ranges::find(names, item, &Mapping::value_type::first);
    // An empty text would otherwise match the padding pair of kTargetNames and add an empty name.
    if (item.empty() || name == names.end()) continue;
    if (std::ranges::find(out, name->second) == out.end()) out.emplace_back(name->second);
  }
  return out;
}

std::string players_text(const JsonValue* profile) {
  const JsonValue* member = profile ? profile->get("players") : nullptr;
  const auto number = member ? member->as_number() : std::nullopt;
  // Written as a negated comparison so that NaN, which compares false with everything, also ends
  // as "1", like zero and negative numbers.
  if (!number || !(*number > 1)) return "1";
  // The whole part; beyond the 64-bit range (infinity included) the largest 64-bit integer.
  const double whole = std::trunc(*number);
  // Casting a double outside the 64-bit range is undefined, so the limit is tested before the
  // cast. A value of 4.7 gives "1 to 4".
  const int64_t count =
      whole >= 9223372036854775808.0 ? std::numeric_limits<int64_t>::max() : static_cast<int64_t>(whole);
  return common::format("1 to {}", count);
}

// A known type id becomes its label, so "racer" gives "Racer". An unknown text stands as it is,
// and a missing or non-string type gives "a game".
std::string kind_text(const JsonValue* profile) {
  const std::string type = text_member(profile, "type").value_or("");
  for (const setup::SetupChoice& kind : setup::kind_choices()) {
    const std::string* id = kind.id.as_string();
    if (id ? *id == type : val::to_script(kind.id) == type) return kind.label;
  }
  return type.empty() ? "a game" : type;
}

}  // namespace

// Gives one text for each array element, in order and with repeats kept; filtering is left to
// callers such as mapped.
std::vector<std::string> string_list(const JsonValue& value, std::string_view key) {
  std::vector<std::string> out;
  const JsonValue* member = value.get(key);
  const auto* array = member ? member->as_array() : nullptr;
  if (!array) return out;
  for (const JsonValue& element : *array) {
    const std::string* text = element.as_string();
    out.push_back(text ? *text : val::to_script(element));
  }
  return out;
}

std::string json_string_list(const std::vector<std::string>& texts) {
  std::string out = "[";
  for (size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += ", ";
    out += val::quote(texts[i]);
  }
  return out + "]";
}

GameProfile profile_from(std::string_view id, std::string_view title, const std::optional<JsonValue>& value) {
  // Points into the caller's optional, which outlives this call, so nothing is copied.
  const JsonValue* profile = value && value->as_object() ? &*value : nullptr;
  GameProfile made;
  made.id = id;
  made.title = unicode_text::first_characters(title, 60);
  // The default covers a missing or non-string member. An empty string counts as given and stays
  // empty.
  made.version = text_member(profile, "version").value_or("1.0.0");
  made.maker = text_member(profile, "maker").value_or("Harrowmere");
  // Cut after the lookup, because an unknown type is the page's own text and can have any length.
  made.kind = unicode_text::first_characters(kind_text(profile), 40);
  made.players = players_text(profile);
  made.controls = mapped(profile, "controls", kControlNames);
  if (made.controls.empty()) made.controls.emplace_back(kControlNames[1].second);
  made.targets = mapped(profile, "targets", kTargetNames);
  const std::string arcade(kTargetNames[0].second);
  // A missing "arcade" goes to the front, while one already listed keeps its place: "box" gives
  // "arcade", "tumble-box", but "box", "web" gives "tumble-box", "arcade".
  if (std::ranges::find(made.targets, arcade) == made.targets.end()) made.targets.insert(made.targets.begin(), arcade);
  made.made_with = "Kestrune";
  made.about = unicode_text::first_characters(text_member(profile, "about").value_or(""), 400);
  return made;
}

std::string profile_json(const GameProfile& profile) {
  // The second members are finished JSON, already quoted or bracketed, so the loop below must not
  // quote them again.
  const std::vector<std::pair<std::string_view, std::string>> lines = {
      {"id", val::quote(profile.id)},
      {"title", val::quote(profile.title)},
      {"version", val::quote(profile.version)},
      {"maker", val::quote(profile.maker)},
      {"kind", val::quote(profile.kind)},
      {"players", val::quote(profile.players)},
      {"controls", json_string_list(profile.controls)},
      {"targets", json_string_list(profile.targets)},
      {"made_with", val::quote(profile.made_with)},
  };
  std::string out = "{\n";
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += ",\n";
    out += "  " + val::quote(lines[i].first) + ": " + lines[i].second;
  }
  // The leading comma relies on the fixed lines above having been written first.
  if (!profile.about.empty()) out += ",\n  " + val::quote("about") + ": " + val::quote(profile.about);
  return out + "\n}\n";
}

}  // namespace maker
