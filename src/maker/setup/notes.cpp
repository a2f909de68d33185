// The setup questions' choices and the advice shown beside them.
#include <algorithm>

#include "common/format.h"
#include "maker/setup/game_setup.h"
#include "maker/text/setup_text.h"

namespace setup {
namespace {

using val::JsonValue;

// Becomes the text after the colon in the ship line of a target outside the catalogue.
constexpr std::string_view kTargetDetail = "not a target the setup knows";
constexpr std::string_view kBelowFloor = "below the floor";
constexpr std::string_view kNotForKind = "not for this kind of game";

bool is_pi_floor(std::string_view floor) { return floor == "pi3" || floor == "pi4" || floor == "pi5"; }

// Only "pi3" has figures; for the other floors the sentence is built from the label.
std::string budget(const SetupChoice& floor) {
  if (value_text(floor.id) == "pi3") {
    return common::format(
        "~{} draws · ~{} triangles a frame · nothing laid over the picture · under ~{} KB of garbage a second "
        "(measured on the stand-in)",
        30, with_commas(15000), 300);
  }
  std::string_view label = floor.label;
  // The sentence supplies its own article, so "A gaming PC" becomes "the bench on a gaming PC sets
  // it".
  if (label.starts_with("A ")) label.remove_prefix(2);
  return common::format("its budget isn't measured yet: the bench on a {} sets it", label);
}

}  // namespace

// The answers go through choice_of, so a game's own value is offered beside the catalogue. A key
// that is no question gives an empty list.
std::vector<SetupChoice> GameSetup::choices(std::string_view name) const {
  if (name == key::kType) return choice_of(name, kind_choices(), kOwnNote, "");
  if (name == key::kLook) return choice_of(name, look_choices(), kOwnNote, "");
  if (name == key::kPlayers) return choice_of(name, player_choices(), kOwnNote, "");
  if (name == key::kFps) return choice_of(name, fps_choices(), kOwnNote, "");
  if (name == key::kControls) return choice_of(name, control_choices(), kOwnNote, "");
  if (name == key::kLanguages) return choice_of(name, language_plain_choices(), kOwnNote, "");
  if (name == key::kTargets) return choice_of(name, target_choices(), kOwnNote, kTargetDetail);
  if (name == key::kFloor) return floor_list();
  if (name == key::kCeiling) {
    std::vector<SetupChoice> floors = floor_list();
    const int64_t floor = floor_rank(single(key::kFloor));
    for (SetupChoice& ceiling : floors) {
      // Ceilings under the floor stay in the list and carry the reason: with the floor at "pi4",
      // only "pi3" is marked. A floor without a rank (-1) marks none.
      if (floor_rank(ceiling.id) < floor) ceiling.unfit = std::string(kBelowFloor);
    }
    return floors;
  }
  if (name == key::kCamera) {
    std::vector<SetupChoice> cameras = choice_of(name, camera_choices(), kOwnNote, "");
    const SetupChoice type = kind();
    for (SetupChoice& camera : cameras) {
      // Marks the cameras by the same test that notes() uses to replace one, so a marked camera
      // doesn't survive the next call of notes().
      if (!camera_fits(type, value_text(camera.id))) camera.unfit = std::string(kNotForKind);
    }
    return cameras;
  }
  return {};
}

// Not const, because it may rewrite the camera answer. The rest of the notes are then read from
// the answers after that change.
SetupNotes GameSetup::notes() {
  SetupNotes notes;
  const SetupChoice type = kind();
  // Has to come before the camera's label, the advice and the written blocks, which all read this
  // answer. A "platformer" with the camera "chase" is changed to "flat" here.
  if (!camera_fits(type, value_text(single(key::kCamera)))) single_slot(key::kCamera) = JsonValue(type.camera);
  // 2.5D counts as a flat page, since it starts from the 2D page too.
  const bool flat_page = type.page_kind == page_2d || type.page_kind == page_twofive;
  notes.page_tag = flat_page ? "2d" : "3d";

  const std::vector<SetupChoice> floors = floor_list();
  const int64_t floor = floor_rank(single(key::kFloor));
  const int64_t ceiling = floor_rank(single(key::kCeiling));
  // A floor without a rank, such as a null answer, gets no rows, which also keeps -1 from being
  // used as an index.
  if (floor >= 0) {
    // Taking the larger rank keeps the floor's own row when the ceiling is lower or unknown. Floor
    // "pi3" and ceiling "pi5" give rows 0, 1 and 2.
    for (int64_t i = floor; i <= std::max(floor, ceiling); ++i) {
      const SetupChoice& place = floors[static_cast<size_t>(i)];
      // When floor and ceiling are the same, the single row is marked as the floor and not as the
      // ceiling.
      notes.floor_rows.push_back({place.label, place.detail, budget(place), i == floor, i != floor && i == ceiling});
    }
  }

  const std::string camera = value_text(single(key::kCamera));
  // Keeps the raw text if no choice matches, as with a null camera, for which choice_of adds no
  // entry.
  std::string camera_label = camera;
  for (const SetupChoice& choice : choice_of(key::kCamera, camera_choices(), kOwnNote, "")) {
    if (value_text(choice.id) == camera) {
      camera_label = choice.label;
      break;
    }
  }

  const std::string floor_text = value_text(single(key::kFloor));
  notes.maker_lines.emplace_back("this setup, which writes the profile and camera blocks");
  if (!flat_page) notes.maker_lines.emplace_back("poses: bodies on Mur3D's Rig, once the game marks its poses and bodies");
  // Floors other than these two, "pi5" and a game's own included, use the "pc" box.
  const std::string_view bench_box = floor_text == "pi3" ? "pi3" : floor_text == "pi4" ? "pi4" : "pc";
  notes.maker_lines.push_back(common::format("the bench: node tools/games-bench.mjs --games <id> --box {}", bench_box));

  const std::string look = value_text(single(key::kLook));
  // Empty for an answer that isn't a number, which then brings no split-screen advice.
  const auto players = single(key::kPlayers).as_number();
  const bool box = list_holds(key::kTargets, "box");
  const bool web = list_holds(key::kTargets, "web");
  const bool touch = list_holds(key::kControls, "touch");
  // Lines appear in the order of the calls, and several can apply at once. The condition is worked
  // out before the call, so it must guard its own reads, as the players test does.
  const auto advise = [&](bool condition, std::string_view line) {
    if (condition) notes.advice.emplace_back(line);
  };
  advise(look == "flat" && flat_page,
         "2D games are pixels on Mur2D; the look sets how rich their light and glows are.");
  advise(look == "pixel" && !flat_page,
         "A pixel look in 3D: drawn small and shown crisp, as Gullrest draws 640×360 on a 1080p TV.");
  advise(type.page_kind == page_twofive, "2.5D starts from the 2D page. The 3D world behind the sprites comes later.");
  advise(type.page_kind == page_first_person,
         "A first-person game draws with Ray (the processor's picture). Ray's own starting page comes later: this "
         "starts from the 3D one.");
  advise(players && *players > 1 && floor_text == "pi3" && !flat_page,
         "Split screen on a Pi 3: each view gets its share of the ~30 draws a frame. Slatefen does four views with Ray.");
  advise(box && !is_pi_floor(floor_text),
         "The Tumble Box is a Raspberry Pi: a computer floor leaves it out. Its games start from a Pi 3.");
  // Can't appear together with the line before it: that one needs the box as a target and this one
  // needs it absent.
  advise(!box && is_pi_floor(floor_text),
         "A Pi floor, and the game isn't for the Tumble Box: it's held to a Pi's budget. A computer floor lets it draw "
         "more.");
  advise(floor_text == "computer" && list_holds(key::kTargets, "desktop"),
         "Its own app runs on Kestrune's runtime, not a browser: a laptop's own graphics is the floor to start from.");
  advise(list_holds(key::kControls, "remote") && !box,
         "A TV remote is how a Tumble Box is played from the tumble; without the box as a target, nothing sends one.");
  advise(box && (floor_text == "pi4" || floor_text == "pi5"),
         "Every Tumble Box card also runs on a Pi 3. The Games page would have to hide this game on boxes below its "
         "floor (not built yet).");
  advise(web && !touch, "Phones and tablets will open the web page too. Without touch, they need a controller.");
  advise(touch && !web, "Touch only matters on phones and tablets, which open the web page.");
  // The prefix covers "follow", "follow-action" and "follow-orbit" but not "chase". With the
  // default answers this is the one line of advice, so they don't count as fitting.
  advise(camera.starts_with("follow") && floor_text == "pi3",
         "A camera that comes down low sees more of the world, so it draws more. The bench checks each height on your "
         "floor.");
  // Taken before the closing line is added; afterwards the advice is no longer empty in either
  // case.
  notes.fits = notes.advice.empty();
  advise(notes.fits, "Nothing to warn about: this fits.");

  const std::vector<LanguageChoice> languages = language_choices();
  // Going by writing system gives one line however many languages share it: Chinese and Japanese
  // together bring a single "cjk" note, and the default English and Spanish bring the Latin one. A
  // language outside the catalogue brings none.
  for (const ScriptNote& script : script_notes()) {
    const bool needed = std::ranges::any_of(languages, [&](const LanguageChoice& language) {
      return language.script == script.script && holds_value(key::kLanguages, language.choice.id);
    });
    if (needed) notes.lettering.emplace_back(script.note);
  }

  // Lines follow the catalogue's order, then the game's own targets, whatever order the answers
  // were picked in.
  for (const SetupChoice& target : choice_of(key::kTargets, target_choices(), kOwnNote, kTargetDetail)) {
    if (holds_value(key::kTargets, target.id)) notes.ship_lines.push_back(common::format("{}: {}", target.label, target.detail));
  }

  notes.runtime = flat_page ? "the web runtime: Mur3D, and Mur2D on top of it" : "the web runtime: Mur3D";
  notes.starts_from = flat_page ? "the 2D starting page: an empty stage on Mur2D and a block you move"
                                : "the 3D starting page: an empty scene on Mur3D and a block you move";
  // Stays empty for the other cameras, so the last placeholder of the camera line adds nothing.
  std::string_view follow_text;
  if (camera == "follow-orbit") {
    follow_text =
        " In the game: new M3.Follow({ eyes, mode: \"orbit\" }); each frame steer() from the right stick and from keys "
        "of its own (it never moves by itself); mouse() once for a mouse.";
  } else if (camera == "follow-action") {
    follow_text =
        " In the game: new M3.Follow({ eyes, mode: \"action\" }); each frame steer() from the right stick, heading() "
        "with the way the player walks, hold() while a button for free look is down; mouse() once for a mouse.";
  }
  notes.camera_line = common::format(
      "{}. Written into the camera block; the starting page keeps its camera behind the player until the game takes "
      "the block up.{}",
      camera_label, follow_text);
  // Built after the camera has been corrected, so the blocks carry the camera that the notes
  // describe.
  notes.blocks = text::marked_setup_blocks(profile_value(), camera_value());
  return notes;
}

}  // namespace setup
