/*
 * Builds the setup catalogues as plain values that callers may extend, mark or move from. choice
 * and choice_number make the basic entries, and kind and with_detail add the fields that game
 * types, floors and targets need. The ids are what ties the lists to the rest: answers are matched
 * against them, and other code tests several of them as literal texts. In the floors the order
 * carries meaning too, because a floor's position is its rank.
 */
#include "maker/setup/catalogues.h"

namespace setup {
namespace {

// The camera must be an id from camera_choices that camera_fits accepts for this page kind, since
// GameSetup::notes puts it in place of a camera that doesn't fit.
SetupChoice kind(std::string_view id, std::string_view label, std::string_view note, std::string_view camera,
                 int page_kind) {
  SetupChoice made = choice(id, label, note);
  made.camera = camera;
  made.page_kind = page_kind;
  return made;
}

// The note stays empty. The detail is the text that GameSetup::notes copies into the floor rows
// and the ship lines.
SetupChoice with_detail(std::string_view id, std::string_view label, std::string_view detail) {
  SetupChoice made = choice(id, label, "");
  made.detail = detail;
  return made;
}

}  // namespace

// Camera and page kind keep the struct's defaults, "top" and page_3d. A game type outside the
// catalogue, made through here by GameSetup::choice_of, therefore counts as a 3D game with a top
// camera.
SetupChoice choice(std::string_view id, std::string_view label, std::string_view note) {
  SetupChoice made;
  made.label = label;
  made.note = note;
  made.id = val::JsonValue(id);
  return made;
}

// The id stays a number, in the same form as the default answers for players and frame rate; the
// label is separate text.
SetupChoice choice_number(double number, std::string_view label) {
  SetupChoice made;
  made.label = label;
  made.id = val::JsonValue(number);
  return made;
}

// The "blank" entry has to stay, because GameSetup::kind falls back to it when no type matches.
// The labels also reach the site through the profile's kind.
std::vector<SetupChoice> kind_choices() {
  return {
      kind("rpg3d", "3D action-RPG", "KOVA", "follow-action", page_3d),
      kind("fps", "First-person shooter", "Slatefen", "first", page_first_person),
      kind("racer", "Racer", "Gullrest", "chase", page_3d),
      kind("open", "Open world 3D", "Gullrest's islands, bigger", "follow-action", page_3d),
      kind("platformer", "2D platformer", "Moss Warden", "flat", page_2d),
      kind("rpg2d", "Top-down RPG", "a map of tiles", "flat", page_2d),
      kind("brawler", "Beat 'em up", "Chrome Bruiser", "flat", page_2d),
      kind("stealth", "Stealth", "Velvet Caper", "flat", page_2d),
      kind("tactics", "Tactics", "Glyph Muster", "flat", page_2d),
      kind("twofive", "2.5D", "pixels on a 3D world", "orbit", page_twofive),
      kind("puzzle", "Puzzle", "Prism Rain", "flat", page_2d),
      kind("space", "Space shooter", "Star Nomad", "flat", page_2d),
      kind("blank", "Something else", "an empty scene", "top", page_3d),
  };
}

// camera_fits tests "flat", "orbit" and "first" by text, and GameSetup::notes tests
// "follow-orbit", "follow-action" and the prefix "follow", so a renamed id must change there as
// well.
std::vector<SetupChoice> camera_choices() {
  return {
      choice("top", "top-down", "fixed, from above"),
      choice("follow-action", "follow, action", "KOVA: behind you as you walk"),
      choice("follow-orbit", "follow, orbit", "stays where you leave it"),
      choice("follow", "follow, plain", "turned by hand, no weight"),
      choice("chase", "chase", "Gullrest"),
      choice("orbit", "orbit", "round a point"),
      choice("first", "first person", "Slatefen"),
      choice("flat", "2D: the screen scrolls", "Moss Warden"),
  };
}

std::vector<SetupChoice> look_choices() {
  return {
      choice("pixel", "Pixel", "a small picture, shown crisp"),
      choice("flat", "Low-poly, flat", "light baked into the colours"),
  };
}

// The order is the ranking: GameSetup::floor_rank returns the index, so "pi4" is 1 and "computer"
// is 3. A new floor goes where its strength belongs, and its id also needs a line in floor_lines.
std::vector<SetupChoice> floor_choices() {
  return {
      with_detail("pi3", "Tumble Box, Pi 3", "the light look, 360 lines at 60 (3D rung 4); 2D on the light look"),
      with_detail("pi4", "Pi 4", "the full look, 540 lines (3D rung 6)"),
      with_detail("pi5", "Pi 5", "the full look, 720 lines (3D rung 7)"),
      with_detail("computer", "A computer's browser", "up to 1080 lines and the full look (3D rung 8)"),
      with_detail("laptop", "A laptop's own graphics", "Kestrune's runtime: 1080 lines and the full look (3D rung 8)"),
      with_detail("gaming", "A gaming PC",
                  "Kestrune's upper rung: the screen's own lines, the sun's shadows, more samples"),
  };
}

std::vector<SetupChoice> fps_choices() { return {choice_number(60, "60"), choice_number(30, "steady 30")}; }

// A page that asks for 3 players matches none of these; GameSetup::choice_of then adds 3 as the
// game's own choice.
std::vector<SetupChoice> player_choices() {
  return {choice_number(1, "1"), choice_number(2, "2 on one screen"), choice_number(4, "up to 4 on one screen")};
}

// The details are written to follow the label and a colon, as GameSetup::notes prints them for
// each chosen target.
std::vector<SetupChoice> target_choices() {
  return {
      with_detail("desktop", "its own app",
                  "Mac, Windows and Linux: the game with Kestrune's runtime inside, exported from here"),
      with_detail("web", "web page",
                  "one page and its engines: a web folder from here, or Harrowmere's arcade (check and send, below)"),
      with_detail("box", "Tumble Box", "a pull request adding it to games/games.json, with its Home art"),
  };
}

std::vector<SetupChoice> control_choices() {
  return {choice("pad", "controller", ""), choice("keys", "keyboard", ""), choice("touch", "touch", ""),
          choice("remote", "TV remote", "")};
}

std::vector<LanguageChoice> language_choices() {
  // The script must equal a script id in script_notes, or choosing the language brings no
  // lettering note.
  const auto language = [](std::string_view code, std::string_view name, std::string_view script) {
    return LanguageChoice{choice(code, name, ""), std::string(script)};
  };
  return {
      language("en", "English", "latin"),   language("es", "Spanish", "latin"), language("pt", "Portuguese", "latin"),
      language("fr", "French", "latin"),    language("de", "German", "latin"),  language("ru", "Russian", "cyrillic"),
      language("zh", "Chinese", "cjk"),     language("ja", "Japanese", "cjk"),  language("ko", "Korean", "hangul"),
      language("ar", "Arabic", "arabic"),   language("hi", "Hindi", "deva"),
  };
}

std::vector<SetupChoice> language_plain_choices() {
  std::vector<SetupChoice> plain;
  // The list is a temporary that the loop keeps alive and nothing else holds, so its choices can
  // be moved out.
  for (LanguageChoice& language : language_choices()) plain.push_back(std::move(language.choice));
  return plain;
}

// The views point at string literals and stay valid after the returned vector is gone.
std::vector<ScriptNote> script_notes() {
  return {
      {"latin", "Latin: the 5×7 font has capitals and digits; lower case and accents still to draw"},
      {"cyrillic", "Cyrillic, still to draw"},
      {"cjk", "Chinese and Japanese characters: thousands, still to draw"},
      {"hangul", "Korean syllables, built from 24 letters, still to draw"},
      {"arabic", "Arabic: right to left, letters joined, still to draw"},
      {"deva", "Devanagari: letters joined above a line, still to draw"},
  };
}

// The ids repeat those of floor_choices. A floor outside the catalogue gets 360 lines, the same as
// "pi3", under the name "floor".
std::pair<uint32_t, std::string> floor_lines(std::string_view id) {
  if (id == "pi3") return {360, "pi 3"};
  if (id == "pi4") return {540, "pi 4"};
  if (id == "pi5") return {720, "pi 5"};
  if (id == "computer") return {1080, "browser"};
  if (id == "laptop") return {1080, "laptop"};
  if (id == "gaming") return {1440, "gaming"};
  return {360, "floor"};
}

std::string with_commas(uint64_t n) {
  const std::string digits = std::to_string(n);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before a digit when the digits left, itself included, are a multiple of three:
    // in 15000 that is at i = 2, giving "15,000". The test on i keeps 123456 from starting with a
    // comma.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

}  // namespace setup
