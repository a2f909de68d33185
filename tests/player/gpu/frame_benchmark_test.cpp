// Benchmarks, not run by default: tools/in-root build/tests/player/gpu/test_player_gpu
//   --gtest_also_run_disabled_tests --gtest_filter='*Benchmark*'
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "player/frame_renderer.h"
#include "render/gpu_context.h"
#include "scene.h"

namespace {

using namespace player;
using Clock = std::chrono::steady_clock;

// A perspective view from (0, 6, 14) towards the origin, column-major.
stream::Matrix view_projection(float aspect) {
  // 0.5 is half the vertical view angle in radians, so the whole view is one radian high; f is the
  // scale that brings its edge to 1.
  const float f = 1.0f / std::tan(0.5f), near = 0.5f, far = 200;
  // look-at: forward (0, -6, -14) normalised
  const float fy = -6, fz = -14, len = std::sqrt(fy * fy + fz * fz);
  const float F[3] = {0, fy / len, fz / len};
  const float R[3] = {1, 0, 0};
  // up = R x F with R = (1, 0, 0): (0, -F.z, F.y)
  const float u[3] = {0, -F[2], F[1]};
  const float eye[3] = {0, 6, 14};
  // The third row is the forward vector negated, so what lies ahead has a negative z. The last
  // column moves the eye to zero: the world's origin comes out at z = -15.23, its distance from
  // the eye.
  const float view[16] = {R[0], u[0], -F[0], 0, R[1], u[1], -F[1], 0, R[2], u[2], -F[2], 0,
                          -(R[0] * eye[0] + R[1] * eye[1] + R[2] * eye[2]),
                          -(u[0] * eye[0] + u[1] * eye[1] + u[2] * eye[2]),
                          (F[0] * eye[0] + F[1] * eye[1] + F[2] * eye[2]), 1};
  // Depth runs from -1 at the near plane to 1 at the far one, and the -1 in the third column makes
  // w the distance ahead.
  const float proj[16] = {f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, (far + near) / (near - far), -1,
                          0, 0, 2 * far * near / (near - far), 0};
  stream::Matrix out{};
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      float sum = 0;
      // This is proj * view, both column-major, so a point goes through the view first. Swapping
      // the factors would project before the eye is placed.
      for (int k = 0; k < 4; ++k) sum += proj[k * 4 + r] * view[c * 4 + k];
      out[static_cast<std::size_t>(c * 4 + r)] = sum;
    }
  return out;
}

// A hilly grid of n x n squares (2 n² triangles) over [-20, 20]².
stream::Bytes ground(int n) {
  std::vector<scene::Vertex> vertices;
  // Height depends on the position alone, so neighbouring squares meet at their shared corners.
  const auto height = [](float x, float z) { return 0.4f * std::sin(x * 0.7f) * std::cos(z * 0.5f); };
  const float step = 40.0f / static_cast<float>(n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const float x0 = -20 + step * static_cast<float>(i), z0 = -20 + step * static_cast<float>(j);
      const float x1 = x0 + step, z1 = z0 + step;
      const auto v = [&](float x, float z) {
        return scene::Vertex{{x, height(x, z), z}, {0, 1, 0}, 0,
                             {static_cast<std::uint8_t>(90 + (i * 7) % 60), 160, 80, 200}};
      };
      // Six vertices a square, both triangles wound the same way, counter-clockwise seen from
      // above. The alpha of 200, below 255, is what lets the wind move the ground.
      for (const auto& p : {v(x0, z0), v(x0, z1), v(x1, z1), v(x0, z0), v(x1, z1), v(x1, z0)}) vertices.push_back(p);
    }
  return scene::mesh_bytes(vertices);
}

// Times in milliseconds: first for one frame, then, as run() returns them, the medians over the
// frames with the shortest draw_frame time beside them.
struct Figures {
  double cpu_ms = 0, gpu_ms = 0, read_ms = 0, whole_ms = 0;
  double cpu_best_ms = 0;
};

// The callback has nothing to do; the future is what is waited on. Without this wait the GPU's
// remaining work would be counted as read-back time.
void wait_for_gpu(render::GpuContext& gpu) {
  const auto future = gpu.queue.OnSubmittedWorkDone(wgpu::CallbackMode::WaitAnyOnly, [](wgpu::QueueWorkDoneStatus, wgpu::StringView) {});
  gpu.wait(future);
}

// Draws one scene `frames` times with a renderer of its own and times each part. `frames` must be
// at least 1, as the figures are taken from the list of timed frames.
Figures run(render::GpuContext& gpu, RendererOptions options, int grid, int movers, bool extras, int frames) {
  auto made = FrameRenderer::create(gpu, options);
  EXPECT_TRUE(made) << made.error();
  FrameRenderer& r = *made;
  std::vector<stream::DrawRecord> setup = {scene::frame(1280, 720, true),
                                           stream::Mesh{false, "h1", ground(grid)},
                                           stream::Mesh{false, "h2", scene::mesh_bytes(scene::square(-0.5f, 0.5f, 0))}};
  // There is no Begin in this list, so it only sets the canvas size and keeps the meshes. The
  // timed frames then name h1 and h2 without paying for their upload.
  EXPECT_TRUE(r.draw_frame(setup));
  const auto vp = view_projection(1280.0f / 720.0f);
  stream::Matrix sun_vp = scene::scaled(1.0f / 24);
  sun_vp[10] = -1.0f / 60;
  std::vector<stream::DrawRecord> records;
  // The sun's records come before the view begins. Casters stand exactly where the moved squares
  // are drawn below, so the two loops must keep the same places.
  if (extras) {
    records.push_back(stream::Shadows{.side = 1024, .sun_view_projection = sun_vp, .dark = 0.58f, .bias = 0.06f / 80, .k = 1});
    for (int m = 0; m < movers; ++m) {
      stream::Matrix place = scene::scaled(1);
      place[12] = static_cast<float>(m % 5) * 3 - 6;
      place[13] = 1;
      place[14] = static_cast<float>(m / 5) * 3 - 3;
      records.push_back(stream::Caster{place, "h2"});
    }
    records.push_back(stream::ShadowsDone{true});
  }
  auto begin = scene::begin({0.6f, 0.7f, 0.9f}, vp, {0, 6, 14});
  begin.view_height = 720;
  records.push_back(begin);
  auto air = scene::air();
  air.fog_near = 20;
  air.fog_far = 60;
  air.sun = {0.3f, 0.9f, 0.3f};
  air.wind_reach = 0.2f;
  air.wind_gusts = 1;
  records.push_back(air);
  records.push_back(stream::Still{"h1"});
  // Rows of five, 3 apart: mover 7 stands at x = 0, z = 0. With 1,000 movers the last row is at z
  // = 594, far behind the eye at z = 14, so large counts weigh the cost of draws more than of
  // pixels.
  for (int m = 0; m < movers; ++m) {
    stream::Matrix place = scene::scaled(1);
    place[12] = static_cast<float>(m % 5) * 3 - 6;
    place[13] = 1;
    place[14] = static_cast<float>(m / 5) * 3 - 3;
    records.push_back(stream::Moved{place, 0.8f, 0.3f, 0.3f, 0, 0.5f, "h2"});
  }
  // These stay last, because draws that follow a bloom are left out of the frame.
  if (extras) {
    records.push_back(stream::Bloom{.from = 0.62f, .to = 0.95f, .pure_from = -1, .pure_to = 0, .power = 0.8f, .size = 0.25, .wide = 0.5});
    records.push_back(stream::Grade{.gain = 1, .curve = 0.3f, .colour = 1.1f, .edge = 0.2f, .warm = {1, 0.95f, 0.9f}, .cool = {0.9f, 0.95f, 1}});
  }
  // Warm up: pipelines, targets.
  EXPECT_TRUE(r.draw_frame(records));
  // Reading back also finishes the warm-up's GPU work, so none of it runs on into the first timed
  // frame.
  EXPECT_TRUE(r.read_frame());
  std::vector<Figures> each;
  for (int f = 0; f < frames; ++f) {
    Figures figures;
    const auto start = Clock::now();
    EXPECT_TRUE(r.draw_frame(records));
    const auto submitted = Clock::now();
    // The GPU may start on a frame while draw_frame is still submitting parts of it, so gpu_ms is
    // the time left after draw_frame returned, not all the GPU spent.
    wait_for_gpu(gpu);
    const auto drawn = Clock::now();
    EXPECT_TRUE(r.read_frame());
    const auto done = Clock::now();
    const auto ms = [](auto a, auto b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
    figures.cpu_ms = ms(start, submitted);
    figures.gpu_ms = ms(submitted, drawn);
    figures.read_ms = ms(drawn, done);
    figures.whole_ms = ms(start, done);
    each.push_back(figures);
  }
  // Medians: the machines are shared, and a mean takes in other work's spikes.
  const auto median = [&](double Figures::*field) {
    std::vector<double> values;
    for (const auto& f : each) values.push_back(f.*field);
    std::sort(values.begin(), values.end());
    // With 20 frames this is the eleventh smallest, the upper of the middle two; with 3 it is the
    // second. Each field is sorted by itself, so the medians needn't add up to the whole's median.
    return values[values.size() / 2];
  };
  // Other work can only lengthen a frame, so the shortest is the one least disturbed.
  double cpu_best = each.front().cpu_ms;
  for (const auto& f : each) cpu_best = std::min(cpu_best, f.cpu_ms);
  return {median(&Figures::cpu_ms), median(&Figures::gpu_ms), median(&Figures::read_ms), median(&Figures::whole_ms),
          cpu_best};
}

TEST(FrameBenchmark, DISABLED_Frame1280x720) {
  auto gpu = render::GpuContext::create_offscreen(render::Backends::any);
  ASSERT_TRUE(gpu) << gpu.error();
  std::printf("adapter: %s (%s)\n", gpu->adapter_name.c_str(), gpu->backend_name.c_str());
  struct Case {
    const char* what;
    RendererOptions options;
    int grid, movers;
    bool extras;
    int frames = 20;
  };
  // Counts in the names are the ground's 2 n² triangles and two for each mover: 2 * 45² + 20 =
  // 4,070, and 2 * 141² + 20 = 39,782, given as 40,000.
  const Case cases[] = {
      {"4,070 triangles, 1 sample", {.samples = 1}, 45, 10, false},
      {"4,070 triangles, 4 samples", options_for_rung(0), 45, 10, false},
      {"40,000 triangles, 4 samples", options_for_rung(0), 141, 10, false},
      {"40,000 triangles, shadows, bloom and grade, 4 samples", options_for_rung(0), 141, 10, true},
      {"40,000 triangles, shadows, bloom and grade, upper rung", options_for_rung(1), 141, 10, true},
      {"1,000 moved blocks, 4 samples", options_for_rung(0), 45, 1000, false},
      // Last: a frame of more draws than one submission takes (a single one crashed lavapipe).
      {"40,000 moved blocks, 1 sample", {.samples = 1}, 45, 40000, false, 3},
  };
  for (const auto& c : cases) {
    const auto figures = run(*gpu, c.options, c.grid, c.movers, c.extras, c.frames);
    std::printf("%-56s draw_frame %6.2f ms (best %6.2f), GPU %7.2f ms, read-back %6.2f ms, whole %7.2f ms\n",
                c.what, figures.cpu_ms, figures.cpu_best_ms, figures.gpu_ms, figures.read_ms, figures.whole_ms);
    // Flushed after each case, so the figures already taken are seen even if a later case brings
    // the process down.
    std::fflush(stdout);
  }
}

}  // namespace
