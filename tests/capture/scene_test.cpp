// A fixture page draws a small Mur3D scene under an HTML menu; the page host runs it with a fixed
// clock, and every take is decoded and compared with the records the page asked for, frame by
// frame. The expected values are worked out from what the page draws, not read from a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "capture/expect_records.h"
#include "capture/matrices.h"
#include "capture/saved_take.h"
#include "capture/scene_run.h"
#include "stream/decode.h"

namespace {

using namespace capture_test;
using stream::DrawRecord;

const SceneRun& scene() {
  static const SceneRun kRun = run_scene(5);
  return kRun;
}

// ---- What the page asked for ----------------------------------------------------------------------

constexpr float by255(int v) { return static_cast<float>(v / 255.0); }

constexpr V kEye{0, 5, 10};
constexpr double kFov = 1;
constexpr double kAspect = 320.0 / 180.0;

M camera_view() { return look_at(kEye, {0, 0, 0}, {0, 1, 0}); }
M camera_projection() { return perspective(kFov, kAspect, 0.5, 100); }

stream::Matrix m1() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 0, -1, 1}; }
stream::Matrix m2() { return {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, -3, 1, 0, 1}; }

stream::Vec3 fog() { return {by255(0x80), by255(0x99), by255(0xb3)}; }

stream::Air air(float held) {
  stream::Air a;
  a.sun = {0, 0.8F, 0.6F};
  a.sun_colour = {1, by255(0xe6), by255(0xcc)};
  a.ambient = {by255(0x4d), by255(0x59), by255(0x66)};
  a.ground = {by255(0x33), by255(0x33), by255(0x33)};
  a.fog_colour = fog();
  a.fog_sun = fog();  // follows the fog colour while the page gives none of its own
  a.fog_near = 20;
  a.fog_far = 80;
  a.held = held;
  a.tint = {1, 1, 1};
  a.flip = 0;
  a.wind_time = 0;
  a.wind_reach = 0;
  a.wind_gusts = 1.6F;
  return a;
}

stream::Begin begin() {
  stream::Begin b;
  b.view_projection = floats(times(camera_projection(), camera_view()));
  b.sky_view_projection = floats(times(camera_projection(), turned(camera_view())));
  b.field_of_view = kFov;
  b.view_height = 180;
  b.eye = {0, 5, 10};
  b.fog_colour = fog();
  return b;
}

// The sun at (0, 0.8, 0.6) is high enough not to be raised; the middle is (0, 0, 0).
stream::Shadows shadows() {
  stream::Shadows s;
  s.side = 256;
  const M view = look_at({0, 64, 48}, {0, 0, 0}, {0, 1, 0});
  s.sun_view_projection = floats(times(orthographic(-16, 16, -16, 16, 40, 120), view));
  s.dark = 0.58F;
  s.bias = static_cast<float>(0.06 / 80);
  s.k = 1;  // the sun's height 0.8 is well above 0.1
  return s;
}

stream::Bytes ground_vertices() {
  stream::Bytes out;
  const float corners[6][2] = {{-10, -10}, {-10, 10}, {10, 10}, {-10, -10}, {10, 10}, {10, -10}};  // facing up
  for (const auto& c : corners) put_mesh_vertex(out, {c[0], 0, c[1]}, {0, 1, 0}, {80, 160, 60, 255}, 0);
  return out;
}

stream::Bytes mover_vertices() {
  stream::Bytes out;
  for (std::array<float, 3> at : {std::array<float, 3>{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}) {
    put_mesh_vertex(out, at, {0, 0, 1}, {200, 50, 40, 255}, 0);
  }
  return out;
}

stream::Bytes dot_vertices() {
  stream::Bytes out;
  for (int i = 0; i < 4; ++i) put_mesh_vertex(out, {static_cast<float>(i), 2, 0}, {0, 1, 0}, {255, 220, 120, 200}, 127);
  return out;
}

stream::Bytes plain_pixels(std::array<std::uint8_t, 4> rgba) {
  stream::Bytes out;
  for (int k = 0; k < 4; ++k) out.insert(out.end(), rgba.begin(), rgba.end());
  return out;
}

stream::Mesh mesh(std::uint32_t id, bool dynamic, stream::Bytes vertices) {
  return {.dynamic = dynamic, .name = stream::mesh_name(id), .vertices = std::move(vertices)};
}

stream::Picture picture(std::uint32_t id, std::uint32_t width, std::uint32_t height, bool across, bool down,
                        bool nearest, bool mip, stream::Bytes pixels = {}) {
  return {.name = stream::picture_name(id), .pixels = std::move(pixels), .width = width, .height = height,
          .repeat_across = across, .repeat_down = down, .nearest_magnification = nearest,
          .mipmapped_minification = mip};
}

stream::Moved moved() {
  return {.model = m1(), .r = 1, .g = 0.5F, .b = 0.25F, .glow = 0, .rim = 0.4F, .mesh = "h2"};
}

stream::Lit lit() { return {.model = m2(), .r = 1, .g = 1, .b = 1, .glow = 0, .mesh = "h2"}; }

// The dots drawn at 0.5 m: 0.5 x the view height / 2 / tan(fov / 2) pixels.
stream::Fx fx() {
  return {.as_points = true, .dot_size = static_cast<float>(0.5 * 180 / 2 / std::tan(kFov / 2)),
          .first_vertex = 0, .vertex_count = 4, .mesh = "h3"};
}

stream::Bloom bloom() {
  return {.from = 0.7F, .to = 0.95F, .pure_from = -1, .pure_to = 0, .power = 0.8F, .size = 0.25, .wide = 0};
}

stream::Grade grade() {
  return {.gain = 1.1F, .curve = 0, .colour = 1, .edge = 0, .warm = {1.05F, 1, 0.95F}, .cool = {1, 1, 1}};
}

// A rectangle and the two letters of "HI": three quads in a 320 x 180 list over the sheet t2.
stream::Ui ui() { return {.vertex_count = 18, .view = {2.0F / 320, -2.0F / 180, -1, 1}, .vertices = {}, .sheet = "t2"}; }

constexpr std::uint32_t kSheetId = 1u << 30;

// The body's background (under the canvas), the menu's background and its four letters.
stream::Overlay overlay() {
  return {.vertex_count = 36, .under_canvas = 6, .canvas = stream::CanvasPlace{0, 0, 1280, 720},
          .page_width = 1280, .page_height = 720, .vertices = {}, .sheet = stream::picture_name(kSheetId)};
}

stream::Frame frame() { return {.antialias = false, .canvas_width = 320, .canvas_height = 180, .samples = 1}; }

std::vector<DrawRecord> first_frame() {
  std::vector<DrawRecord> out = {
      mesh(1, false, ground_vertices()),
      mesh(2, false, mover_vertices()),
      mesh(3, true, dot_vertices()),
      picture(1, 2, 2, true, false, false, false, plain_pixels({255, 0, 0, 255})),
      shadows(),
      stream::Caster{.model = m1(), .mesh = "h2"},
      stream::ShadowsDone{.on = true},
      frame(),
      begin(),
      air(8),
      air(0.62F),
      mesh(4, false, {}),
      stream::Dome{.turn = 0.25F, .mesh = "h4", .picture = "t1"},
      stream::Still{"h1"},
      moved(),
      lit(),
      mesh(3, true, dot_vertices()),
      fx(),
      bloom(),
      grade(),
      picture(2, 256, 128, false, false, true, false),  // the letters' sheet
      ui(),
      picture(kSheetId, 256, 128, false, false, true, false),  // the overlay's sheet
      overlay(),
  };
  return out;
}

std::vector<DrawRecord> second_frame() {
  return {shadows(),
          stream::Caster{.model = m1(), .mesh = "h2"},
          stream::ShadowsDone{.on = true},
          frame(),
          begin(),
          air(0.62F),  // held stays where the last frame's hold left it
          air(0.62F),
          stream::Dome{.turn = 0.25F, .mesh = "h4", .picture = "t1"},
          stream::Still{"h1"},
          moved(),
          lit(),
          mesh(3, true, dot_vertices()),
          fx(),
          bloom(),
          grade(),
          ui()};
}

// The mover freed, the sky picture deleted and made again, the menu changed: nothing is cast,
// so the sun's picture is off, and the freed mover draws nothing.
std::vector<DrawRecord> third_frame() {
  stream::Overlay changed = overlay();
  return {stream::Free{"h2"},
          stream::Unpicture{"t1"},
          picture(3, 2, 2, true, true, true, true, plain_pixels({0, 0, 255, 255})),
          shadows(),
          stream::ShadowsDone{.on = false},
          frame(),
          begin(),
          air(0.62F),
          air(0.62F),
          stream::Dome{.turn = 0.25F, .mesh = "h4", .picture = "t3"},
          stream::Still{"h1"},
          mesh(3, true, dot_vertices()),
          fx(),
          bloom(),
          grade(),
          ui(),
          changed};
}

// ---- The checks ----------------------------------------------------------------------------------------

TEST(CaptureScene, EveryFrameDecodesToTheRecordsThePageAskedFor) {
  const SceneRun& run = scene();
  ASSERT_EQ(run.frames.size(), 5u);
  expect_records(first_frame(), run.frames[0], "frame 1");
  expect_records(second_frame(), run.frames[1], "frame 2");
  expect_records(third_frame(), run.frames[2], "frame 3");
  // From the fourth tick on the page draws nothing: empty takes that began no frame.
  for (std::size_t t = 3; t < 5; ++t) {
    EXPECT_TRUE(run.frames[t].empty()) << "tick " << t + 1;
    EXPECT_TRUE(run.takes[t].words.empty()) << "tick " << t + 1;
    EXPECT_TRUE(run.takes[t].blobs.empty()) << "tick " << t + 1;
    EXPECT_FALSE(run.takes[t].frame) << "tick " << t + 1;
  }
  for (std::size_t t = 0; t < 3; ++t) EXPECT_TRUE(run.takes[t].frame) << "tick " << t + 1;
}

// Every command is exactly as long as its kind is, and the page saw no error: the capture's
// own length check never had cause to fire.
TEST(CaptureScene, EveryCommandHasItsKindsLength) {
  static constexpr std::uint32_t kLengths[23] = {0, 4, 40, 28, 3, 1, 22, 23, 1, 5, 20,
                                                0, 18, 1, 7, 10, 7, 4, 1, 8, 1, 1, 10};
  const SceneRun& run = scene();
  for (std::size_t t = 0; t < run.takes.size(); ++t) {
    const auto& words = run.takes[t].words;
    std::size_t i = 0;
    while (i < words.size()) {
      const std::uint32_t op = words[i] & 255;
      const std::uint32_t length = words[i] >> 8;
      ASSERT_TRUE(op >= 1 && op <= 22) << "tick " << t + 1 << " word " << i;
      EXPECT_EQ(length, kLengths[op]) << "tick " << t + 1 << " op " << op;
      i += 1 + length;
    }
    EXPECT_EQ(i, words.size()) << "tick " << t + 1;
  }
  for (const js::ConsoleLine& line : run.console) EXPECT_NE(line.kind, "error") << line.text;
}

// The bytes behind the records: the dome the engine made, the letters' sheets and the quads of
// the letters and of the menu over the canvas.
TEST(CaptureScene, BlocksHoldTheDomeSheetsAndQuads) {
  const SceneRun& run = scene();
  ASSERT_EQ(run.frames[0].size(), first_frame().size());
  const auto& dome = std::get<stream::Mesh>(run.frames[0][11]);
  EXPECT_EQ(dome.vertices.size(), 8u * 24u * 6u * stream::kVertexBytes);  // 8 bands of 24 sides

  // Both sheets are 256 x 128 with the solid block at (2, 42) opaque white and the far corner clear.
  for (std::size_t at : {std::size_t{20}, std::size_t{22}}) {
    const auto& sheet = std::get<stream::Picture>(run.frames[0][at]);
    ASSERT_EQ(sheet.width, 256u);
    ASSERT_EQ(sheet.height, 128u);
    ASSERT_EQ(sheet.pixels.size(), 256u * 128u * 4u);
    const std::size_t block = (42u * 256u + 2u) * 4u;
    EXPECT_EQ(stream::Bytes(sheet.pixels.begin() + block, sheet.pixels.begin() + block + 4),
              (stream::Bytes{255, 255, 255, 255}));
    EXPECT_EQ(sheet.pixels[(127u * 256u + 255u) * 4u + 3u], 0);
  }

  // The letters' rectangle at (4, 4), white at half opacity (127.5 cut to 127), from the block.
  const auto& letters = std::get<stream::Ui>(run.frames[0][21]);
  const stream::QuadVertex corner = quad_vertex(letters.vertices, 0);
  EXPECT_EQ(corner.x, 4);
  EXPECT_EQ(corner.y, 4);
  EXPECT_FLOAT_EQ(corner.u, 2.0F / 256);
  EXPECT_FLOAT_EQ(corner.v, 42.0F / 128);
  EXPECT_EQ(corner.a, 127);
  // Its third vertex is the bottom right corner.
  EXPECT_EQ(quad_vertex(letters.vertices, 2).x, 24);
  EXPECT_EQ(quad_vertex(letters.vertices, 2).y, 14);

  const auto& menu = std::get<stream::Overlay>(run.frames[0][23]);
  // Quad 0: the body's black background over the whole page.
  const stream::QuadVertex body = quad_vertex(menu.vertices, 2);
  EXPECT_EQ(body.x, 1280);
  EXPECT_EQ(body.y, 720);
  EXPECT_EQ(body.r + body.g + body.b, 0);
  EXPECT_EQ(body.a, 255);
  // Quad 1: the menu's background, at 40, 40, as wide as "PLAY" (four letters 2 x (5 + 1) apart,
  // less the last gap, plus one gap after the word: 48) and its 8-pixel paddings, as high as a
  // 16px line (20) and its paddings.
  const stream::QuadVertex top_left = quad_vertex(menu.vertices, 6);
  const stream::QuadVertex bottom_right = quad_vertex(menu.vertices, 8);
  EXPECT_EQ(top_left.x, 40);
  EXPECT_EQ(top_left.y, 40);
  EXPECT_EQ(bottom_right.x, 104);
  EXPECT_EQ(bottom_right.y, 76);
  EXPECT_EQ(top_left.r, 0x20);
  EXPECT_EQ(top_left.g, 0x30);
  EXPECT_EQ(top_left.b, 0x40);
  // Quad 2: "P" at twice the letters' size, its top at 48 + (20 - 14) / 2, from cell 25 of the sheet.
  const stream::QuadVertex p0 = quad_vertex(menu.vertices, 12);
  const stream::QuadVertex p2 = quad_vertex(menu.vertices, 14);
  EXPECT_EQ(p0.x, 48);
  EXPECT_EQ(p0.y, 51);
  EXPECT_EQ(p2.x, 58);
  EXPECT_EQ(p2.y, 65);
  EXPECT_FLOAT_EQ(p0.u, 150.0F / 256);
  EXPECT_FLOAT_EQ(p0.v, 0);
  EXPECT_FLOAT_EQ(p2.u, 155.0F / 256);
  EXPECT_FLOAT_EQ(p2.v, 7.0F / 128);
  EXPECT_EQ(p0.r & p0.g & p0.b, 255);
  // Quad 5: "Y", three letter advances on.
  EXPECT_EQ(quad_vertex(menu.vertices, 30).x, 84);

  // "QUIT": Q, U and T are five pixels wide, I three: 12 + 12 + 8 + 12 - 2 + 2 = 44 wide.
  const auto& changed = std::get<stream::Overlay>(run.frames[2].back());
  EXPECT_EQ(quad_vertex(changed.vertices, 8).x, 40 + 44 + 16);
  EXPECT_EQ(quad_vertex(changed.vertices, 30).x, 48 + 12 + 12 + 8);
}

// The first take, saved for the renderer's tests (capture/saved_take.h reads it), is what the page
// still gives and decodes to the same records. After a deliberate change to the page or the
// engine, KESTRUNE_SAVE_TAKES=1 writes it again.
TEST(CaptureScene, SavedFirstTakeMatchesTheRun) {
  const SceneRun& run = scene();
  const std::filesystem::path path = games() / "takes" / "scene-1.take";
  if (std::getenv("KESTRUNE_SAVE_TAKES")) {
    ASSERT_TRUE(save_take(path, run.takes[0]));
  }
  Result<js::PageTake> saved = load_take(path);
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_TRUE(std::ranges::equal(saved->words, run.takes[0].words));
  ASSERT_EQ(saved->blobs.size(), run.takes[0].blobs.size());
  for (std::size_t b = 0; b < saved->blobs.size(); ++b) {
    EXPECT_TRUE(std::ranges::equal(saved->blobs[b], run.takes[0].blobs[b])) << "block " << b;
  }
  auto records = stream::decode(saved->words, saved->blobs, saved->buffer);
  ASSERT_TRUE(records) << records.error();
  expect_records(first_frame(), *records, "saved take");
}

}  // namespace
