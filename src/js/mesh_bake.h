// A mesh's vertices copied into another moved by a 4 x 4, written natively: a game's page bakes
// every thing of its scene into one mesh at its start (host/scene.js), and the loop over their
// vertices in script costs a scene of a few thousand things seconds. Given to the page as the
// global KRMeshes (not enumerable); the script bakes by itself where it is missing.
#pragma once

#include <qjs/quickjs.h>

#include <cstddef>
#include <cstdint>
#include <span>

#include "common/result.h"

namespace js {

inline constexpr std::size_t kMeshVertexBytes = 20;  // Mur3D's vertex: x, y, z, normal, spare, colour

// Vertices 0..n of `source` (kMeshVertexBytes each) written into `target` from vertex `at`, as the
// scene builder's bake writes them with the column-major 4 x 4 `m`: each position m x (x, y, z, 1)
// summed in doubles in the script's order, each normal turned by m's cofactors, made of length 1
// and rounded to 127ths as Math.round does, the spare byte and colour copied; where m mirrors,
// each whole triangle written as its first, third and second corners and its normals turned
// round. Writes nothing when either block is short of its range or the two ranges overlap. Gives
// whether it wrote.
bool bake_vertices(std::span<const std::uint8_t> source, std::size_t n, std::span<std::uint8_t> target,
                   std::size_t at, std::span<const float, 16> m);

// Fails only with the engine's error text (out of memory).
Result<void> install_mesh_bake(JSContext* ctx);

}  // namespace js
