// Small hand-built frames for the renderer's tests.
#pragma once

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "stream/draw_record.h"
#include "support/mesh_vertex.h"

namespace scene {

// `pos` has no default and must be given; the rest makes a white, opaque vertex facing +z.
struct Vertex {
  std::array<float, 3> pos;
  std::array<float, 3> normal = {0, 0, 1};
  std::uint8_t spare = 0;
  std::array<std::uint8_t, 4> rgba = {255, 255, 255, 255};
};

// Vertices are packed in the order given, and none give no bytes. The spare byte is sent as
// signed: 127 stays 127, 200 would become -56.
inline stream::Bytes mesh_bytes(const std::vector<Vertex>& vertices) {
  stream::Bytes bytes;
  for (const auto& v : vertices) {
    put_mesh_vertex(bytes, v.pos, {v.normal[0], v.normal[1], v.normal[2]}, v.rgba, static_cast<std::int8_t>(v.spare));
  }
  return bytes;
}

// Two counter-clockwise triangles covering x, y in [lo, hi] at depth z.
inline std::vector<Vertex> square(float lo, float hi, float z, Vertex style = {{0, 0, 0}}) {
  std::vector<Vertex> out;
  for (const auto& [x, y] : std::vector<std::pair<float, float>>{{lo, lo}, {hi, lo}, {hi, hi}, {lo, lo}, {hi, hi}, {lo, hi}}) {
    // The style lends its normal, spare byte and colour; its position is overwritten.
    Vertex v = style;
    v.pos = {x, y, z};
    out.push_back(v);
  }
  return out;
}

// w stays 1, so scaled(1) is the identity.
inline stream::Matrix scaled(float s) {
  return {s, 0, 0, 0, 0, s, 0, 0, 0, 0, s, 0, 0, 0, 0, 1};
}

// The sample count stays 1 even with antialias on.
inline stream::Frame frame(std::uint32_t width, std::uint32_t height, bool antialias = false) {
  return stream::Frame{.antialias = antialias, .canvas_width = width, .canvas_height = height, .samples = 1};
}

// The sky gets the same matrix as the scene. By default that is the identity, so positions are
// clip coordinates already. The field of view is 1 whatever matrix is passed.
inline stream::Begin begin(stream::Vec3 fog, stream::Matrix vp = scaled(1), stream::Vec3 eye = {0, 0, 0}) {
  return stream::Begin{.view_projection = vp, .sky_view_projection = vp, .field_of_view = 1,
                       .view_height = 0, .eye = eye, .fog_colour = fog};
}

// Air with no fog near the eye, a plain shine and no wind.
inline stream::Air air() {
  // The wind's fields keep the record's own defaults.
  stream::Air a;
  a.fog_near = 1000;
  a.fog_far = 2000;
  a.sun = {0, 0, 1};
  a.sun_colour = {0.5f, 0.5f, 0.5f};
  a.ambient = {0.2f, 0.2f, 0.2f};
  a.ground = {0.2f, 0.2f, 0.2f};
  a.fog_colour = {0, 0, 1};
  a.fog_sun = {0, 0, 1};
  a.held = 1;
  a.tint = {1, 1, 1};
  return a;
}

}  // namespace scene
