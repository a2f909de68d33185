// The renderer against a real browser: tests/fixtures/render/reference_scene.html draws a small
// fixed scene with WebGL 1 using the engine's arithmetic for its still, lit and see-through
// programs; make_reference.sh drew it in Debian's Chromium (headless, ANGLE on SwiftShader) and
// kept the pixels in reference_scene.txt. Here the same scene goes through the frame renderer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "player/frame_renderer.h"
#include "render/gpu_context.h"
#include "scene.h"

namespace {

using Records = std::vector<stream::DrawRecord>;

// The browser's five pictures: the scene, the scene with bloom and grade, the shadows, the dome
// and dots, the wind and a moved block.
std::array<std::vector<std::uint8_t>, 5> reference_pixels() {
  // The macro must be a string literal, as it is joined to the path when compiled. If the file
  // can't be opened, the reads fail and all five pictures stay empty, which the size checks at the
  // top of the test turn into a failure.
  std::ifstream file(KESTRUNE_FIXTURES "/render/reference_scene.txt");
  std::string line;
  std::getline(file, line);  // the browser's renderer
  std::array<std::vector<std::uint8_t>, 5> pictures;
  // No picture is open before the first size line; each size line then moves on to the next one.
  int at = -1;
  while (std::getline(file, line)) {
    if (line.starts_with("64 64")) {
      ++at;
      continue;
    }
    // Pixels ahead of any size line, or after a sixth one, would index outside the array, so
    // reading ends there.
    if (at < 0 || at > 4) break;
    // Two hex digits make one channel with nothing between them: "c8b478" gives 200, 180, 120. The
    // bound k + 1 also copes with an empty line and drops an odd last character.
    for (std::size_t k = 0; k + 1 < line.size(); k += 2)
      pictures[static_cast<std::size_t>(at)].push_back(static_cast<std::uint8_t>(std::stoi(line.substr(k, 2), nullptr, 16)));
  }
  return pictures;
}

// psnr is in decibels, share_off a fraction from 0 to 1 (printed times 100), and worst the largest
// step of any channel, in levels of 0 to 255.
struct Difference {
  double psnr = 0, share_off = 0;
  int worst = 0;
};

// PSNR over all channels and the share of pixels with a channel off by more than 3 levels.
Difference compare(const std::vector<std::uint8_t>& got, const std::vector<std::uint8_t>& want) {
  double squared = 0;
  std::size_t off = 0;
  Difference d;
  // Three bytes a pixel, with the length taken from `want` alone: `got` has to be at least as
  // long.
  for (std::size_t k = 0; k + 2 < want.size(); k += 3) {
    int pixel_worst = 0;
    for (std::size_t c = 0; c < 3; ++c) {
      const int step = int{got[k + c]} - int{want[k + c]};
      squared += step * step;
      pixel_worst = std::max(pixel_worst, std::abs(step));
    }
    // A pixel counts once, however many of its channels are off.
    if (pixel_worst > 3) ++off;
    d.worst = std::max(d.worst, pixel_worst);
  }
  const double mse = squared / static_cast<double>(want.size());
  // Equal pictures would divide by zero, so they get 99. A mean square error of 6.5 levels gives
  // 10 · log10(65025 / 6.5) = 40 dB, a typical error of about 2.5 levels.
  d.psnr = mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
  d.share_off = static_cast<double>(off) / static_cast<double>(want.size() / 3);
  return d;
}

// Six vertices facing +z, counter-clockwise as long as x0 < x1 and y0 < y1. `spare` goes into each
// vertex unchanged.
std::vector<scene::Vertex> square(float x0, float y0, float x1, float y1, float z, std::uint8_t spare,
                                  std::array<std::uint8_t, 4> rgba) {
  std::vector<scene::Vertex> out;
  for (const auto& [x, y] : std::vector<std::pair<float, float>>{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y0}, {x1, y1}, {x0, y1}})
    out.push_back({{x, y, z}, {0, 0, 1}, spare, rgba});
  return out;
}

// 48 tiles at y = 0, from x = -3 to 3 and z = -6 to 2, in two colours by the parity of i + j. Each
// tile has its own six vertices, so no colour blends into the next tile.
std::vector<scene::Vertex> ground_vertices() {
  std::vector<scene::Vertex> ground;
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 8; ++j) {
      const float x0 = static_cast<float>(-3 + i), x1 = x0 + 1, z0 = static_cast<float>(-6 + j), z1 = z0 + 1;
      const std::array<std::uint8_t, 4> c = (i + j) % 2 ? std::array<std::uint8_t, 4>{200, 180, 120, 255}
                                                        : std::array<std::uint8_t, 4>{120, 160, 90, 255};
      // This order is counter-clockwise seen from above, in keeping with the upward normal.
      for (const auto& [x, z] : std::vector<std::pair<float, float>>{{x0, z0}, {x0, z1}, {x1, z1}, {x0, z0}, {x1, z1}, {x1, z0}})
        ground.push_back({{x, 0, z}, {0, 1, 0}, 0, c});
    }
  return ground;
}

// Column by column: a perspective of 1 radian with depth from -w to w, near 0.5 and far 50, seen
// from (0, 1.5, 4). At that eye w comes to 0: -0.2873 · 1.5 - 0.9578 · 4 + 4.2623. The eye handed
// to scene::begin must therefore change along with this matrix.
const stream::Matrix kViewProjection = {1.83048772f, 0, 0, 0, 0, 1.75328925f, -0.293152893f, -0.287347886f,
                                        0, -0.525986776f, -0.977176311f, -0.957826285f,
                                        0, -0.525986776f, 3.33833357f, 4.26232697f};

stream::Air scene_air() {
  stream::Air air;
  // The length of (0.4, 0.8, 0.3) is about 0.943; dividing by it makes the sun's direction a unit
  // vector, about (0.42, 0.85, 0.32).
  const double l = std::hypot(0.4, 0.8, 0.3);
  air.sun = {static_cast<float>(0.4 / l), static_cast<float>(0.8 / l), static_cast<float>(0.3 / l)};
  air.sun_colour = {1, 0.95f, 0.85f};
  air.ambient = {0.35f, 0.4f, 0.5f};
  air.ground = {0.25f, 0.2f, 0.15f};
  air.fog_colour = {0.7f, 0.75f, 0.8f};
  air.fog_sun = {0.95f, 0.85f, 0.7f};
  // Along the middle the ground lies about 2.5 to 10.1 units from the eye, so the range 2 to 9 has
  // tiles near both of its ends.
  air.fog_near = 2;
  air.fog_far = 9;
  air.tint = {1, 1, 1};
  air.held = 0.9f;
  return air;
}

// The meshes come ahead of the draws that name them. The later frames draw "h1" again without
// sending it and carry no frame record, so they rely on this list having been drawn first by the
// same renderer.
Records scene_records() {
  const auto ground = ground_vertices();
  auto fx = square(-1, 0.1f, 0.2f, 1.1f, 1.2f, 0, {80, 160, 255, 140});
  // Overlaps the blue square from x = -0.2 to 0.2 and y = 0.4 to 1.2 at the same depth. Both go
  // into one mesh and one draw of 12 vertices, with spare bytes 0 and 127.
  const auto light = square(-0.2f, 0.4f, 1.0f, 1.4f, 1.0f, 127, {255, 200, 80, 180});
  fx.insert(fx.end(), light.begin(), light.end());

  const stream::Matrix& vp = kViewProjection;
  // The cosine and sine of 0.5 radians.
  const float c = 0.8775825619f, s = 0.4794255386f;
  // A turn about y, column by column, then a move to (0, 0.6, 0.5). The square reaches 0.6 below
  // its middle, so it stands just on the ground.
  const stream::Matrix model = {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0.6f, 0.5f, 1};
  const stream::Air air = scene_air();
  return {scene::frame(64, 64),
          stream::Mesh{false, "h1", scene::mesh_bytes(ground)},
          stream::Mesh{false, "h2", scene::mesh_bytes(square(-0.6f, -0.6f, 0.6f, 0.6f, 0, 0, {230, 120, 60, 255}))},
          stream::Mesh{true, "h3", scene::mesh_bytes(fx)},
          scene::begin(air.fog_colour, vp, {0, 1.5f, 4}),
          air,
          stream::Still{"h1"},
          stream::Lit{.model = model, .r = 1, .g = 0.9f, .b = 0.8f, .glow = 0.2f, .mesh = "h2"},
          stream::Fx{.as_points = false, .dot_size = 0, .first_vertex = 0, .vertex_count = 12, .mesh = "h3"}};
}

// One renderer draws all five frames in turn, and later ones use meshes and the canvas size left
// by earlier ones, so the parts can't be reordered or run alone. Each frame is read back before
// the next is drawn.
TEST(BrowserReference, ScenesMatchChromium) {
  const auto reference = reference_pixels();
  ASSERT_EQ(reference[0].size(), 64u * 64 * 3);
  ASSERT_EQ(reference[1].size(), 64u * 64 * 3);
  auto gpu = render::GpuContext::create_offscreen(render::Backends::any);
  ASSERT_TRUE(gpu) << gpu.error();
  // One sample a pixel, matching the scene's frame record, which has antialiasing off.
  auto renderer = player::FrameRenderer::create(*gpu, {.samples = 1});
  ASSERT_TRUE(renderer) << renderer.error();

  // Not const: the second picture is this same list with two records added at its end.
  auto records = scene_records();
  ASSERT_TRUE(renderer->draw_frame(records));
  const auto plain = renderer->read_frame();
  ASSERT_TRUE(plain) << plain.error();
  const auto a = compare(plain->pixels, reference[0]);
  std::printf("still, lit and see-through against Chromium: PSNR %.1f dB, %.2f%% of pixels off by more than 3 levels, worst %d\n",
              a.psnr, a.share_off * 100, a.worst);
  // At 40 dB the typical error is about 2.5 levels. Of the 4096 pixels, at most 40 may be off by
  // more than 3 levels.
  EXPECT_GT(a.psnr, 40);
  EXPECT_LT(a.share_off, 0.01);

  // Both effects follow the scene's draws, and the whole scene is sent again with them, meshes
  // included.
  records.push_back(stream::Bloom{.from = 0.82f, .to = 0.95f, .pure_from = -1, .pure_to = 0, .power = 0.8f,
                                  .size = 0.25, .wide = 0.5});
  records.push_back(stream::Grade{.gain = 1.1f, .curve = 0.5f, .colour = 1.3f, .edge = 0.6f,
                                  .warm = {1, 0.92f, 0.8f}, .cool = {0.8f, 0.9f, 1}});
  ASSERT_TRUE(renderer->draw_frame(records));
  const auto post = renderer->read_frame();
  ASSERT_TRUE(post) << post.error();
  const auto b = compare(post->pixels, reference[1]);
  std::printf("bloom (wide) and grade against Chromium: PSNR %.1f dB, %.2f%% of pixels off by more than 3 levels, worst %d\n",
              b.psnr, b.share_off * 100, b.worst);
  // Looser than for the plain scene: 35 dB is a typical error of about 4.5 levels, and up to 204
  // pixels may be off.
  EXPECT_GT(b.psnr, 35);
  EXPECT_LT(b.share_off, 0.05);

  // A plank above the ground, cast into a 128-pixel sun's picture before the view begins.
  std::vector<scene::Vertex> plank;
  // Two units square at y = 1, around (0, 1, -1), wound like the ground's tiles so that it faces
  // up.
  for (const auto& [x, z] : std::vector<std::pair<float, float>>{{-1, -2}, {-1, 0}, {1, 0}, {-1, -2}, {1, 0}, {1, -2}})
    plank.push_back({{x, 1, z}, {0, 1, 0}, 0, {180, 90, 200, 255}});
  // A parallel projection: w stays 1. It is centred on (0, 0, -1), the ground under the plank's
  // middle, looks down along (-0.3, -1, -0.2), and spans 8 units each way and 80 in depth. The
  // bias of 0.06f / 80 below is thus 0.06 units as a share of that depth, and one of the 128
  // pixels covers 1/16 unit. A change of the depth span has to reach the bias too.
  const stream::Matrix sun_view_projection = {0.138675049f, -0.195681769f, -0.00705540651f, 0,
                                              0, 0.0847954332f, -0.0235180217f, 0,
                                              -0.208012574f, -0.130454513f, -0.00470360434f, 0,
                                              -0.208012574f, -0.130454513f, -0.00470360434f, 1};
  const stream::Air air = scene_air();
  // The caster stands between Shadows and ShadowsDone, ahead of the view. The plank "h4" is both
  // cast and drawn, while the ground "h1" is only drawn.
  const Records shadowed = {
      stream::Mesh{false, "h4", scene::mesh_bytes(plank)},
      stream::Shadows{.side = 128, .sun_view_projection = sun_view_projection, .dark = 0.58f, .bias = 0.06f / 80, .k = 1},
      stream::Caster{std::nullopt, "h4"},
      stream::ShadowsDone{true},
      scene::begin(air.fog_colour, kViewProjection, {0, 1.5f, 4}),
      air,
      stream::Still{"h1"},
      stream::Lit{.model = std::nullopt, .r = 1, .g = 1, .b = 1, .glow = 0, .mesh = "h4"}};
  ASSERT_TRUE(renderer->draw_frame(shadowed));
  const auto shadow = renderer->read_frame();
  ASSERT_TRUE(shadow) << shadow.error();
  const auto c = compare(shadow->pixels, reference[2]);
  std::printf("the sun's picture against Chromium: PSNR %.1f dB, %.2f%% of pixels off by more than 3 levels, worst %d\n",
              c.psnr, c.share_off * 100, c.worst);
  EXPECT_GT(c.psnr, 40);
  EXPECT_LT(c.share_off, 0.01);

  // The dome with its picture turned by 0.3, the ground, and round dots over it.
  std::vector<scene::Vertex> dome;
  // A flat wall of 4 by 3 tiles at z = -40, from x = -40 to 40 and y = -6 to 30, which stays
  // inside the far distance of 50.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) {
      const float x0 = static_cast<float>(-40 + 20 * i), x1 = x0 + 20, y0 = static_cast<float>(-6 + 12 * j), y1 = y0 + 12;
      // Red runs from 0 to 255 across the wall and green from 0 to 255 up it: x = 0 gives 127.5,
      // rounded to 128, and y = 6 gives 85. Tiles that share a corner get the same bytes there, so
      // the colours run on without a seam.
      const auto colour = [](float x, float y) {
        return std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(std::lround((x + 40) / 80 * 255)),
                                           static_cast<std::uint8_t>(std::lround((y + 6) / 36 * 255)), 0, 255};
      };
      for (const auto& [x, y] : std::vector<std::pair<float, float>>{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y0}, {x1, y1}, {x0, y1}})
        dome.push_back({{x, y, -40}, {0, 0, 1}, 0, colour(x, y)});
    }
  // One vertex a dot, at different distances from the eye, with spare bytes 127 and 0 in turns and
  // alphas from 160 to 255.
  std::vector<scene::Vertex> dots = {{{-1.5f, 0.5f, 0}, {0, 0, 1}, 127, {255, 230, 120, 255}},
                                     {{-0.5f, 0.8f, -1}, {0, 0, 1}, 0, {40, 40, 220, 200}},
                                     {{0.5f, 0.3f, 0.5f}, {0, 0, 1}, 127, {255, 120, 60, 160}},
                                     {{1.5f, 1.0f, -2}, {0, 0, 1}, 0, {250, 250, 250, 230}},
                                     {{0, 1.6f, 1}, {0, 0, 1}, 127, {120, 255, 120, 255}}};
  auto view = scene::begin(air.fog_colour, kViewProjection, {0, 1.5f, 4});
  // scene::begin leaves the height 0; this frame, the one that draws points, gives the canvas's 64
  // rows.
  view.view_height = 64;
  // The picture's 32 bytes are 4 × 2 texels of four channels, repeated across but not down. The
  // dome is drawn first and the see-through dots last, over the ground.
  const Records domed = {
      stream::Picture{.name = "t1",
                      .pixels = stream::Bytes{40, 60, 200, 255, 90, 140, 230, 255, 200, 120, 60, 255, 30, 200, 90, 255,
                                 250, 250, 250, 255, 160, 40, 40, 255, 20, 20, 20, 255, 120, 220, 250, 255},
                      .width = 4, .height = 2, .repeat_across = true, .repeat_down = false,
                      .nearest_magnification = false, .mipmapped_minification = false},
      stream::Mesh{false, "h5", scene::mesh_bytes(dome)},
      stream::Mesh{true, "h6", scene::mesh_bytes(dots)},
      view,
      air,
      stream::Dome{.turn = 0.3f, .mesh = "h5", .picture = "t1"},
      stream::Still{"h1"},
      stream::Fx{.as_points = true, .dot_size = 24, .first_vertex = 0, .vertex_count = 5, .mesh = "h6"}};
  ASSERT_TRUE(renderer->draw_frame(domed));
  const auto sky = renderer->read_frame();
  ASSERT_TRUE(sky) << sky.error();
  const auto d = compare(sky->pixels, reference[3]);
  std::printf("dome and dots against Chromium: PSNR %.1f dB, %.2f%% of pixels off by more than 3 levels, worst %d\n",
              d.psnr, d.share_off * 100, d.worst);
  EXPECT_GT(d.psnr, 35);
  EXPECT_LT(d.share_off, 0.03);

  // Stalks in the wind (every other one laid still by its alpha) and a turned block with a rim.
  std::vector<scene::Vertex> stalks;
  // Seven upright strips 0.3 wide and 1.6 high at z = -1, their middles from x = -2.4 to 2.4.
  for (int i = 0; i < 7; ++i) {
    const float x = -2.4f + static_cast<float>(i) * 0.8f;
    const std::uint8_t alpha = i % 2 ? 120 : 252;
    // Only the top corners take the stalk's alpha, 252 or 120; the bottom ones have 255 on every
    // stalk.
    for (const auto& [dx, y] : std::vector<std::pair<float, float>>{{-0.15f, 0}, {0.15f, 0}, {0.15f, 1.6f}, {-0.15f, 0}, {0.15f, 1.6f}, {-0.15f, 1.6f}})
      stalks.push_back({{x + dx, y, -1}, {0, 0, 1}, 0,
                        {static_cast<std::uint8_t>(90 + i * 20), 200, 60, y > 0 ? alpha : std::uint8_t{255}}});
  }
  std::vector<scene::Vertex> block;
  // Each face is its normal, its rightward and its upward direction, with right × up = normal, so
  // that the corners below run counter-clockwise seen from outside. The back and the bottom are
  // left out: from this eye, with the turn below, neither can be seen.
  const std::array<std::array<std::array<float, 3>, 3>, 4> faces = {{{{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}},
                                                                     {{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}},
                                                                     {{{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}},
                                                                     {{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}}}};
  for (const auto& [n, r, u] : faces)
    for (const auto& [across, up] : std::vector<std::pair<float, float>>{{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}}) {
      scene::Vertex v{{0, 0, 0}, n, 0, {210, 200, 190, 255}};
      // Gives a cube of side 1 about the origin: on the first face, across = 1 and up = -1 make
      // (0.5, -0.5, 0.5).
      for (std::size_t k = 0; k < 3; ++k) v.pos[k] = 0.5f * (n[k] + across * r[k] + up * u[k]);
      block.push_back(v);
    }
  const float cs = 0.8775825619f, sn = 0.4794255386f;
  // The same turn of 0.5 radians about y as the lit square's, moved to (0.9, 0.8, 0.6), which
  // leaves the block's underside at y = 0.3.
  const stream::Matrix turned = {cs, 0, -sn, 0, 0, 1, 0, 0, sn, 0, cs, 0, 0.9f, 0.8f, 0.6f, 1};
  // A copy, so that only this frame has wind.
  auto windy = air;
  windy.wind_time = 3.7f;
  windy.wind_reach = 0.9f;
  windy.wind_gusts = 1.3f;
  // Ground and stalks are both Still draws under the same windy air; the ground's vertices all
  // have alpha 255. The block brings its own matrix and rim.
  const Records moved = {stream::Mesh{false, "h7", scene::mesh_bytes(stalks)},
                         stream::Mesh{false, "h8", scene::mesh_bytes(block)},
                         scene::begin(air.fog_colour, kViewProjection, {0, 1.5f, 4}),
                         windy,
                         stream::Still{"h1"},
                         stream::Still{"h7"},
                         stream::Moved{.model = turned, .r = 0.9f, .g = 0.6f, .b = 0.5f, .glow = 0.1f, .rim = 0.8f, .mesh = "h8"}};
  ASSERT_TRUE(renderer->draw_frame(moved));
  const auto blown = renderer->read_frame();
  ASSERT_TRUE(blown) << blown.error();
  const auto e = compare(blown->pixels, reference[4]);
  std::printf("wind and a moved block with a rim against Chromium: PSNR %.1f dB, %.2f%% of pixels off by more than 3 levels, worst %d\n",
              e.psnr, e.share_off * 100, e.worst);
  EXPECT_GT(e.psnr, 40);
  EXPECT_LT(e.share_off, 0.01);
}

}  // namespace
