// A game's setup answers: its type, look, players, frame rate, floor, ceiling and camera, and
// its lists of controls, targets and languages, with the page's other PROFILE and CAMERA
// entries kept to be written back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "maker/setup/catalogues.h"
#include "val/json_value.h"

namespace setup {

// The answer keys, fixed texts of the system; the camera block holds the camera as "way".
namespace key {
inline constexpr std::string_view kType = "type";
inline constexpr std::string_view kLook = "look";
inline constexpr std::string_view kPlayers = "players";
inline constexpr std::string_view kFps = "fps";
inline constexpr std::string_view kFloor = "floor";
inline constexpr std::string_view kCeiling = "ceiling";
inline constexpr std::string_view kCamera = "camera";
inline constexpr std::string_view kControls = "controls";
inline constexpr std::string_view kTargets = "targets";
inline constexpr std::string_view kLanguages = "languages";
inline constexpr std::string_view kWay = "way";
}  // namespace key

// The note of every choice made for a game's own value.
inline constexpr std::string_view kOwnNote = "this game's own";

struct FloorRow {
  std::string label;
  std::string detail;
  std::string budget;
  bool is_floor = false;
  bool is_ceiling = false;
};

// Everything the setup screen shows beside the questions.
struct SetupNotes {
  std::string runtime;
  std::string starts_from;
  std::string camera_line;
  std::vector<FloorRow> floor_rows;
  std::vector<std::string> maker_lines;
  std::vector<std::string> advice;
  std::vector<std::string> lettering;
  std::vector<std::string> ship_lines;
  std::string blocks;    // the profile and camera blocks, markers included
  std::string page_tag;  // "2d" or "3d"
  bool fits = false;     // the advice found nothing to warn about
};

class GameSetup {
 public:
  // The maker's default answers. (Named so because "default" is a C++ keyword.)
  static GameSetup defaults();

  // Sets one answer by the setup rules: a type brings its camera, a floor raises a ceiling
  // below it, a list answer toggles the value (never becoming empty). Other keys: nothing.
  void set(std::string_view key, val::JsonValue value);

  // Takes in a page's PROFILE and CAMERA values (none where the page has none), as they stand.
  void absorb(const std::optional<val::JsonValue>& profile, const std::optional<val::JsonValue>& camera);

  // The entries written as PROFILE (the page's other entries first, then the nine answers)
  // and as CAMERA ("way", then the page's other entries).
  val::JsonValue::Object profile_value() const;
  val::JsonValue::Object camera_value() const;

  // The game-type choice of the type answer; "Something else" when none matches.
  SetupChoice kind() const;
  bool ships_to_box() const;

  // The catalogue followed by a choice for each of the game's own values of that answer.
  std::vector<SetupChoice> choice_of(std::string_view key, std::vector<SetupChoice> catalogue,
                                     std::string_view note, std::string_view detail) const;

  // The value's place in the floor order, or -1.
  int64_t floor_rank(const val::JsonValue& value) const;

  // The choices of one question, with the unfit texts of the answers as they stand.
  std::vector<SetupChoice> choices(std::string_view key) const;

  // What the answers mean; a camera that doesn't suit the game type is first replaced by the
  // type's own camera.
  SetupNotes notes();

  // One answer by its key; a missing key is a broken invariant.
  const val::JsonValue& single(std::string_view key) const;
  const std::vector<val::JsonValue>& list(std::string_view key) const;

  const val::JsonValue::Object& profile_extras() const { return profile_extras_; }
  const val::JsonValue::Object& camera_extras() const { return camera_extras_; }

 private:
  val::JsonValue& single_slot(std::string_view key);
  std::vector<val::JsonValue>* list_slot(std::string_view key);
  std::vector<SetupChoice> floor_list() const;
  bool list_holds(std::string_view key, std::string_view text) const;
  bool holds_value(std::string_view key, const val::JsonValue& value) const;

  std::vector<std::pair<std::string, val::JsonValue>> singles_;
  std::vector<std::pair<std::string, std::vector<val::JsonValue>>> lists_;
  val::JsonValue::Object profile_extras_;
  val::JsonValue::Object camera_extras_;
};

// Whether a camera suits a game type's starting page; a camera outside the catalogue always does.
bool camera_fits(const SetupChoice& kind, std::string_view camera);

// The text of a value: a string's own text, any other value's script text.
std::string value_text(const val::JsonValue& value);

}  // namespace setup
