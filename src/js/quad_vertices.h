// The page overlay's quads as the renderer's vertices, written natively: host/tap.js hands on
// every new quad of every overlay each frame, and a loop over them in script costs a menu page
// more than its layout. Given to the host scripts as the global KRQuads (not enumerable).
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

// Fails only with the engine's error text (out of memory).
Result<void> install_quad_vertices(JSContext* ctx);

}  // namespace js
