// The overlay tests' page: a sheet, a menu of items over a canvas, and the window a renderer
// presents into, read back.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "player/frame_renderer.h"
#include "render/gpu_context.h"
#include "scene.h"
#include "support/presented_window.h"

namespace overlay_fixture {

using namespace player;
using Records = std::vector<stream::DrawRecord>;


inline render::GpuContext& gpu() {
  static render::GpuContext* made = [] {
    auto context = render::GpuContext::create_offscreen(render::Backends::any);
    EXPECT_TRUE(context) << context.error();
    return context ? new render::GpuContext(std::move(*context)) : nullptr;
  }();
  return *made;
}

// A 16 × 16 sheet: its left half opaque, its right half an alpha that changes texel by texel
// (letters' edges), `seed` turning the pattern.
inline stream::Picture sheet(int seed) {
  stream::Bytes pixels;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const int alpha = x < 8 ? 255 : (x * 37 + y * 11 + seed * 53) % 256;
      pixels.insert(pixels.end(), {255, 255, 255, static_cast<std::uint8_t>(alpha)});
    }
  }
  return stream::Picture{.name = "t1", .pixels = std::move(pixels), .width = 16, .height = 16};
}

struct Quad {
  float x, y, w, h;
  float u0, v0, u1, v1;  // in the sheet
  std::array<std::uint8_t, 4> rgba;
};

// An item: a see-through box from the sheet's opaque half and two letters from its other half.
// Items overlap their neighbours by two pixels, so their quads lie over each other's.
inline void put_item(std::vector<Quad>& quads, float x, float y, std::uint8_t shade, std::uint8_t text = 0) {
  quads.push_back({x, y, 27, 14, 0.1f, 0.1f, 0.4f, 0.4f, {40, shade, 45, 204}});
  quads.push_back({x + 3, y + 3, 6, 8, 0.55f + text * 0.05f, 0.1f, 0.9f, 0.6f, {233, 237, 232, 255}});
  quads.push_back({x + 10, y + 3, 6, 8, 0.6f, 0.3f, 0.95f, 0.9f, {233, 237, 232, 255}});
}

inline std::vector<Quad> menu(std::uint8_t shade = 60) {
  std::vector<Quad> quads;
  quads.push_back({0, 0, 160, 90, 0.1f, 0.1f, 0.4f, 0.4f, {10, 20, 30, 128}});  // a dimmed page
  for (int i = 0; i < 24; ++i)
    put_item(quads, static_cast<float>(i % 6) * 25 + 4, static_cast<float>(i / 6) * 20 + 6,
             static_cast<std::uint8_t>(shade + i));
  return quads;
}

inline stream::Overlay overlay(const std::vector<Quad>& quads, std::uint32_t under_quads, stream::CanvasPlace canvas) {
  stream::Bytes bytes;
  for (const Quad& q : quads) {
    const float corners[6][4] = {{q.x, q.y, q.u0, q.v0},         {q.x + q.w, q.y, q.u1, q.v0},
                                 {q.x + q.w, q.y + q.h, q.u1, q.v1}, {q.x, q.y, q.u0, q.v0},
                                 {q.x + q.w, q.y + q.h, q.u1, q.v1}, {q.x, q.y + q.h, q.u0, q.v1}};
    for (const auto& c : corners) {
      const stream::QuadVertex vertex{c[0], c[1], c[2], c[3], q.rgba[0], q.rgba[1], q.rgba[2], q.rgba[3]};
      const auto* at = reinterpret_cast<const std::uint8_t*>(&vertex);
      bytes.insert(bytes.end(), at, at + sizeof vertex);
    }
  }
  return stream::Overlay{.vertex_count = static_cast<std::uint32_t>(quads.size() * 6),
                         .under_canvas = under_quads * 6, .canvas = canvas, .page_width = 160, .page_height = 90,
                         .vertices = std::move(bytes), .sheet = "t1"};
}

// A canvas frame: a white square on the fog's colour.
inline Records canvas_frame(float red) {
  return {scene::frame(32, 20), stream::Mesh{false, "m1", scene::mesh_bytes(scene::square(-0.5f, 0.5f, 0))},
          scene::begin({red, 0.3f, 0.6f}), scene::air(),
          stream::Lit{.model = std::nullopt, .r = 1, .g = 1, .b = 1, .glow = 1, .mesh = "m1"}};
}

// A window's picture on a processor: copies may go into it.
inline std::vector<std::uint8_t> presented(FrameRenderer& r, std::uint32_t width, std::uint32_t height) {
  return test_support::presented_window(gpu(), r, width, height).pixels;
}

}  // namespace overlay_fixture
