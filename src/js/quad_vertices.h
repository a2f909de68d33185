// The page overlay's quads as the renderer's vertices, written natively: host/tap.js hands on
// every new quad of every overlay each frame, and a loop over them in script costs a menu page
// more than its layout. So are a word's letters, a box's own rectangles, and the quads copied
// from the last paint, moved or placed again as a label moves. Given to the host scripts as the
// global KRQuads (not enumerable).
#pragma once

#include <qjs/quickjs.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "common/result.h"

namespace js {

inline constexpr std::size_t kQuadFloats = 16;         // a quad in the letter list
inline constexpr std::size_t kQuadVertexBytes = 120;   // six 20-byte vertices

// Quads first..end of a letter list (16 floats each: four corners' x, y, the sheet rectangle's
// u0, v0, u1, v1 in texels, the colour as 0xRRGGBB, its alpha 0..1, two unused) as vertices into
// `block` at quad k's place: x, y, u, v as floats, then the colour's red, green, blue and alpha
// bytes; corners in the order 0, 1, 2, 0, 2, 3. Writes nothing when the quads or the block are
// short of the range. Gives whether it wrote.
bool write_quad_vertices(std::span<const float> quads, std::size_t first, std::size_t end, std::span<std::uint8_t> block,
                         double sheet_width, double sheet_height);

// A letter's measures in a glyph table, one row of kGlyphFields for each character code below
// 128: its letter's width and height at size 1 (a width below 0: no letter, a blank), the
// letter's sheet rectangle u0, v0, u1, v1 and how far it moves the pen at size 1 (NaN: a code the
// table doesn't hold).
inline constexpr std::size_t kGlyphFields = 7;
inline constexpr std::size_t kGlyphCodes = 128;

// The quads of `text`'s letters written into the letter list `quads` from quad `first`, as
// Mur3D's UI.glyphs writes them at (x, y) and size k in `colour` (a whole 0xRRGGBB) and `alpha`:
// each letter x, y, x + w * k, y, x + w * k, y + h * k, x, y + h * k, its sheet rectangle, the
// colour and alpha, two zeros, the pen moved on by its move times k. Gives the quad after the
// last one written, or none (having written nothing) when the text holds a character of code 128
// or above or one the table doesn't hold, the table is short or the list has no room for the
// letters.
std::optional<std::size_t> write_glyph_quads(std::span<float> quads, std::size_t first, std::string_view text, double x,
                                             double y, double k, std::int32_t colour, double alpha,
                                             std::span<const double> table);

// What a box's own rectangles are drawn with, read once from its style (kBoxInkFields numbers):
// for each of its shadow, background and top, bottom, left and right borders in that order (the
// order of the overlay script's ink parts, host/menu_paints.js's INK_SHADOW to INK_RIGHT),
// whether it is drawn (1, else 0: not shown, no colour or a see-through one), its colour as a
// whole 0xRRGGBB and its alpha 0..1; then the shadow's move x, y.
inline constexpr std::size_t kBoxInkFields = 20;
inline constexpr std::size_t kBoxRects = 6;  // a box's rectangles at most
inline constexpr std::size_t kRectNotes = 6;  // numbers noted for each rectangle
// The script's rectangle state: the sheet's block, the ink's top and left, then the count and
// the numbers of the last notes given (see install_quad_vertices' rects).
inline constexpr std::size_t kRectStateFields = 7 + kBoxRects * kRectNotes;

// A box's place and size: (x, y), w x h, and its borders' widths top, right, bottom, left.
struct BoxPlace {
  double x, y, w, h;
  double top, right, bottom, left;
};

// The sheet's block and the ink's top and left (kept, and lowered to each rectangle's top and
// left), which write_box_rects reads and updates.
struct RectInk {
  double block[4];
  double top, left;
};

// A box's own rectangles (its shadow, background and borders, those `ink` draws and whose width
// and height are not 0 or less) written into the letter list `quads` from quad `first`, as the
// letter list writes a rectangle (its corners from (x, y) to (x + w, y + h), `ink.block`, the
// colour, its alpha times `opacity`, two zeros); none where `opacity` is not above 0. A
// rectangle's corner is worked out as ((box.x + ax) + bx, (box.y + ay) + by), and noted in `notes`
// as ax, bx, ay, by, w, h (kRectNotes numbers a rectangle). Gives how many it wrote, or none
// (having written nothing) when the table is short or the list has no room for kBoxRects more.
std::optional<std::size_t> write_box_rects(std::span<float> quads, std::size_t first, const BoxPlace& box,
                                           std::span<const double> ink, double opacity, RectInk& at,
                                           std::span<double, kBoxRects * kRectNotes> notes);

// Quads first..end of the letter list `from` written into the letter list `to` from quad `at`
// (the same list too, the ranges overlapping or not), their corners moved by dx across and dy
// down as the script moves them: each x as a float of the double x + dx where dx is not 0, each
// y likewise. Gives the quad after the last one written, or none (having written nothing) when
// the range is not in `from` or `to` has no room for it.
std::optional<std::size_t> move_quads(std::span<float> to, std::size_t at, std::span<const float> from, std::size_t first,
                                      std::size_t end, double dx, double dy);

// A box's own rectangles, copied from the last paint to quads first.. of the letter list `quads`,
// placed again at the box's place (x, y) by the sums that placed them (write_box_rects): rectangle
// k's corners from ((x + ax) + bx, (y + ay) + by) to there plus w, h, its notes the six numbers
// from `notes` at k * kRectNotes; the ink's top and left in `at` lowered to each corner from.
// Gives whether it wrote (nothing where the list has no room for them or the notes are not whole
// rectangles).
bool place_box_rects(std::span<float> quads, std::size_t first, std::span<const double> notes, double x, double y,
                     RectInk& at);

// A number rounded as the script's Math.round rounds it: to the nearest whole number, a half up,
// -0 for a number from -0.5 to -0.
double script_round(double v);

// Fails only with the engine's error text (out of memory).
Result<void> install_quad_vertices(JSContext* ctx);

}  // namespace js
