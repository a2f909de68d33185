// Comparing decoded draw records with the records a test expects, kind by kind and field by
// field. Floats are compared within a small tolerance (the page works in doubles and stores
// floats); byte blocks are compared whole when the expected record gives them, and left to the
// caller's own checks when it leaves them empty.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "stream/draw_record.h"
#include "support/mesh_vertex.h"

namespace capture_test {

using stream::DrawRecord;

// The record kinds by their place in DrawRecord, for messages.
inline const char* kind_name(std::size_t index) {
  // The order must follow DrawRecord's alternatives, since `index` is the variant's own index: an
  // entry out of place would put the wrong name in messages. A kind added to DrawRecord needs its
  // name here at the same place, and the array's length raised with it.
  static constexpr std::array<const char*, 22> kNames = {
      "Begin",  "Air",        "Still",  "Lit",    "Moved",       "Dome",    "Fx",       "Through",
      "Bloom",  "Grade",      "Shadows", "ShadowsOff", "Caster", "ShadowsDone", "Unsupported", "Frame",
      "Mesh",   "Free",       "Picture", "Unpicture", "Ui",     "Overlay"};
  // An index past the table, a valueless variant's included, gives "?" instead of a read beyond
  // the end.
  return index < kNames.size() ? kNames[index] : "?";
}

// Near 1.0 neighbouring floats lie about 1.2e-7 apart, so this allows some sixteen float steps,
// enough for a few roundings.
inline constexpr double kTolerance = 2e-6;

inline void near(double want, double got, const std::string& what) {
  // The tolerance is relative above 1 and absolute below it: a wanted 1000 may be off by 0.002,
  // while a wanted 0.5 or 0 may be off by 2e-6. Without the floor of 1, a wanted 0 would have to
  // match exactly. A NaN on either side fails.
  EXPECT_NEAR(want, got, kTolerance * std::max(1.0, std::abs(want))) << what;
}

// The scalar overload has to be declared above this one: the call in the loop passes floats and a
// std::string, and argument-dependent lookup on those would not search this namespace for a later
// declaration.
template <std::size_t N>
void near(const std::array<float, N>& want, const std::array<float, N>& got, const std::string& what) {
  for (std::size_t k = 0; k < N; ++k) near(want[k], got[k], what + "[" + std::to_string(k) + "]");
}

// An optional needs its own overload, because the array template can't deduce its size from one.
inline void near(const std::optional<stream::Matrix>& want, const std::optional<stream::Matrix>& got,
                 const std::string& what) {
  // Stops before `*got` could be read from an empty optional. It returns from this function alone,
  // so the caller goes on to its next field.
  ASSERT_EQ(want.has_value(), got.has_value()) << what;
  if (want) near(*want, *got, what);
}

inline void bytes(const stream::SharedBytes& want, const stream::SharedBytes& got, const std::string& what) {
  // An empty `want` means "not checked here", so a test that needs a block to be empty has to
  // assert that itself.
  if (!want.empty()) {
    EXPECT_EQ(want, got) << what;
  }
}

// One expected record against one decoded record.
inline void expect_record(const DrawRecord& want, const DrawRecord& got, const std::string& where) {
  // Both sides are `const char*`, so this compares addresses, not text. That works because the
  // names come from one static table and differ from each other: the same address means the same
  // index. It must stay ahead of the visit, where `std::get` throws if the kinds differ.
  ASSERT_EQ(kind_name(want.index()), kind_name(got.index())) << where;
  const std::string at = where + " " + kind_name(want.index()) + ": ";
  // Only `want` is visited; its type picks the branch, and `got` is then read as that same type.
  std::visit(
      [&](const auto& w) {
        using T = std::decay_t<decltype(w)>;
        const T& g = std::get<T>(got);
        // A kind that no branch names, such as ShadowsOff or Unsupported, passes on its kind
        // alone. A new kind with fields therefore compiles and passes with none of them compared
        // until it gets a branch.
        if constexpr (std::is_same_v<T, stream::Begin>) {
          // Calls to `near` spell out the field because a failure inside it prints only `want` and
          // `got`; EXPECT_EQ prints the expressions themselves, such as `w.mesh`, so `at` is
          // enough there.
          near(w.view_projection, g.view_projection, at + "view-projection");
          near(w.sky_view_projection, g.sky_view_projection, at + "sky view-projection");
          near(w.field_of_view, g.field_of_view, at + "field of view");
          EXPECT_EQ(w.view_height, g.view_height) << at << "view height";
          near(w.eye, g.eye, at + "eye");
          near(w.fog_colour, g.fog_colour, at + "fog colour");
        } else if constexpr (std::is_same_v<T, stream::Air>) {
          near(w.fog_near, g.fog_near, at + "fog near");
          near(w.fog_far, g.fog_far, at + "fog far");
          near(w.sun, g.sun, at + "sun");
          near(w.sun_colour, g.sun_colour, at + "sun colour");
          near(w.ambient, g.ambient, at + "ambient");
          near(w.ground, g.ground, at + "ground");
          near(w.fog_colour, g.fog_colour, at + "fog colour");
          near(w.fog_sun, g.fog_sun, at + "fog sun");
          near(w.held, g.held, at + "held");
          near(w.tint, g.tint, at + "tint");
          near(w.flip, g.flip, at + "flip");
          near(w.wind_time, g.wind_time, at + "wind time");
          near(w.wind_reach, g.wind_reach, at + "wind reach");
          near(w.wind_gusts, g.wind_gusts, at + "wind gusts");
        } else if constexpr (std::is_same_v<T, stream::Still> || std::is_same_v<T, stream::Free>) {
          EXPECT_EQ(w.mesh, g.mesh) << at;
        } else if constexpr (std::is_same_v<T, stream::Lit> || std::is_same_v<T, stream::Moved>) {
          EXPECT_EQ(w.mesh, g.mesh) << at;
          near(w.model, g.model, at + "model");
          near(w.r, g.r, at + "r");
          near(w.g, g.g, at + "g");
          near(w.b, g.b, at + "b");
          near(w.glow, g.glow, at + "glow");
          // The inner `if constexpr` drops this line for Lit, so that type need not have a `rim`.
          if constexpr (std::is_same_v<T, stream::Moved>) near(w.rim, g.rim, at + "rim");
        } else if constexpr (std::is_same_v<T, stream::Dome>) {
          EXPECT_EQ(w.mesh, g.mesh) << at;
          EXPECT_EQ(w.picture, g.picture) << at;
          near(w.turn, g.turn, at + "turn");
        } else if constexpr (std::is_same_v<T, stream::Fx>) {
          EXPECT_EQ(w.mesh, g.mesh) << at;
          EXPECT_EQ(w.as_points, g.as_points) << at;
          near(w.dot_size, g.dot_size, at + "dot size");
          EXPECT_EQ(w.first_vertex, g.first_vertex) << at;
          EXPECT_EQ(w.vertex_count, g.vertex_count) << at;
        } else if constexpr (std::is_same_v<T, stream::Through> || std::is_same_v<T, stream::ShadowsDone>) {
          EXPECT_EQ(w.on, g.on) << at;
        } else if constexpr (std::is_same_v<T, stream::Bloom>) {
          near(w.from, g.from, at + "from");
          near(w.to, g.to, at + "to");
          near(w.pure_from, g.pure_from, at + "pure from");
          near(w.pure_to, g.pure_to, at + "pure to");
          near(w.power, g.power, at + "power");
          near(w.size, g.size, at + "size");
          near(w.wide, g.wide, at + "wide");
        } else if constexpr (std::is_same_v<T, stream::Grade>) {
          near(w.gain, g.gain, at + "gain");
          near(w.curve, g.curve, at + "curve");
          near(w.colour, g.colour, at + "colour");
          near(w.edge, g.edge, at + "edge");
          near(w.warm, g.warm, at + "warm");
          near(w.cool, g.cool, at + "cool");
        } else if constexpr (std::is_same_v<T, stream::Shadows>) {
          EXPECT_EQ(w.side, g.side) << at;
          near(w.sun_view_projection, g.sun_view_projection, at + "sun view-projection");
          near(w.dark, g.dark, at + "dark");
          near(w.bias, g.bias, at + "bias");
          near(w.k, g.k, at + "k");
        } else if constexpr (std::is_same_v<T, stream::Caster>) {
          EXPECT_EQ(w.mesh, g.mesh) << at;
          near(w.model, g.model, at + "model");
        } else if constexpr (std::is_same_v<T, stream::Frame>) {
          EXPECT_EQ(w.antialias, g.antialias) << at;
          EXPECT_EQ(w.canvas_width, g.canvas_width) << at;
          EXPECT_EQ(w.canvas_height, g.canvas_height) << at;
          EXPECT_EQ(w.samples, g.samples) << at;
        } else if constexpr (std::is_same_v<T, stream::Mesh>) {
          EXPECT_EQ(w.name, g.name) << at;
          EXPECT_EQ(w.dynamic, g.dynamic) << at;
          bytes(w.vertices, g.vertices, at + "vertices");
        } else if constexpr (std::is_same_v<T, stream::Picture>) {
          EXPECT_EQ(w.name, g.name) << at;
          EXPECT_EQ(w.width, g.width) << at;
          EXPECT_EQ(w.height, g.height) << at;
          EXPECT_EQ(w.repeat_across, g.repeat_across) << at;
          EXPECT_EQ(w.repeat_down, g.repeat_down) << at;
          EXPECT_EQ(w.nearest_magnification, g.nearest_magnification) << at;
          EXPECT_EQ(w.mipmapped_minification, g.mipmapped_minification) << at;
          bytes(w.pixels, g.pixels, at + "pixels");
        } else if constexpr (std::is_same_v<T, stream::Unpicture>) {
          EXPECT_EQ(w.name, g.name) << at;
        } else if constexpr (std::is_same_v<T, stream::Ui>) {
          EXPECT_EQ(w.vertex_count, g.vertex_count) << at;
          EXPECT_EQ(w.sheet, g.sheet) << at;
          near(w.view, g.view, at + "view");
          // Checks the decoded record against itself, so it holds even when the expected one
          // leaves its vertices empty. The count is widened to size_t before the product, which
          // keeps the multiplication out of 32-bit arithmetic.
          EXPECT_EQ(g.vertices.size(), std::size_t{g.vertex_count} * stream::kVertexBytes) << at;
          bytes(w.vertices, g.vertices, at + "vertices");
        } else if constexpr (std::is_same_v<T, stream::Overlay>) {
          EXPECT_EQ(w.vertex_count, g.vertex_count) << at;
          EXPECT_EQ(w.under_canvas, g.under_canvas) << at;
          EXPECT_EQ(w.sheet, g.sheet) << at;
          near(w.page_width, g.page_width, at + "page width");
          near(w.page_height, g.page_height, at + "page height");
          // Guards the reads through `g.canvas` below. On a mismatch it leaves the lambda, so the
          // vertex checks after it are skipped for this record.
          ASSERT_EQ(w.canvas.has_value(), g.canvas.has_value()) << at << "canvas place";
          if (w.canvas) {
            near(w.canvas->x, g.canvas->x, at + "canvas x");
            near(w.canvas->y, g.canvas->y, at + "canvas y");
            near(w.canvas->width, g.canvas->width, at + "canvas width");
            near(w.canvas->height, g.canvas->height, at + "canvas height");
          }
          EXPECT_EQ(g.vertices.size(), std::size_t{g.vertex_count} * stream::kVertexBytes) << at;
          bytes(w.vertices, g.vertices, at + "vertices");
        }
      },
      want);
}

// A whole frame: the same kinds in the same order, each record as expected.
inline void expect_records(const std::vector<DrawRecord>& want, const std::vector<DrawRecord>& got,
                           const std::string& frame) {
  std::string want_kinds;
  std::string got_kinds;
  for (const DrawRecord& r : want) want_kinds += std::string(kind_name(r.index())) + " ";
  for (const DrawRecord& r : got) got_kinds += std::string(kind_name(r.index())) + " ";
  // Comparing the kinds as text, such as "Frame Begin ", shows both whole sequences when one
  // record is missing or extra. Each record adds one word, so equal strings also mean equal
  // counts, which keeps `got[k]` in range below.
  ASSERT_EQ(want_kinds, got_kinds) << frame;
  for (std::size_t k = 0; k < want.size(); ++k) {
    // A fatal failure inside returns only from that call, so the later records are still compared.
    // Messages read like "first record 3 Mesh: vertices" for a frame named "first".
    expect_record(want[k], got[k], frame + " record " + std::to_string(k));
  }
}

// Quad vertex `index` of a block.
inline stream::QuadVertex quad_vertex(std::span<const std::uint8_t> block, std::size_t index) {
  stream::QuadVertex v{};
  // An index past the block's end leaves the vertex all zeros: with two vertices in the block,
  // index 1 is copied and index 2 is not. The copy goes through memcpy because a byte block need
  // not be aligned for a QuadVertex.
  if ((index + 1) * sizeof v <= block.size()) std::memcpy(&v, block.data() + index * sizeof v, sizeof v);
  return v;
}

}  // namespace capture_test
