// A mesh vertex's 20 bytes as a page puts them into a mesh's byte block: position, normal times
// 127 rounded, the spare byte, colour and alpha.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

#include "stream/draw_record.h"

inline void put_mesh_vertex(stream::Bytes& out, std::array<float, 3> at, std::array<double, 3> normal,
                            std::array<std::uint8_t, 4> rgba, std::int8_t spare) {
  stream::MeshVertex v{};
  v.x = at[0];
  v.y = at[1];
  v.z = at[2];
  v.nx = static_cast<std::int8_t>(std::lround(normal[0] * 127));
  v.ny = static_cast<std::int8_t>(std::lround(normal[1] * 127));
  v.nz = static_cast<std::int8_t>(std::lround(normal[2] * 127));
  v.spare = spare;
  v.r = rgba[0];
  v.g = rgba[1];
  v.b = rgba[2];
  v.a = rgba[3];
  const auto* raw = reinterpret_cast<const std::uint8_t*>(&v);
  out.insert(out.end(), raw, raw + sizeof v);
}
