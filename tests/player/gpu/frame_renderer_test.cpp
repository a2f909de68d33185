#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "common/format.h"
#include "player/frame_renderer.h"
#include "render/gpu_context.h"
#include "render/objects_made.h"
#include "scene.h"
#include "stream/decode.h"
#include "support/presented_window.h"

namespace {

using namespace player;
using Records = std::vector<stream::DrawRecord>;

class FrameRendererTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto made = render::GpuContext::create_offscreen(render::Backends::any);
    ASSERT_TRUE(made) << made.error();
    gpu = new render::GpuContext(std::move(*made));
  }
  static void TearDownTestSuite() {
    delete gpu;
    gpu = nullptr;
  }
  void TearDown() override {
    if (gpu) {
      const auto errors = gpu->errors->take();
      EXPECT_TRUE(errors.empty()) << errors.front();
    }
  }

  static FrameRenderer renderer(RendererOptions options = {}) {
    auto made = FrameRenderer::create(*gpu, options);
    EXPECT_TRUE(made) << made.error();
    return std::move(*made);
  }

  static render::FrameImage drawn(FrameRenderer& r, const Records& records) {
    const auto done = r.draw_frame(records);
    EXPECT_TRUE(done) << done.error();
    auto image = r.read_frame();
    EXPECT_TRUE(image) << image.error();
    return image ? std::move(*image) : render::FrameImage{};
  }

  static inline render::GpuContext* gpu = nullptr;
};

std::array<int, 3> pixel(const render::FrameImage& image, std::uint32_t x, std::uint32_t y) {
  const std::size_t at = (std::size_t{y} * image.width + x) * 3;
  return {image.pixels[at], image.pixels[at + 1], image.pixels[at + 2]};
}

int byte_of(double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }

void expect_near(std::array<int, 3> got, std::array<int, 3> want, int tolerance, const char* what) {
  for (int c = 0; c < 3; ++c)
    EXPECT_LE(std::abs(got[c] - want[c]), tolerance)
        << what << ": channel " << c << " is " << got[c] << ", expected " << want[c];
}

TEST_F(FrameRendererTest, ClearsToTheFogColour) {
  auto r = renderer();
  const auto image = drawn(r, {scene::frame(8, 4), scene::begin({0.2f, 0.4f, 0.6f})});
  ASSERT_EQ(image.width, 8u);
  ASSERT_EQ(image.height, 4u);
  for (std::uint32_t y = 0; y < 4; ++y)
    for (std::uint32_t x = 0; x < 8; ++x) expect_near(pixel(image, x, y), {51, 102, 153}, 0, "clear");
}

TEST_F(FrameRendererTest, LitTriangleTakesTheLightOfItsFormula) {
  auto r = renderer();
  scene::Vertex style{{0, 0, 0}, {0, 0, 1}, 0, {200, 100, 50, 255}};
  const Records records = {
      scene::frame(16, 16), stream::Mesh{false, "h1", scene::mesh_bytes(scene::square(-0.8f, 0.8f, 0, style))},
      scene::begin({0, 0, 0}), scene::air(),
      stream::Lit{.model = std::nullopt, .r = 1, .g = 1, .b = 1, .glow = 0, .mesh = "h1"}};
  const auto image = drawn(r, records);
  // colour = c * (mix(ground, amb, 0.5 + 0.5 n.y) + sun_col * max(n . sun, 0)) = c * (0.2 + 0.5)
  expect_near(pixel(image, 8, 8), {byte_of(200 / 255.0 * 0.7), byte_of(100 / 255.0 * 0.7), byte_of(50 / 255.0 * 0.7)},
              1, "lit");
  expect_near(pixel(image, 0, 0), {0, 0, 0}, 0, "outside");

  // A half glow mixes halfway back to the unlit colour; a tint multiplies it.
  const Records glow = {scene::begin({0, 0, 0}), scene::air(),
                        stream::Lit{.model = std::nullopt, .r = 1, .g = 0.5f, .b = 1, .glow = 0.5f, .mesh = "h1"}};
  const auto glowing = drawn(r, glow);
  const double c[3] = {200 / 255.0, 100 / 255.0 * 0.5, 50 / 255.0};
  expect_near(pixel(glowing, 8, 8), {byte_of(c[0] * 0.85), byte_of(c[1] * 0.85), byte_of(c[2] * 0.85)}, 1, "glow");
}

TEST_F(FrameRendererTest, StillMeshFogAtAKnownDistance) {
  auto r = renderer();
  // Three vertices 2 from the axis and 9.798 along it: each is 10 from the eye.
  const float z_eye = std::sqrt(96.0f);
  std::vector<scene::Vertex> triangle;
  for (const float angle : {0.0f, 2.0943951f, 4.1887902f})
    triangle.push_back({{2 * std::cos(angle), 2 * std::sin(angle), 0}, {0, 0, 1}, 0, {255, 0, 0, 255}});
  auto air = scene::air();
  air.fog_near = 5;
  air.fog_far = 15;
  air.sun = {0, 0, 1};  // away from every vertex's way from the eye: the plain fog colour
  air.fog_colour = {0, 0, 1};
  air.fog_sun = {0, 1, 0};
  const Records records = {scene::frame(16, 16), stream::Mesh{false, "h1", scene::mesh_bytes(triangle)},
                           scene::begin({0, 0, 0}, scene::scaled(0.4f), {0, 0, z_eye}), air,
                           stream::Still{"h1"}};
  const auto image = drawn(r, records);
  // fog amount (10 - 5) / 10 = 0.5: halfway from red to blue.
  expect_near(pixel(image, 8, 8), {128, 0, 128}, 1, "fogged still");
}

TEST_F(FrameRendererTest, WindSwaysOnlyWhatGivesWay) {
  auto r = renderer();
  // A thin sliver at x in [0.0, 0.1]: with alpha 200 and a strong wind it moves, with 255 it stays.
  auto air = scene::air();
  air.wind_time = 1;
  air.wind_gusts = 1.5707964f;  // sin(time * gusts) = 1 at x = z = 0
  air.wind_reach = 0.5f / (1 - 200 / 255.0f);
  const auto sliver = [](std::uint8_t alpha) {
    return scene::mesh_bytes({{{0, -1, 0}, {0, 0, 1}, 0, {255, 255, 255, alpha}},
                              {{0.1f, -1, 0}, {0, 0, 1}, 0, {255, 255, 255, alpha}},
                              {{0, 1, 0}, {0, 0, 1}, 0, {255, 255, 255, alpha}}});
  };
  const Records records = {scene::frame(40, 4), stream::Mesh{false, "h1", sliver(255)},
                           stream::Mesh{false, "h2", sliver(200)}, scene::begin({0, 0, 0}), air,
                           stream::Still{"h1"}};
  auto image = drawn(r, records);
  EXPECT_GT(pixel(image, 20, 2)[0], 200) << "the stiff sliver stays at x = 0";
  image = drawn(r, {scene::begin({0, 0, 0}), air, stream::Still{"h2"}});
  EXPECT_EQ(pixel(image, 20, 2)[0], 0) << "the swaying sliver left x = 0";
  EXPECT_GT(pixel(image, 30, 1)[0] + pixel(image, 30, 2)[0] + pixel(image, 30, 3)[0], 200)
      << "and went to about x = 0.5";
}

TEST_F(FrameRendererTest, SunsPictureDarkensTheReceiverUnderACaster) {
  auto r = renderer();
  const float dark = 0.5f;
  const stream::Shadows shadows{.side = 64, .sun_view_projection = scene::scaled(1), .dark = dark, .bias = 0.001f, .k = 1};
  const auto receiver = scene::mesh_bytes(scene::square(-0.9f, 0.9f, 0.5f));
  const auto caster = scene::mesh_bytes(scene::square(-0.3f, 0.3f, -0.5f));
  const Records records = {
      scene::frame(32, 32), stream::Mesh{false, "h1", receiver}, stream::Mesh{false, "h2", caster},
      shadows, stream::Caster{std::nullopt, "h2"}, stream::ShadowsDone{true},  // before the view
      scene::begin({0, 0, 0}), scene::air(), stream::Still{"h1"}};
  auto image = drawn(r, records);
  ASSERT_EQ(r.last_passes().front(), "the sun's picture");
  EXPECT_EQ(r.sun_side(), 64u);
  // colour * mix(1, dark, (1 - 0) * k * clamp(min(e) * 14, 0, 1)) with e = 0.5 at the middle.
  expect_near(pixel(image, 16, 16), {128, 128, 128}, 1, "in the shadow");
  expect_near(pixel(image, 5, 5), {255, 255, 255}, 0, "in the sun");

  // Shadows on with no caster: no sun pass, the still-shaded program reads the white pixel.
  const Records none = {shadows, stream::ShadowsDone{true}, scene::begin({0, 0, 0}), scene::air(),
                        stream::Still{"h1"}};
  image = drawn(r, none);
  EXPECT_EQ(r.last_passes().front(), "the world");
  expect_near(pixel(image, 16, 16), {255, 255, 255}, 0, "no caster");

  // A laid shadow (alpha byte 252) is never darkened again; 253 is.
  for (const auto& [alpha, want] : {std::pair{std::uint8_t{252}, 255}, {std::uint8_t{253}, 128}}) {
    scene::Vertex style{{0, 0, 0}, {0, 0, 1}, 0, {255, 255, 255, alpha}};
    const Records laid = {stream::Mesh{false, "h3", scene::mesh_bytes(scene::square(-0.9f, 0.9f, 0.5f, style))},
                          shadows, stream::Caster{std::nullopt, "h2"}, stream::ShadowsDone{true},
                          scene::begin({0, 0, 0}), scene::air(), stream::Still{"h3"}};
    image = drawn(r, laid);
    expect_near(pixel(image, 16, 16), {want, want, want}, 1, "laid shadow");
  }
}

// A frame through the world, see-through, glow and grading passes: a lit square and a see-through
// one over it on the fog's colour.
Records every_pass(stream::Frame frame, stream::Vec3 fog, float lit_top, float fx_top) {
  scene::Vertex style{{0, 0, 0}, {0, 0, 1}, 0, {200, 100, 50, 255}};
  scene::Vertex paint{{0, 0, 0}, {0, 0, 1}, 0, {0, 255, 0, 128}};
  return {frame, stream::Mesh{false, "h1", scene::mesh_bytes(scene::square(-0.8f, lit_top, 0, style))},
          stream::Mesh{true, "h2", scene::mesh_bytes(scene::square(-0.5f, fx_top, 0.1f, paint))},
          scene::begin(fog), scene::air(),
          stream::Lit{.model = std::nullopt, .r = 1, .g = 1, .b = 1, .glow = 0, .mesh = "h1"},
          stream::Fx{.as_points = false, .dot_size = 0, .first_vertex = 0, .vertex_count = 6, .mesh = "h2"},
          stream::Bloom{.from = 0.2f, .to = 0.3f, .pure_from = -1, .pure_to = 0, .power = 0.5f, .size = 0.25,
                        .wide = 0},
          stream::Grade{.gain = 1, .curve = 0, .colour = 1, .edge = 0, .warm = {1, 0.5f, 0.25f}, .cool = {0, 0, 0}}};
}

TEST_F(FrameRendererTest, PipelinesBegunAheadDrawAsThoseMadeWhenFirstDrawn) {
  const Records records = every_pass(scene::frame(16, 16), {0, 0, 1}, 0.8f, 0.5f);
  // The picture laid into a window of that format.
  constexpr auto kWindowFormat = wgpu::TextureFormat::BGRA8Unorm;
  const auto presented = [&](FrameRenderer& r) {
    return test_support::presented_window(*gpu, r, 24, 16, /*copies=*/false).pixels;
  };
  for (const std::uint32_t samples : {0u, 4u}) {
    auto at_need = renderer({.samples = samples});
    auto ahead = renderer({.samples = samples, .pipelines_ahead = true, .present_format = kWindowFormat});
    const auto wanted = drawn(at_need, records);
    const auto got = drawn(ahead, records);
    EXPECT_EQ(got.pixels, wanted.pixels) << samples;
    EXPECT_NE(pixel(got, 8, 8), pixel(got, 1, 1)) << samples;
    EXPECT_EQ(ahead.last_passes(), at_need.last_passes()) << samples;
    EXPECT_EQ(presented(ahead), presented(at_need)) << samples;
  }
}

TEST_F(FrameRendererTest, SeeThroughIsPremultipliedOverTheWorld) {
  auto r = renderer();
  scene::Vertex paint{{0, 0, 0}, {0, 0, 1}, 0, {255, 0, 0, 128}};
  scene::Vertex light{{0, 0, 0}, {0, 0, 1}, 127, {255, 0, 0, 128}};
  const Records records = {scene::frame(16, 16),
                           stream::Mesh{true, "h1", scene::mesh_bytes(scene::square(-0.8f, 0.8f, 0, paint))},
                           stream::Mesh{true, "h2", scene::mesh_bytes(scene::square(-0.8f, 0.8f, 0, light))},
                           scene::begin({0, 0, 1}), scene::air(),
                           stream::Fx{.as_points = false, .dot_size = 0, .first_vertex = 0, .vertex_count = 6, .mesh = "h1"}};
  auto image = drawn(r, records);
  // Paint laid over: (rgb * a, a) + blue * (1 - a), a = 128 / 255.
  const double a = 128 / 255.0;
  expect_near(pixel(image, 8, 8), {byte_of(a), 0, byte_of(1 - a)}, 1, "paint");
  image = drawn(r, {scene::begin({0, 0, 1}), scene::air(),
                    stream::Fx{.as_points = false, .dot_size = 0, .first_vertex = 0, .vertex_count = 6, .mesh = "h2"}});
  expect_near(pixel(image, 8, 8), {byte_of(a), 0, 255}, 1, "light added");
  // A range past the mesh's end draws nothing.
  image = drawn(r, {scene::begin({0, 0, 1}), scene::air(),
                    stream::Fx{.as_points = false, .dot_size = 0, .first_vertex = 60, .vertex_count = 6, .mesh = "h1"}});
  expect_near(pixel(image, 8, 8), {0, 0, 255}, 0, "nothing");
}

// A still mesh is drawn by its indices, a quad's shared corners named once: whole and in ranges it
// draws what the same vertices sent again each frame (drawn as they stand) draw.
TEST_F(FrameRendererTest, AStillMeshDrawnByItsIndicesDrawsWhatItsVerticesDraw) {
  auto r = renderer();
  std::vector<scene::Vertex> quads;
  const std::array<std::array<std::uint8_t, 4>, 3> colours = {{{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}}};
  for (int k = 0; k < 3; ++k) {
    scene::Vertex paint{{0, 0, 0}, {0, 0, 1}, 0, colours[static_cast<std::size_t>(k)]};
    const float left = -0.9f + 0.6f * static_cast<float>(k);
    for (scene::Vertex v : scene::square(-0.8f, 0.8f, 0, paint)) {
      v.pos[0] = v.pos[0] < 0 ? left : left + 0.5f;
      quads.push_back(v);
    }
  }
  const stream::Bytes bytes = scene::mesh_bytes(quads);
  ASSERT_FALSE(shared_vertex_indices(bytes).empty());
  ASSERT_TRUE(r.draw_frame(Records{scene::frame(48, 16), stream::Mesh{false, "h1", bytes}, stream::Mesh{true, "h2", bytes}}));
  const auto fx = [](const char* mesh, std::uint32_t first, std::uint32_t count) {
    return stream::Fx{.as_points = false, .dot_size = 0, .first_vertex = first, .vertex_count = count, .mesh = mesh};
  };
  for (const auto& [first, count] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 18}, {6, 6}, {12, 6}, {3, 9}}) {
    const auto indexed = drawn(r, {scene::begin({0, 0, 0}), scene::air(), fx("h1", first, count)});
    const auto plain = drawn(r, {scene::begin({0, 0, 0}), scene::air(), fx("h2", first, count)});
    EXPECT_TRUE(indexed.pixels == plain.pixels) << "from " << first << ", " << count;
  }
  // The middle quad alone: its green, nothing either side.
  const auto middle = drawn(r, {scene::begin({0, 0, 0}), scene::air(), fx("h1", 6, 6)});
  expect_near(pixel(middle, 24, 8), {0, 255, 0}, 0, "the middle quad");
  expect_near(pixel(middle, 6, 8), {0, 0, 0}, 0, "the first quad left out");
}

TEST_F(FrameRendererTest, DotsAreRoundAndSizedInPicturepixels) {
  auto r = renderer();
  const Records records = {scene::frame(32, 32),
                           stream::Mesh{true, "h1", scene::mesh_bytes({{{0, 0, 0}, {0, 0, 1}, 127, {255, 255, 255, 255}}})},
                           [] {
                             auto b = scene::begin({0, 0, 0});
                             b.view_height = 32;
                             return b;
                           }(),
                           scene::air(),
                           stream::Fx{.as_points = true, .dot_size = 16, .first_vertex = 0, .vertex_count = 1, .mesh = "h1"}};
  const auto image = drawn(r, records);
  EXPECT_GT(pixel(image, 16, 16)[0], 240) << "full in the middle";
  EXPECT_EQ(pixel(image, 9, 9)[0], 0) << "nothing in the corner of its square";
  EXPECT_EQ(pixel(image, 4, 16)[0], 0) << "nothing outside its square";
  EXPECT_GT(pixel(image, 11, 16)[0], 0);
}

TEST_F(FrameRendererTest, DomeSamplesItsPicture) {
  auto r = renderer();
  // A 2 x 1 picture, left red and right green, sampled at red + turn.
  const stream::Picture sky{.name = "t1", .pixels = stream::Bytes{255, 0, 0, 255, 0, 255, 0, 255}, .width = 2, .height = 1,
                            .nearest_magnification = true};
  scene::Vertex style{{0, 0, 0}, {0, 0, 1}, 0, {64, 128, 0, 255}};  // u = 0.25 + turn
  const Records records = {scene::frame(8, 8), sky,
                           stream::Mesh{false, "h1", scene::mesh_bytes(scene::square(-1, 1, 0, style))},
                           scene::begin({0, 0, 1}), scene::air(), stream::Dome{.turn = 0, .mesh = "h1", .picture = "t1"}};
  auto image = drawn(r, records);
  expect_near(pixel(image, 4, 4), {255, 0, 0}, 0, "left half");
  image = drawn(r, {scene::begin({0, 0, 1}), scene::air(), stream::Dome{.turn = 0.5f, .mesh = "h1", .picture = "t1"}});
  expect_near(pixel(image, 4, 4), {0, 255, 0}, 0, "turned");
  // Let go of the picture: the white pixel is drawn instead.
  image = drawn(r, {stream::Unpicture{"t1"}, scene::begin({0, 0, 1}), scene::air(),
                    stream::Dome{.turn = 0, .mesh = "h1", .picture = "t1"}});
  expect_near(pixel(image, 4, 4), {255, 255, 255}, 0, "no picture");
}

TEST_F(FrameRendererTest, GradeOfAFlatColour) {
  auto r = renderer();
  const stream::Grade grade{.gain = 1, .curve = 0, .colour = 1, .edge = 0, .warm = {1, 0.5f, 0.25f}, .cool = {0, 0, 0}};
  const auto image = drawn(r, {scene::frame(16, 16), scene::begin({0.5f, 0.5f, 0.5f}), grade});
  const double v = 128 / 255.0;
  const double t = std::clamp((v - 0.12) / (0.7 - 0.12), 0.0, 1.0);
  const double s = t * t * (3 - 2 * t);
  expect_near(pixel(image, 8, 8), {byte_of(v * s), byte_of(v * 0.5 * s), byte_of(v * 0.25 * s)}, 1, "graded");
  EXPECT_EQ(r.glow_size(), (std::pair<std::uint32_t, std::uint32_t>{0, 0}));
  EXPECT_EQ(r.last_passes(), (std::vector<std::string>{"the world", "bloom and grade"}));
}

TEST_F(FrameRendererTest, BloomAddsTheGlowOfWhatIsBright) {
  auto r = renderer();
  const stream::Bloom bloom{.from = 0.2f, .to = 0.3f, .pure_from = -1, .pure_to = 0, .power = 0.5f, .size = 0.25, .wide = 0};
  auto image = drawn(r, {scene::frame(64, 32), scene::begin({0.4f, 0.4f, 0.4f}), bloom});
  EXPECT_EQ(r.glow_size(), (std::pair<std::uint32_t, std::uint32_t>{16, 8}));
  EXPECT_EQ(r.last_passes().size(), 5u);
  // A flat 0.4 passes the cut fully; its blur is itself (the weights add to 0.999); half is added.
  expect_near(pixel(image, 32, 16), {byte_of(0.4 + 0.4 * 0.999 * 0.5), byte_of(0.6), byte_of(0.6)}, 2, "bloomed");
  // Below the cut nothing glows.
  image = drawn(r, {scene::begin({0.1f, 0.1f, 0.1f}), bloom});
  expect_near(pixel(image, 32, 16), {byte_of(0.1), byte_of(0.1), byte_of(0.1)}, 1, "too dark to glow");
  // A draw after the bloom is left out, even of a mesh never sent.
  EXPECT_TRUE(r.draw_frame(Records{scene::begin({0, 0, 0}), bloom, stream::Still{"h99"}}));
}

TEST_F(FrameRendererTest, MultisamplingAndTheUpperRung) {
  scene::Vertex style{{0, 0, 0}, {0, 0, 1}, 0, {200, 100, 50, 255}};
  const auto mesh = stream::Mesh{false, "h1", scene::mesh_bytes(scene::square(-0.5f, 0.5f, 0, style))};
  const Records records = {scene::frame(32, 16, true), mesh, scene::begin({0, 0, 0}), scene::air(),
                           stream::Lit{.model = std::nullopt, .r = 1, .g = 1, .b = 1, .glow = 1, .mesh = "h1"}};
  auto single = renderer({.samples = 1});
  auto multi = renderer();  // the page asks for antialiasing: 4 samples
  auto upper = renderer(options_for_rung(1));
  const auto a = drawn(single, records);
  const auto b = drawn(multi, records);
  const auto c = drawn(upper, records);
  ASSERT_EQ(c.width, 32u);  // brought down to the canvas size
  ASSERT_EQ(c.height, 16u);
  EXPECT_EQ(upper.last_passes().back(), "brought down");
  for (const auto* image : {&a, &b, &c}) expect_near(pixel(*image, 16, 8), {200, 100, 50}, 1, "inside");
  // The square's edge at x = 8 is whole pixels: 4 samples or twice the size give the same.
  expect_near(pixel(b, 4, 8), {0, 0, 0}, 0, "outside");
}

TEST_F(FrameRendererTest, WhatIsWrittenOnTheScreen) {
  auto r = renderer();
  // One quad over the left half, white, half opaque, on the white pixel (no sheet kept).
  std::vector<stream::QuadVertex> quad;
  const float corners[6][2] = {{0, 0}, {8, 0}, {8, 8}, {0, 0}, {8, 8}, {0, 8}};
  for (const auto& c : corners) quad.push_back({c[0], c[1], 0.5f, 0.5f, 255, 255, 255, 128});
  stream::Bytes bytes(reinterpret_cast<const std::uint8_t*>(quad.data()),
                      reinterpret_cast<const std::uint8_t*>(quad.data() + quad.size()));
  const Records records = {scene::frame(16, 8), scene::begin({0, 0, 0}),
                           stream::Ui{.vertex_count = 6, .view = {2.0f / 16, -2.0f / 8, -1, 1}, .vertices = bytes, .sheet = "t7"}};
  const auto image = drawn(r, records);
  expect_near(pixel(image, 2, 4), {128, 128, 128}, 1, "under the quad");
  expect_near(pixel(image, 12, 4), {0, 0, 0}, 0, "beside it");
  // A record claiming more vertices than its bytes draws only what it brought.
  auto bigger = records;
  std::get<stream::Ui>(bigger[2]).vertex_count = 1000000;
  EXPECT_TRUE(r.draw_frame(bigger));
}

// A still mesh's buffer, let go of, serves a later mesh from the next frame on, and never one
// sent again within the frame that still draws the old vertices.
TEST_F(FrameRendererTest, StillMeshBuffersAreReusedOnceTheirFrameIsDrawn) {
  auto r = renderer();
  const auto square = [](float lo, float hi, std::array<std::uint8_t, 4> rgba) {
    return scene::mesh_bytes(scene::square(lo, hi, 0, scene::Vertex{{0, 0, 0}, {0, 0, 1}, 0, rgba}));
  };
  const auto lit = [](const char* mesh) {
    return stream::Lit{.model = std::nullopt, .r = 1, .g = 1, .b = 1, .glow = 1, .mesh = mesh};
  };
  // Draws the frame, counting the buffers it made, and reads it back.
  const auto frame = [&](const Records& records, std::uint64_t& made) {
    const std::uint64_t before = render::objects_made().buffers;
    const auto done = r.draw_frame(records);
    EXPECT_TRUE(done) << done.error();
    made = render::objects_made().buffers - before;
    auto image = r.read_frame();
    EXPECT_TRUE(image) << image.error();
    return image ? std::move(*image) : render::FrameImage{};
  };
  std::uint64_t made = 0;

  // The same mesh sent again between two draws of one frame: each draw keeps its own vertices.
  auto image = frame({scene::frame(16, 16), stream::Mesh{false, "h1", square(-1, 0, {255, 0, 0, 255})},
                      scene::begin({0, 0, 0}), scene::air(), lit("h1"),
                      stream::Mesh{false, "h1", square(0, 1, {0, 255, 0, 255})}, lit("h1")},
                     made);
  EXPECT_EQ(made, 2u);
  expect_near(pixel(image, 4, 12), {255, 0, 0}, 1, "the first sending");
  expect_near(pixel(image, 12, 4), {0, 255, 0}, 1, "the second sending");

  // A frame later the first sending's buffer is spare: a new mesh and one sent again take it
  // and the one let go of next, and draw what they were sent.
  image = frame({stream::Free{"h1"}, stream::Mesh{false, "h2", square(-1, 1, {0, 0, 255, 255})},
                 scene::begin({0, 0, 0}), scene::air(), lit("h2")},
                made);
  EXPECT_EQ(made, 0u);
  expect_near(pixel(image, 8, 8), {0, 0, 255}, 1, "a new mesh in a spare buffer");
  image = frame({stream::Mesh{false, "h2", square(-1, 1, {255, 255, 0, 255})}, scene::begin({0, 0, 0}),
                 scene::air(), lit("h2")},
                made);
  EXPECT_EQ(made, 0u);
  expect_near(pixel(image, 8, 8), {255, 255, 0}, 1, "a mesh sent again into a spare buffer");

  // A mesh larger than every spare gets a buffer of its own.
  stream::Bytes larger = square(-1, 1, {255, 255, 255, 255});
  const stream::Bytes more = square(-1, 1, {255, 255, 255, 255});
  for (int i = 0; i < 3; ++i) larger.insert(larger.end(), more.begin(), more.end());
  (void)frame({stream::Mesh{false, "h3", larger}, scene::begin({0, 0, 0}), scene::air(), lit("h3")}, made);
  EXPECT_EQ(made, 1u);
}

TEST_F(FrameRendererTest, ErrorTexts) {
  auto r = renderer();
  EXPECT_EQ(r.read_frame().error(), "nothing drawn yet");
  EXPECT_EQ(r.draw_frame(Records{scene::begin({0, 0, 0})}).error(),
            "a frame began before the canvas was given a size");
  EXPECT_EQ(r.draw_frame(Records{scene::frame(8, 8), stream::Still{"h1"}, scene::begin({0, 0, 0})}).error(),
            "a draw before the frame began");
  EXPECT_EQ(r.draw_frame(Records{stream::Caster{std::nullopt, "h1"}, scene::begin({0, 0, 0})}).error(),
            "a caster before the frame began");
  EXPECT_EQ(r.draw_frame(Records{scene::begin({0, 0, 0}), stream::Lit{.model = std::nullopt, .mesh = "h12"}}).error(),
            "no mesh h12 (never sent, or let go)");
  // Sent, then let go.
  EXPECT_EQ(r.draw_frame(Records{stream::Mesh{false, "h3", {}}, stream::Free{"h3"}, scene::begin({0, 0, 0}),
                                 stream::Still{"h3"}})
                .error(),
            "no mesh h3 (never sent, or let go)");
  // Records before the failure stay applied: the mesh sent before the bad draw is kept.
  EXPECT_EQ(r.draw_frame(Records{stream::Mesh{true, "h4", stream::Bytes(41)}, stream::Still{"h5"}}).error(),
            "a draw before the frame began");
  ASSERT_TRUE(r.meshes().contains("h4"));
  EXPECT_EQ(r.meshes().at("h4").count, 2u);
  EXPECT_EQ(r.meshes().at("h4").bytes.size(), 40u);
  // A list with uploads but no Begin draws nothing and keeps them.
  auto fresh = renderer();
  EXPECT_TRUE(fresh.draw_frame(Records{stream::Picture{.name = "t2", .pixels = {}, .width = 0, .height = 4}}));
  EXPECT_TRUE(fresh.has_picture_named("t2"));
  EXPECT_FALSE(fresh.has_picture());
  EXPECT_TRUE(fresh.last_passes().empty());
}

TEST_F(FrameRendererTest, SizesBeyondTheDeviceGiveTextsNotValidationErrors) {
  auto r = renderer();
  const std::uint32_t limit = gpu->limits.maxTextureDimension2D;
  EXPECT_EQ(r.draw_frame(Records{scene::frame(limit + 1, 8), scene::begin({0, 0, 0})}).error(),
            common::format("the canvas drawn at 1× of {}×8 is larger than the GPU allows ({} a side)", limit + 1, limit));
  auto upper = renderer(options_for_rung(1));
  EXPECT_EQ(upper.draw_frame(Records{scene::frame(limit, 8), scene::begin({0, 0, 0})}).error(),
            common::format("the canvas drawn at 2× of {}×16 is larger than the GPU allows ({} a side)",
                        std::uint64_t{limit} * 2, limit));
  // A canvas so large its scaled size would wrap in 32 bits.
  EXPECT_FALSE(upper.draw_frame(Records{scene::frame(0x80000000u, 8), scene::begin({0, 0, 0})}));

  const auto caster = scene::mesh_bytes(scene::square(-0.3f, 0.3f, -0.5f));
  const Records sun = {scene::frame(8, 8), stream::Mesh{false, "h2", caster},
                       stream::Shadows{.side = limit * 2, .sun_view_projection = scene::scaled(1)},
                       stream::Caster{std::nullopt, "h2"}, stream::ShadowsDone{true}, scene::begin({0, 0, 0})};
  EXPECT_EQ(r.draw_frame(sun).error(),
            common::format("the sun's picture of {}×{} is larger than the GPU allows ({} a side)", limit * 2, limit * 2, limit));
  EXPECT_EQ(upper.draw_frame(Records{scene::frame(8, 8), stream::Mesh{false, "h2", caster},
                                     stream::Shadows{.side = 0xffffffffu, .sun_view_projection = scene::scaled(1)},
                                     stream::Caster{std::nullopt, "h2"}, scene::begin({0, 0, 0})})
                .error(),
            common::format("the sun's picture of {}×{} is larger than the GPU allows ({} a side)", 0xffffffffu,
                        0xffffffffu, limit));

  EXPECT_EQ(r.draw_frame(Records{scene::frame(8, 8), scene::begin({0, 0, 0}), stream::Bloom{.size = 1e12}}).error(),
            common::format("the glow of 4294967295×4294967295 is larger than the GPU allows ({} a side)", limit));
  EXPECT_EQ(r.draw_frame(Records{stream::Picture{.name = "t9", .pixels = {}, .width = limit + 1, .height = 0}}).error(),
            common::format("picture t9 of {}×0 is larger than the GPU allows ({} a side)", limit + 1, limit));
  // Still drawable afterwards.
  EXPECT_TRUE(r.draw_frame(Records{scene::frame(8, 8), scene::begin({0, 0, 0})}));
}

// A frame the window's size, drawn in the window's format on a processor, goes there by a copy:
// the window and a read of the frame hold what the sampling present and the usual format give,
// through the world, see-through, glow and grading passes.
TEST_F(FrameRendererTest, AFrameTheWindowsSizeIsCopiedIntoItAsSamplingWouldLayIt) {
  const Records records = every_pass(scene::frame(32, 18), {0.2f, 0.1f, 0.9f}, 0.6f, 0.7f);
  const auto presented = [&](FrameRenderer& r) { return test_support::presented_window(*gpu, r, 32, 18).pixels; };
  auto copied = renderer({.present_format = wgpu::TextureFormat::BGRA8Unorm, .canvas_copies = CanvasCopies::always});
  auto sampled = renderer({.canvas_copies = CanvasCopies::never});
  const render::FrameImage frame_copied = drawn(copied, records);
  const render::FrameImage frame_sampled = drawn(sampled, records);
  EXPECT_EQ(frame_copied.pixels, frame_sampled.pixels);
  const std::vector<std::uint8_t> window = presented(sampled);
  EXPECT_FALSE(sampled.last_present_copied());
  EXPECT_EQ(presented(copied), window);
  EXPECT_TRUE(copied.last_present_copied());
  // The fog's colour shows: the frame isn't all one colour, and it isn't what the window's clear is.
  EXPECT_NE(std::ranges::count(window, window[0]), static_cast<std::ptrdiff_t>(window.size()));
}

TEST_F(FrameRendererTest, PresentLaysThePictureInTheWindow) {
  auto r = renderer();
  drawn(r, {scene::frame(16, 9), scene::begin({1, 0, 0})});
  const auto window = [&](std::uint32_t w, std::uint32_t h) {
    return test_support::presented_window(*gpu, r, w, h, /*copies=*/false);
  };
  // 64 x 48 with no overlay: a 64 x 36 box 6 pixels down. BGRA: red reads as the third byte.
  auto image = window(64, 48);
  expect_near(pixel(image, 32, 2), {16, 13, 11}, 0, "above the box");
  expect_near(pixel(image, 32, 6), {0, 0, 255}, 0, "top row of the box");
  expect_near(pixel(image, 32, 41), {0, 0, 255}, 0, "bottom row of the box");
  expect_near(pixel(image, 32, 42), {16, 13, 11}, 0, "below the box");

  // An overlay placing the canvas at the right half of a 128 x 72 page, with a quad under it
  // (left quarter, green) and one over it (its top left, white).
  std::vector<stream::QuadVertex> quads;
  const auto quad = [&](float x0, float y0, float x1, float y1, std::uint8_t r_, std::uint8_t g_, std::uint8_t b_) {
    const float c[6][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y0}, {x1, y1}, {x0, y1}};
    for (const auto& p : c) quads.push_back({p[0], p[1], 0, 0, r_, g_, b_, 255});
  };
  quad(0, 0, 32, 72, 0, 255, 0);
  quad(64, 0, 80, 16, 255, 255, 255);
  stream::Bytes bytes(reinterpret_cast<const std::uint8_t*>(quads.data()),
                      reinterpret_cast<const std::uint8_t*>(quads.data() + quads.size()));
  ASSERT_TRUE(r.draw_frame(Records{stream::Overlay{.vertex_count = 12, .under_canvas = 6,
                                                   .canvas = stream::CanvasPlace{64, 0, 64, 72},
                                                   .page_width = 128, .page_height = 72,
                                                   .vertices = bytes, .sheet = "t1073741824"}}));
  ASSERT_TRUE(r.overlay());
  image = window(256, 144);  // twice the page
  expect_near(pixel(image, 10, 70), {0, 255, 0}, 0, "under quad");
  expect_near(pixel(image, 100, 70), {16, 13, 11}, 0, "page background");
  expect_near(pixel(image, 200, 100), {0, 0, 255}, 0, "canvas");
  expect_near(pixel(image, 130, 10), {255, 255, 255}, 0, "over quad");

  // A canvas half off the page on the left keeps its size: its visible half is the picture's right half.
  drawn(r, {scene::frame(16, 9), stream::Mesh{false, "h1", scene::mesh_bytes(scene::square(0, 1, 0))},
            scene::begin({1, 0, 0}), scene::air(),
            stream::Lit{.model = std::nullopt, .r = 1, .g = 1, .b = 1, .glow = 1, .mesh = "h1"}});
  ASSERT_TRUE(r.draw_frame(Records{stream::Overlay{.vertex_count = 0, .under_canvas = 0,
                                                   .canvas = stream::CanvasPlace{-64, 0, 128, 72},
                                                   .page_width = 128, .page_height = 72,
                                                   .vertices = {}, .sheet = "t1073741824"}}));
  image = window(128, 72);
  expect_near(pixel(image, 10, 10), {255, 255, 255}, 0, "the picture's right half, white");
  expect_near(pixel(image, 10, 60), {0, 0, 255}, 0, "its lower right, red");
  expect_near(pixel(image, 100, 36), {16, 13, 11}, 0, "beside the canvas");
}

TEST_F(FrameRendererTest, SizesViewsAndSamples) {
  // A fixed width with the canvas's own height.
  auto fixed = renderer({.fixed_width = 24});
  auto image = drawn(fixed, {scene::frame(40, 30), scene::begin({0, 0, 0})});
  EXPECT_EQ(image.width, 24u);
  EXPECT_EQ(image.height, 30u);

  // Two views in one frame: cleared to the second's fog colour, both views' draws in one pass.
  auto r = renderer();
  const auto left = scene::mesh_bytes(scene::square(-1, 0, 0, {{0, 0, 0}, {0, 0, 1}, 0, {255, 0, 0, 255}}));
  image = drawn(r, {scene::frame(8, 8), stream::Mesh{false, "h1", left}, scene::begin({0, 1, 0}), scene::air(),
                    stream::Unsupported{}, stream::Lit{.model = std::nullopt, .r = 1, .g = 1, .b = 1, .glow = 1, .mesh = "h1"},
                    scene::begin({0, 0, 1}), stream::Unsupported{}});
  expect_near(pixel(image, 1, 4), {255, 0, 0}, 0, "the first view's draw");
  expect_near(pixel(image, 6, 4), {0, 0, 255}, 0, "cleared to the second view's fog");

  // Antialiasing switched on and off between frames remakes the targets each time.
  for (const bool antialias : {true, false, true}) {
    image = drawn(r, {scene::frame(8, 8, antialias), scene::begin({0, 0, 0}), scene::air(),
                      stream::Lit{.model = std::nullopt, .r = 1, .g = 1, .b = 1, .glow = 1, .mesh = "h1"}});
    expect_near(pixel(image, 1, 4), {255, 0, 0}, 0, "drawn");
  }
  // An empty list draws nothing and leaves the last picture.
  ASSERT_TRUE(r.draw_frame(Records{}));
  expect_near(pixel(drawn(r, {}), 1, 4), {255, 0, 0}, 0, "unchanged");
}

TEST_F(FrameRendererTest, BuffersGrowWithTheFrame) {
  auto r = renderer();
  // 400 draws need 400 draw blocks (more than "draws" holds at first) and a dynamic mesh of
  // 60,000 vertices more than "vertices sent again" holds.
  std::vector<scene::Vertex> many;
  for (int k = 0; k < 10000; ++k) {
    const auto part = scene::square(-0.8f, 0.8f, 0, {{0, 0, 0}, {0, 0, 1}, 0, {0, 255, 0, 255}});
    many.insert(many.end(), part.begin(), part.end());
  }
  Records records = {scene::frame(16, 16), stream::Mesh{false, "h1", scene::mesh_bytes(scene::square(-0.8f, 0.8f, 0))},
                     stream::Mesh{true, "h2", scene::mesh_bytes(many)}, scene::begin({0, 0, 0}), scene::air()};
  for (int k = 0; k < 400; ++k)
    records.push_back(stream::Lit{.model = std::nullopt, .r = 1, .g = 0, .b = 0, .glow = 1, .mesh = "h1"});
  records.push_back(stream::Through{true});
  records.push_back(stream::Lit{.model = std::nullopt, .r = 0, .g = 0, .b = 1, .glow = 1, .mesh = "h1"});
  auto image = drawn(r, records);
  expect_near(pixel(image, 8, 8), {0, 0, 255}, 0, "the last draw, through the others");
  // The through draw wrote no depth: the big dynamic mesh at the red draws' depth goes over it.
  records.push_back(stream::Through{false});
  records.push_back(stream::Still{"h2"});
  image = drawn(r, records);
  expect_near(pixel(image, 8, 8), {0, 255, 0}, 0, "the big dynamic mesh");
}

// A frame of `squares` small squares, each its own draw, overlapping the others in depth and in
// see-through, with `casters` of them casting on the rest; the air changes halfway, and
// `writings` quads are written over it all, at 4 samples with bloom.
Records crowded_frame(int squares, int casters, int writings) {
  const auto square = scene::mesh_bytes(scene::square(-0.15f, 0.15f, 0));
  Records records = {scene::frame(48, 48, true), stream::Mesh{false, "h1", square},
                     stream::Mesh{true, "h2", square},
                     stream::Shadows{.side = 64, .sun_view_projection = scene::scaled(1), .dark = 0.5f,
                                     .bias = 0.001f, .k = 1}};
  const auto place = [](int k) {
    stream::Matrix m = scene::scaled(1);
    m[12] = static_cast<float>(k * 37 % 101) / 55 - 0.9f;
    m[13] = static_cast<float>(k * 53 % 97) / 52 - 0.9f;
    m[14] = static_cast<float>(k * 71 % 89) / 100 - 0.45f;
    return m;
  };
  for (int k = 0; k < casters; ++k) records.push_back(stream::Caster{place(k * 3), "h2"});
  records.push_back(stream::ShadowsDone{true});
  records.push_back(scene::begin({0.1f, 0.2f, 0.3f}));
  records.push_back(scene::air());
  for (int k = 0; k < squares; ++k) {
    if (k == squares / 2) {
      auto air = scene::air();
      air.sun = {0, 0.6f, 0.8f};
      records.push_back(air);
    }
    if (k % 97 == 0) records.push_back(stream::Through{k % 2 == 0});
    const auto c = [&](int m) { return static_cast<float>(k * m % 256) / 255; };
    records.push_back(stream::Lit{.model = place(k), .r = c(7), .g = c(13), .b = c(29), .glow = 0.3f,
                                  .mesh = k % 5 == 0 ? "h2" : "h1"});
  }
  for (int k = 0; k < writings; ++k) {
    std::vector<stream::QuadVertex> quad;
    const float x = static_cast<float>(k % 40), y = static_cast<float>(k / 40 % 40);
    for (const auto& [dx, dy] : {std::pair{0.0f, 0.0f}, {2.0f, 0.0f}, {2.0f, 2.0f}, {0.0f, 0.0f}, {2.0f, 2.0f}, {0.0f, 2.0f}})
      quad.push_back({x + dx, y + dy, 0.5f, 0.5f, static_cast<std::uint8_t>(k * 11), 200, 90, 60});
    stream::Bytes bytes(reinterpret_cast<const std::uint8_t*>(quad.data()),
                        reinterpret_cast<const std::uint8_t*>(quad.data() + quad.size()));
    records.push_back(stream::Ui{.vertex_count = 6, .view = {2.0f / 48, -2.0f / 48, -1, 1}, .vertices = bytes, .sheet = "t7"});
  }
  records.push_back(stream::Bloom{.from = 0.5f, .to = 0.9f, .pure_from = -1, .pure_to = 0, .power = 0.8f, .size = 0.25, .wide = 0.5});
  return records;
}

// A frame of more draws than one submission takes is drawn in parts, each binding only its own
// uniform blocks, and gives the picture the same frame gives drawn whole.
TEST_F(FrameRendererTest, AFrameInPartsIsTheFrameDrawnWhole) {
  const Records records = crowded_frame(5000, 1500, 300);
  auto whole = renderer({.draws_per_submission = 1000000});
  const auto expected = drawn(whole, records);
  EXPECT_EQ(whole.last_submissions(), 1u);
  // The renderer's own parts; parts ending inside each pass; a part a draw.
  for (const std::uint32_t per : {0u, 1999u, 7u, 1u}) {
    auto parts = renderer({.draws_per_submission = per});
    const auto image = drawn(parts, records);
    EXPECT_GT(parts.last_submissions(), 1u) << per;
    EXPECT_EQ(parts.last_passes(), whole.last_passes()) << per;
    EXPECT_TRUE(image.pixels == expected.pixels) << "draws_per_submission = " << per;
  }
}

// Each draw's uniform block bound by a group of its own draws what the one group at dynamic
// offsets draws: whole and in parts, and after the draw buffer grows, where a group of the old
// buffer would bind the blocks of the frame before.
TEST_F(FrameRendererTest, DrawGroupsOfTheirOwnDrawWhatDynamicOffsetsDraw) {
  // Forty squares; the same in other colours; and the forty followed by more draws than the
  // draw buffer first holds, all out of sight (before the frame's bloom, after which draws are
  // left out).
  Records small = crowded_frame(40, 0, 0), large = small;
  for (auto& record : small)
    if (auto* lit = std::get_if<stream::Lit>(&record)) std::swap(lit->r, lit->b);
  stream::Matrix away = scene::scaled(1);
  away[12] = 10;
  large.insert(large.end() - 1, 3000, stream::Lit{.model = away, .r = 1, .g = 1, .b = 1, .glow = 0, .mesh = "h1"});
  auto offsets = renderer({.draws_per_submission = 1000000, .draw_groups = DrawGroups::never});
  const auto small_expected = drawn(offsets, small);
  const auto large_expected = drawn(offsets, large);
  ASSERT_FALSE(small_expected.pixels == large_expected.pixels);
  for (const std::uint32_t per : {0u, 7u}) {
    auto groups = renderer({.draws_per_submission = per, .draw_groups = DrawGroups::always});
    EXPECT_TRUE(drawn(groups, small).pixels == small_expected.pixels) << "draws_per_submission = " << per;
    EXPECT_TRUE(drawn(groups, large).pixels == large_expected.pixels) << "draws_per_submission = " << per;
    EXPECT_TRUE(drawn(groups, small).pixels == small_expected.pixels) << "draws_per_submission = " << per;
  }
}

// A page that draws one small mesh 40,000 times a frame: the frame is drawn, frame after frame,
// in parts the driver takes (in one submission, it crashed lavapipe).
TEST_F(FrameRendererTest, FortyThousandDrawsAFrame) {
  const Records records = crowded_frame(40000, 0, 0);
  auto r = renderer();
  const auto first = drawn(r, records);
  EXPECT_GT(r.last_submissions(), 40000 / kDrawsPerSubmission);
  EXPECT_TRUE(drawn(r, records).pixels == first.pixels);
}

// Vertices sent again past what one GPU buffer holds: the draws that need them are left out, the
// others drawn, and what was left out is said once.
TEST_F(FrameRendererTest, DrawsPastWhatABufferHoldsAreLeftOutAndSaidOnce) {
  render::GpuContext small = *gpu;
  small.limits.maxBufferSize = 4000;  // 200 vertices
  auto made = FrameRenderer::create(small, {});
  ASSERT_TRUE(made) << made.error();
  FrameRenderer& r = *made;
  const auto squares = [](float lo, float hi, std::uint8_t red) {
    std::vector<scene::Vertex> vertices;
    for (int k = 0; k < 25; ++k) {
      const auto part = scene::square(lo, hi, 0, {{0, 0, 0}, {0, 0, 1}, 0, {red, 255, 0, 255}});
      vertices.insert(vertices.end(), part.begin(), part.end());
    }
    return scene::mesh_bytes(vertices);  // 150 vertices
  };
  const Records records = {scene::frame(16, 8), stream::Mesh{true, "h1", squares(-1, 0, 255)},
                           stream::Mesh{true, "h2", squares(0, 1, 0)}, scene::begin({0, 0, 1}), scene::air(),
                           stream::Lit{.model = std::nullopt, .r = 1, .g = 1, .b = 1, .glow = 1, .mesh = "h1"},
                           stream::Lit{.model = std::nullopt, .r = 1, .g = 1, .b = 1, .glow = 1, .mesh = "h2"}};
  testing::internal::CaptureStderr();
  drawn(r, records);
  const auto image = drawn(r, records);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "the frame's vertices sent again need 6000 bytes, more than the GPU allows (4000); what fits was "
            "drawn, 1 draws left out\n");
  expect_near(pixel(image, 4, 4), {255, 255, 0}, 0, "the first mesh");
  expect_near(pixel(image, 12, 4), {0, 0, 255}, 0, "the second, left out");
}

// This process's memory maps: a CPU driver (lavapipe) maps memory for each bind group it makes.
std::size_t memory_maps() {
  std::FILE* maps = std::fopen("/proc/self/maps", "r");
  if (maps == nullptr) return 0;
  std::size_t lines = 0;
  for (int c = std::fgetc(maps); c != EOF; c = std::fgetc(maps)) lines += c == '\n';
  std::fclose(maps);
  return lines;
}

// One red picture of a pixel, and a white quad over the whole 8 × 8 canvas drawn with it.
Records picture_drawn(const std::string& name) {
  std::vector<stream::QuadVertex> quad;
  for (const auto& [x, y] : {std::pair{0.0f, 0.0f}, {8.0f, 0.0f}, {8.0f, 8.0f}, {0.0f, 0.0f}, {8.0f, 8.0f}, {0.0f, 8.0f}})
    quad.push_back({x, y, 0.5f, 0.5f, 255, 255, 255, 255});
  stream::Bytes bytes(reinterpret_cast<const std::uint8_t*>(quad.data()),
                      reinterpret_cast<const std::uint8_t*>(quad.data() + quad.size()));
  return {stream::Picture{.name = name, .pixels = stream::Bytes{255, 0, 0, 255}, .width = 1, .height = 1},
          stream::Ui{.vertex_count = 6, .view = {2.0f / 8, -2.0f / 8, -1, 1}, .vertices = bytes, .sheet = name}};
}

// A page making far more pictures than it may keep, each drawn (70,000 made the driver map
// memory for each one's bind group until the process had no maps left, and crashed it): past the
// bound a picture is refused and drawn white, the frame goes on, the refusal is said once, and
// the maps stay near what the kept pictures take. Pictures let go of make room again.
TEST_F(FrameRendererTest, PicturesPastTheBoundAreRefusedAndTheProcessKeepsItsMaps) {
  constexpr std::uint32_t kBound = 300;
  auto r = renderer({.most_pictures = kBound});
  // The maps are counted once the bound is reached, so what the kept pictures take (which varies
  // with the driver and with what its threads hold at that moment) is not in the reckoning: the
  // 4,500 pictures drawn after it would each add maps if refused ones kept any.
  std::size_t maps_at_bound = 0;
  for (int frame = 0; frame < 10; ++frame) {
    Records records = {scene::frame(8, 8), scene::begin({0, 0, 0})};
    for (int k = 1; k <= 500; ++k) std::ranges::move(picture_drawn(common::format("t{}", frame * 500 + k)), std::back_inserter(records));
    const auto done = r.draw_frame(records);
    ASSERT_TRUE(done) << done.error();
    if (frame == 0) maps_at_bound = memory_maps();
  }
  EXPECT_EQ(r.pictures_kept(), kBound);
  EXPECT_LT(memory_maps(), maps_at_bound + 1000) << "4,500 pictures drawn past the bound of " << kBound;
  EXPECT_EQ(r.take_page_errors(),
            std::vector<std::string>{"picture t301 refused: the page keeps 300 pictures, the most a game may; the "
                                     "pictures refused show white until the page lets some go"});
  EXPECT_TRUE(r.take_page_errors().empty());

  Records kept = {scene::begin({0, 0, 0})};
  std::ranges::move(picture_drawn("t300"), std::back_inserter(kept));
  expect_near(pixel(drawn(r, kept), 4, 4), {255, 0, 0}, 0, "a picture kept");
  Records refused = {scene::begin({0, 0, 0})};
  std::ranges::move(picture_drawn("t301"), std::back_inserter(refused));
  expect_near(pixel(drawn(r, refused), 4, 4), {255, 255, 255}, 0, "a picture refused");
  EXPECT_FALSE(r.has_picture_named("t301"));
  // One let go of: the next picture is kept, and the one after refused without a word.
  refused.insert(refused.begin(), stream::Unpicture{"t1"});
  expect_near(pixel(drawn(r, refused), 4, 4), {255, 0, 0}, 0, "kept once there was room");
  ASSERT_TRUE(r.draw_frame(picture_drawn("t9999")));
  EXPECT_FALSE(r.has_picture_named("t9999"));
  EXPECT_TRUE(r.take_page_errors().empty());
}

// The bytes of the pictures kept are bounded too; a picture sent again under its name counts once.
// The host's own pictures don't count.
TEST_F(FrameRendererTest, PictureBytesPastTheBoundAreRefused) {
  auto r = renderer({.most_picture_bytes = 64});
  const auto picture = [](const char* name, std::uint32_t width, std::uint32_t height) {
    return stream::Picture{.name = name, .pixels = stream::Bytes(std::size_t{width} * height * 4, 255), .width = width,
                           .height = height};
  };
  ASSERT_TRUE(r.draw_frame(Records{picture("t1", 4, 4), picture("t1", 4, 4), picture("t1", 2, 2), picture("t2", 4, 3)}));
  EXPECT_TRUE(r.has_picture_named("t1"));
  EXPECT_TRUE(r.has_picture_named("t2"));
  ASSERT_TRUE(r.draw_frame(Records{picture("t3", 1, 0)}));
  EXPECT_FALSE(r.has_picture_named("t3"));
  // Sent again larger than there is room for, the name keeps nothing.
  ASSERT_TRUE(r.draw_frame(Records{picture("t1", 4, 2)}));
  EXPECT_FALSE(r.has_picture_named("t1"));
  EXPECT_EQ(r.take_page_errors(),
            std::vector<std::string>{"picture t3 of 1×0 refused: the page's pictures would take 68 bytes, more than a "
                                     "game may (64); the pictures refused show white until the page lets some go"});

  // The host's own pictures (the overlay's letter sheet, sent again at another size as letters
  // come) are kept and drawn with the page's bound full, and are no page error.
  const std::string sheet = stream::picture_name(stream::kHostPictures);
  for (const std::uint32_t side : {4u, 8u}) {
    Records records = {scene::frame(8, 8), scene::begin({0, 0, 0})};
    std::ranges::move(picture_drawn(sheet), std::back_inserter(records));
    auto& sent = std::get<stream::Picture>(records[2]);
    sent.host = true;
    sent.width = sent.height = side;
    stream::Bytes red;
    for (std::uint32_t k = 0; k < side * side; ++k) red.insert(red.end(), {255, 0, 0, 255});
    sent.pixels = std::move(red);
    expect_near(pixel(drawn(r, records), 4, 4), {255, 0, 0}, 0, "the host's sheet");
  }
  EXPECT_TRUE(r.has_picture_named("t2"));
  EXPECT_TRUE(r.take_page_errors().empty());
}

}  // namespace
