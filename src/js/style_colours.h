// The overlay's colour texts in their usual forms read natively (KRColours): an element's own
// colour is read once for each element, and a pattern and four numbers read in script cost as
// much as the rest of its style. So are a place's plain number of pixels and a transform of plain
// translates, which a label moved every frame writes anew each frame. Given to the host scripts
// as the global KRColours (not enumerable).
#pragma once

#include <qjs/quickjs.h>

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace js {

// A colour: red, green and blue as written (not rounded nor held to 0..255), alpha 0..1.
struct StyleColour {
  double r, g, b, a;
};

// rgb(r, g, b), rgba(r, g, b, a) (a a number or a percentage; rgb and rgba alike, in any case)
// of plain decimal numbers with blanks around them, or #rgb, #rgba, #rrggbb, #rrggbbaa, blanks
// before and after; none for any other text, which the script reads its own way. Read as the
// script reads these forms: alpha held to 0..1, the hex digits' pairs over 255.
std::optional<StyleColour> read_usual_colour(std::string_view text);

// The colour as a whole 0xRRGGBB, each channel rounded as Math.round rounds and held to 0..255
// (as the overlay's script works out the number it draws with).
double rgb_of(const StyleColour& colour);

// A plain number of pixels: a minus or not, digits with a point and digits after it or not (or a
// point and digits), then "px" or nothing, and nothing before or after it; the number as the
// script's Number reads those digits. None for any other text, which the script reads its own way.
std::optional<double> read_plain_pixels(std::string_view text);

// A place's length as the overlay's script reads it where it is plain: read_plain_pixels's, or a
// number as that reads one followed by "%", that share of `basis` (times basis over 100, in the
// script's order). None for any other text.
std::optional<double> read_plain_place(std::string_view text, double basis);

// A transform of translates alone: blanks, then translate(a), translate(a, b), translatex(a),
// translatey(a) or translate3d(a, b, z) each followed by blanks, a and b a minus or not, digits
// with a point and digits or not (or a point and digits) and "px", "%" or nothing, with blanks
// around them (z likewise but not "%"). Their sum as the overlay's script sums them: [share of the
// width, of the height, pixels across, down], a length of no unit counted only where it is 0
// (translatex and translatey read their first length alone; a depth moves nothing on the page).
// None for any other text, which the script reads its own way.
std::optional<std::array<double, 4>> read_plain_translates(std::string_view text);

// The values of a style's text (declarations apart by ";", each a name and a value apart by the
// first ":", blanks around both dropped, empty pieces passed over) where it declares `names` in
// that order, each once, with a value that isn't empty: views into `text`. None for any other
// text, and for one holding a character beyond ASCII (whose blanks the script reads its own way).
std::optional<std::vector<std::string_view>> read_declared_values(std::string_view text,
                                                                  std::span<const std::string_view> names);

// Installs KRColours.usual(text): {r, g, b, a, rgb} (rgb as rgb_of gives it), or null where the
// text is in no usual form; and KRColours.pixels(text): read_plain_pixels's number, or null (a
// label's place, written every frame, read by a pattern and Number in script costs more than
// placing it); and KRColours.translates(text): read_plain_translates's four numbers as a list,
// or null; and KRColours.declared(text, old): read_declared_values's values for the names of
// `old` ([name, value, …]) as a list like it, or null. Fails only with the engine's error text
// (out of memory).
Result<void> install_style_colours(JSContext* ctx);

}  // namespace js
