/*
 * Keeps a game's setup answers in two lists keyed by name, one for single values and one for
 * arrays, and applies the rules that link them. defaults() creates the keys and later calls
 * replace only what they hold, which is why single() and list() can treat a missing key as a
 * broken invariant. absorb() loads a page's values unchecked, set() changes one answer with its
 * side effects, and profile_value() and camera_value() produce the entries to write back. Answers
 * outside the catalogues are kept and offered as choices of their own.
 */
#include "maker/setup/game_setup.h"

#include <algorithm>
#include <source_location>

#include "common/format.h"
#include "common/invariant.h"
#include "val/write.h"

namespace setup {
namespace {

using val::JsonValue;

// The default argument is evaluated at the call, so the report names the place that found the
// answer missing.
[[noreturn]] void missing_answer(std::string_view name,
                                std::source_location where = std::source_location::current()) {
  common::broken_invariant(common::format("the setup answers lack {}", name), where);
}

bool holds(const std::vector<JsonValue>& values, const JsonValue& value) {
  return std::ranges::any_of(values, [&](const JsonValue& element) { return JsonValue::eq(element, value); });
}

constexpr std::string_view kFloorDetail = "a floor the setup doesn't know";
constexpr std::string_view kCeilingDetail = "a ceiling the setup doesn't know";

}  // namespace

std::string value_text(const JsonValue& value) {
  if (const std::string* text = value.as_string()) return *text;
  return val::to_script(value);
}

// Start here rather than from a plainly constructed GameSetup, whose lists hold no keys and whose
// accessors would fail. The values already obey the rules: the camera is the one "rpg3d" brings,
// and the ceiling lies above the floor.
GameSetup GameSetup::defaults() {
  GameSetup setup;
  setup.singles_ = {
      {std::string(key::kType), JsonValue("rpg3d")}, {std::string(key::kLook), JsonValue("flat")},
      {std::string(key::kPlayers), JsonValue(1)},    {std::string(key::kFps), JsonValue(60)},
      {std::string(key::kFloor), JsonValue("pi3")},  {std::string(key::kCeiling), JsonValue("pi5")},
      {std::string(key::kCamera), JsonValue("follow-action")},
  };
  setup.lists_ = {
      {std::string(key::kControls), {JsonValue("pad"), JsonValue("keys"), JsonValue("touch")}},
      {std::string(key::kTargets), {JsonValue("web"), JsonValue("box")}},
      {std::string(key::kLanguages), {JsonValue("en"), JsonValue("es")}},
  };
  return setup;
}

// The reference shows later changes, because set() and absorb() assign in place. Copy the value if
// the old one is still needed.
const JsonValue& GameSetup::single(std::string_view name) const {
  const auto found = std::ranges::find(singles_, name, &decltype(singles_)::value_type::first);
  if (found == singles_.end()) missing_answer(name);
  return found->second;
}

const std::vector<JsonValue>& GameSetup::list(std::string_view name) const {
  const auto found = std::ranges::find(lists_, name, &decltype(lists_)::value_type::first);
  if (found == lists_.end()) missing_answer(name);
  return found->second;
}

JsonValue& GameSetup::single_slot(std::string_view name) {
  // The cast is sound because this method runs on a non-const object. Going through single() keeps
  // the same failure for a missing key.
  return const_cast<JsonValue&>(std::as_const(*this).single(name));
}

// Null tells set() and absorb() that the key isn't a list answer; unlike list(), it isn't an error
// here.
std::vector<JsonValue>* GameSetup::list_slot(std::string_view name) {
  const auto found = std::ranges::find(lists_, name, &decltype(lists_)::value_type::first);
  return found == lists_.end() ? nullptr : &found->second;
}

bool GameSetup::list_holds(std::string_view name, std::string_view text) const {
  return holds(list(name), JsonValue(text));
}

bool GameSetup::holds_value(std::string_view name, const JsonValue& value) const {
  return holds(list(name), value);
}

// Starts from the catalogue passed in and appends the answer's values that it lacks. With the
// floor at "pi4" nothing is added; with an unknown floor, that floor becomes a seventh entry. A
// name that is no answer leaves the catalogue unchanged.
std::vector<SetupChoice> GameSetup::choice_of(std::string_view name, std::vector<SetupChoice> catalogue,
                                              std::string_view note, std::string_view detail) const {
  std::vector<JsonValue> values;
  if (const auto listed = std::ranges::find(lists_, name, &decltype(lists_)::value_type::first);
      listed != lists_.end()) {
    values = listed->second;
  } else if (const auto single_answer = std::ranges::find(singles_, name, &decltype(singles_)::value_type::first);
             single_answer != singles_.end()) {
    values.push_back(single_answer->second);
  }
  for (const JsonValue& value : values) {
    if (value.is_null()) continue;
    // Searches the growing list, own choices included, so a value repeated in the answer is added
    // once.
    if (std::ranges::any_of(catalogue, [&](const SetupChoice& c) { return JsonValue::eq(c.id, value); })) continue;
    SetupChoice own = choice(value_text(value), value_text(value), note);
    own.detail = detail;
    // choice() stored the value's text as the id. The real value goes back in, so that a number,
    // for example, still equals its own choice.
    own.id = value;
    catalogue.push_back(std::move(own));
  }
  return catalogue;
}

// The inner call adds the floor's own value and the outer one the ceiling's. Both therefore rank
// above the catalogue's 0 to 5, an unknown floor at 6 and a different unknown ceiling at 7.
std::vector<SetupChoice> GameSetup::floor_list() const {
  return choice_of(key::kCeiling, choice_of(key::kFloor, floor_choices(), kOwnNote, kFloorDetail), kOwnNote,
                   kCeilingDetail);
}

// Ranks come from the answers as they stand, so the rank of a game's own value can change once the
// floor or ceiling does.
int64_t GameSetup::floor_rank(const JsonValue& value) const {
  const std::vector<SetupChoice> floors = floor_list();
  for (size_t i = 0; i < floors.size(); ++i) {
    if (JsonValue::eq(floors[i].id, value)) return static_cast<int64_t>(i);
  }
  return -1;
}

// The type and floor branches make their side effect first and then fall through to the assignment
// at the end; a list answer returns early.
void GameSetup::set(std::string_view name, JsonValue value) {
  if (name == key::kType) {
    // The new type isn't stored yet, so a type that is neither in the catalogue nor the current
    // one finds no match and leaves the camera alone.
    for (const SetupChoice& kind : choice_of(key::kType, kind_choices(), kOwnNote, "")) {
      if (JsonValue::eq(kind.id, value)) {
        single_slot(key::kCamera) = JsonValue(kind.camera);
        break;
      }
    }
  } else if (name == key::kFloor) {
    // With the ceiling at "pi5" (2), a floor of "computer" (3) lifts the ceiling to "computer",
    // while "pi4" (1) leaves it. An unknown floor ranks -1 and lifts nothing. The value is copied
    // here because it is moved from below.
    if (floor_rank(single(key::kCeiling)) < floor_rank(value)) single_slot(key::kCeiling) = value;
  } else if (std::vector<JsonValue>* listed = list_slot(name)) {
    const auto equal = std::ranges::find_if(*listed, [&](const JsonValue& e) { return JsonValue::eq(e, value); });
    if (equal == listed->end()) {
      listed->push_back(std::move(value));
    } else if (listed->size() > 1) {
      listed->erase(equal);
    }
    return;
  }
  const auto found = std::ranges::find(singles_, name, &decltype(singles_)::value_type::first);
  if (found != singles_.end()) found->second = std::move(value);
}

// Answers the page doesn't mention keep their present values, while the extras are replaced. None
// of the rules in set() run, so a type taken in here doesn't bring its camera.
void GameSetup::absorb(const std::optional<JsonValue>& profile, const std::optional<JsonValue>& camera) {
  profile_extras_.clear();
  camera_extras_.clear();
  if (const auto* entries = profile ? profile->as_object() : nullptr) {
    for (const val::JsonEntry& entry : *entries) {
      if (auto found = std::ranges::find(singles_, entry.key, &decltype(singles_)::value_type::first);
          found != singles_.end()) {
        found->second = entry.value;
      } else if (std::vector<JsonValue>* listed = list_slot(entry.key)) {
        const auto* array = entry.value.as_array();
        *listed = array ? *array : std::vector<JsonValue>{};
      } else {
        profile_extras_.push_back(entry);
      }
    }
  }
  // Comes after the profile so that "way" wins over a "camera" entry in PROFILE, which also
  // matches a single answer.
  if (const auto* entries = camera ? camera->as_object() : nullptr) {
    for (const val::JsonEntry& entry : *entries) {
      if (entry.key == key::kWay) {
        single_slot(key::kCamera) = entry.value;
      } else {
        camera_extras_.push_back(entry);
      }
    }
  }
}

// The camera is left out because camera_value writes it. The extras are copied first, so the
// stored ones stay as they were.
JsonValue::Object GameSetup::profile_value() const {
  JsonValue::Object entries = profile_extras_;
  for (std::string_view name : {key::kType, key::kLook, key::kPlayers, key::kFps, key::kFloor, key::kCeiling}) {
    val::set_entry(entries, name, single(name));
  }
  for (std::string_view name : {key::kControls, key::kTargets, key::kLanguages}) {
    val::set_entry(entries, name, JsonValue(list(name)));
  }
  return entries;
}

JsonValue::Object GameSetup::camera_value() const {
  JsonValue::Object entries{{std::string(key::kWay), single(key::kCamera)}};
  // absorb() keeps "way" out of these extras, so the key isn't written twice.
  entries.insert(entries.end(), camera_extras_.begin(), camera_extras_.end());
  return entries;
}

SetupChoice GameSetup::kind() const {
  const JsonValue& type = single(key::kType);
  std::vector<SetupChoice> kinds = choice_of(key::kType, kind_choices(), kOwnNote, "");
  for (SetupChoice& kind : kinds) {
    // The loop variable is a reference into a local vector, so without the move the choice would
    // be copied.
    if (JsonValue::eq(kind.id, type)) return std::move(kind);
  }
  // Nothing matches (a null type, or NaN): the catalogue's own "blank" type, without its note.
  for (SetupChoice& kind : kinds) {
    if (JsonValue::eq(kind.id, JsonValue("blank"))) {
      kind.note.clear();
      return std::move(kind);
    }
  }
  // Reached only if the catalogue has no "blank" type.
  missing_answer("the blank game type");
}

bool GameSetup::ships_to_box() const { return list_holds(key::kTargets, "box"); }

bool camera_fits(const SetupChoice& kind, std::string_view camera) {
  const std::vector<SetupChoice> cameras = camera_choices();
  const bool known = std::ranges::any_of(cameras, [&](const SetupChoice& c) { return value_text(c.id) == camera; });
  // Letting unknown cameras through keeps GameSetup::notes from replacing a game's own camera.
  if (!known) return true;
  switch (kind.page_kind) {
    case page_2d: return camera == "flat";
    case page_twofive: return camera == "flat" || camera == "orbit";
    // Any catalogue camera but "flat" suits a 3D page, "first" included, while a first-person page
    // takes "first" alone.
    case page_3d: return camera != "flat";
    case page_first_person: return camera == "first";
    default: return true;
  }
}

}  // namespace setup
