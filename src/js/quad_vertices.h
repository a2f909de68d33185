// The page overlay's quads as the renderer's vertices, written natively: host/tap.js hands on
// every new quad of every overlay each frame, and a loop over them in script costs a menu page
// more than its layout. Given to the host scripts as the global KRQuads (not enumerable).
#pragma once

#include <qjs/quickjs.h>

#include <cstddef>
#include <cstdint>
#include <span>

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

// Fails only with the engine's error text (out of memory).
Result<void> install_quad_vertices(JSContext* ctx);

}  // namespace js
