// The fixed choices of the setup questions: game types, cameras, looks, floors, frame rates,
// player counts, targets, controls and languages. Each list is made afresh on every call.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "val/json_value.h"

namespace setup {

// The starting page a game type brings.
enum PageKind : int { page_2d = 0, page_twofive = 1, page_3d = 2, page_first_person = 3 };

struct SetupChoice {
  std::string label;                 // the choice's name as the question shows it
  std::string note;                  // a short second line; may be empty
  std::string detail;                // the longer text the advice shows; may be empty
  val::JsonValue id;                 // what the answer holds when this choice is picked
  std::string camera = "top";        // the camera a game type brings
  std::optional<std::string> unfit;  // why the choice doesn't fit the other answers
  int page_kind = page_3d;           // the starting page a game type brings
};

struct LanguageChoice {
  SetupChoice choice;  // id the language code, label its name
  std::string script;  // the id of its writing system
};

SetupChoice choice(std::string_view id, std::string_view label, std::string_view note);
SetupChoice choice_number(double number, std::string_view label);

std::vector<SetupChoice> kind_choices();
std::vector<SetupChoice> camera_choices();
std::vector<SetupChoice> look_choices();
std::vector<SetupChoice> floor_choices();
std::vector<SetupChoice> fps_choices();
std::vector<SetupChoice> player_choices();
std::vector<SetupChoice> target_choices();
std::vector<SetupChoice> control_choices();
std::vector<LanguageChoice> language_choices();

// The languages as plain choices, without their scripts.
std::vector<SetupChoice> language_plain_choices();

struct ScriptNote {
  std::string_view script;
  std::string_view note;
};

// Each writing system with the note the advice gives about its letters, in the advice's order.
std::vector<ScriptNote> script_notes();

// The preview picture's lines and short name for a floor id.
std::pair<uint32_t, std::string> floor_lines(std::string_view id);

// The number in decimal with a comma before every group of three digits from the right.
std::string with_commas(uint64_t n);

}  // namespace setup
