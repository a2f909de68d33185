// Benchmarks of Mur3D's world building in the real page host (disabled; run them by hand):
//   tools/in-root build/tests/engines/test_engines_in_page --gtest_also_run_disabled_tests
//     --gtest_filter='*WorldBench*'
// The kit's 49 bench builds, each timed on its own (targets: each under 25 ms, all under 400 ms),
// and a 512 m land streamed at 32 m chunks and crossed at 30 m/s for 600 frames (no update over 4 ms).
// With --gtest_filter='*RayBench*': the grid renderer's whole frame in the player.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <time.h>

#include "js/binding.h"
#include "js/test_page.h"
#include "support/median.h"

namespace {

using test_support::median;

const std::filesystem::path world_suites = std::filesystem::path(KESTRUNE_SOURCE_DIR) / "tests/engines/js";

std::string text_of(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

double millis_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The page thread's own processor time: on a machine shared with other builds the wall clock
// also counts the time the thread waited for a core.
double thread_millis() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

TEST(WorldBench, DISABLED_KitBuilds) {
  test_page::on_page_thread([] {
    auto host = js::PageHost::open(test_page::html_settings("<script src=\"../mur3d.js\"></script>"));
    ASSERT_TRUE(host) << host.error();
    ASSERT_TRUE(js::eval_named(host->context(), text_of(world_suites / "kit_lines.js"), "kit_lines.js"));
    // Every build by number: the thing at each of its details.
    ASSERT_TRUE(js::eval_named(host->context(), R"(
      window.benchBuilds = KIT_LINES.flatMap((r, i) => (r[3] ? [0, 1, 2] : [1]).map((d) => [i, d]));
      window.benchBuild = function (k) {
        const [i, d] = benchBuilds[k], b = kitBuild(KIT_LINES[i][1], 1, d);
        return KIT_LINES[i][0] + ' ' + d + ': ' + (b.m.n + b.glow.n) + ' vertices';
      };
      benchBuild(0);)", "bench"));
    auto count = host->ask("benchBuilds.length");
    ASSERT_TRUE(count) << count.error();
    const int n = std::stoi(*count);
    double total = 0, worst = 0, total_cpu = 0, worst_cpu = 0;
    std::string worst_name;
    for (int k = 0; k < n; ++k) {
      const auto start = std::chrono::steady_clock::now();
      const double cpu_start = thread_millis();
      auto built = host->ask("benchBuild(" + std::to_string(k) + ")");
      const double cpu = thread_millis() - cpu_start;
      const double ms = millis_since(start);
      ASSERT_TRUE(built) << built.error();
      std::printf("%-40s %7.2f ms (processor %7.2f ms)\n", built->c_str(), ms, cpu);
      total += ms;
      total_cpu += cpu;
      worst_cpu = std::max(worst_cpu, cpu);
      if (ms > worst) {
        worst = ms;
        worst_name = *built;
      }
    }
    std::printf("%d builds: %.1f ms in all, the slowest %.2f ms (%s); processor time %.1f ms in all, %.2f at most\n", n,
                total, worst, worst_name.c_str(), total_cpu, worst_cpu);
  });
}

TEST(WorldBench, DISABLED_StreamCrossing) {
  test_page::on_page_thread([] {
    auto host = js::PageHost::open(test_page::html_settings("<canvas id=\"c\"></canvas><script src=\"../mur3d.js\"></script>"));
    ASSERT_TRUE(host) << host.error();
    // A 512 m land of 2 m cells; each 32 m chunk is built four rows of cells a step, smooth-shaded.
    const char* setup = R"(
      const { Land, Stream, GL } = Mur3D;
      const land = new Land(512, 256, 0);
      land.fill((x, z) => 8 * Math.sin(x * 0.013) * Math.cos(z * 0.017) + 3 * Math.sin(x * 0.05 + z * 0.03));
      const col = (h, steep) => (steep > 0.3 ? 0x8a7a6a : h > 4 ? 0x6a9a4a : 0x4a8a3a);
      const g3 = new GL(document.getElementById('c'));
      const light = { sun: [0.4, 0.8, 0.3], sunCol: 0xffe6cc, amb: 0x4d5966, ground: 0x333333 };
      const stream = new Stream({ cell: 32, near: 2, keep: 1, light: light,
        has: (ix, iz) => ix >= -8 && ix < 8 && iz >= -8 && iz < 8,
        build(c, base, glow, step) {
          const i0 = (c.ix + 8) * 16, j0 = (c.iz + 8) * 16 + step * 4;
          land.part(base, i0, j0, i0 + 16, j0 + 4, col, { soft: true });
          return step >= 3;
        } });
      stream.fill(g3, -240, 0);
      window.crossing = { stream: stream, g3: g3, x: -240 };
      // Answers what the step did: the state of the chunk being made, or -1 for nothing.
      window.crossStep = function () {
        const was = stream.job ? stream.job.state : -1;
        crossing.x += 30 / 60;
        stream.update(g3, crossing.x, 0);
        return was;
      };
    )";
    auto ready = js::eval_named(host->context(), setup, "setup");
    ASSERT_TRUE(ready) << ready.error();
    double worst = 0, total = 0, worst_cpu = 0, total_cpu = 0;
    // The longest processor time of a step that chose a job, emptied, built, lit and uploaded.
    std::array<double, 5> worst_by_kind{};
    for (int f = 0; f < 600; ++f) {
      const auto start = std::chrono::steady_clock::now();
      const double cpu_start = thread_millis();
      auto step = host->ask("crossStep()");
      const double cpu = thread_millis() - cpu_start;
      const double ms = millis_since(start);
      ASSERT_TRUE(step) << step.error();
      worst = std::max(worst, ms);
      total += ms;
      worst_cpu = std::max(worst_cpu, cpu);
      total_cpu += cpu;
      const auto kind = static_cast<std::size_t>(std::clamp(std::stoi(*step) + 1, 0, 4));
      worst_by_kind[kind] = std::max(worst_by_kind[kind], cpu);
    }
    auto made = host->ask("crossing.stream.made + ' chunks made, ' + crossing.stream.list.length + ' open'");
    ASSERT_TRUE(made);
    std::printf("600 frames at 30 m/s: %s; update %.3f ms on average, %.3f ms at most (processor time: %.3f, %.3f)\n",
                made->c_str(), total / 600, worst, total_cpu / 600, worst_cpu);
    std::printf("the longest processor time of a step: choosing %.3f, emptying %.3f, building %.3f, lighting %.3f,"
                " uploading %.3f ms\n", worst_by_kind[0], worst_by_kind[1], worst_by_kind[2], worst_by_kind[3],
                worst_by_kind[4]);
  });
}

// The grid renderer's frame in the player: the fixture world at 192 x 108 (rung 2, which planRay
// picks for the page host on this machine) along one camera path, shown on the 2D screen at
// 640 x 360 (a 1280 x 720 window). Medians of 300 frames of render + flush, of present (the crisp
// upscale) with the take that carries the canvas, and of the whole (targets: under 12 ms, of which
// present and carry under 4 ms), in processor time and on the wall clock.
TEST(RayBench, DISABLED_PlayerFrame) {
  test_page::on_page_thread([] {
    auto host = js::PageHost::open(
        test_page::html_settings("<canvas id=\"c\"></canvas><canvas id=\"gl\"></canvas><script src=\"../mur3d.js\"></script>"));
    ASSERT_TRUE(host) << host.error();
    ASSERT_TRUE(js::eval_named(host->context(), text_of(world_suites / "ray_world.js"), "ray_world.js"));
    auto ready = js::eval_named(host->context(), R"(
      const screen = new Mur3D.Screen(document.getElementById('c'), document.getElementById('gl'), false);
      screen.size(192, 108, 640, 360);
      const world = RayWorld.build(192, 108);
      world.ray.size(192, 108, screen.u32);
      const cam = { x: 2.5, y: 7.5, z: 0.5, a: 0, pitch: 0, fov: 1.4 };
      let frame = 0;
      window.drawFrame = function () {
        cam.x = 2.5 + 6 * (frame / 300);
        cam.a = -0.6 + 1.8 * (frame / 300);
        frame++;
        RayWorld.draw(world, cam);
      };
      window.showFrame = function () { screen.present(0, 0); };
    )", "setup");
    ASSERT_TRUE(ready) << ready.error();
    std::vector<double> drawn, shown, whole, drawn_cpu, shown_cpu, whole_cpu;
    for (int f = 0; f < 300; ++f) {
      const auto start = std::chrono::steady_clock::now();
      const double cpu_start = thread_millis();
      auto drew = host->ask("drawFrame(), 0");
      ASSERT_TRUE(drew) << drew.error();
      const double cpu_drawn = thread_millis();
      const double wall_drawn = millis_since(start);
      auto showed = host->ask("showFrame(), 0");
      ASSERT_TRUE(showed) << showed.error();
      auto take = host->tick(1000 + 16.0 * f);
      ASSERT_TRUE(take) << take.error();
      ASSERT_TRUE(take->frame) << "the canvas carried";
      const double cpu_end = thread_millis();
      const double wall = millis_since(start);
      drawn.push_back(wall_drawn);
      shown.push_back(wall - wall_drawn);
      whole.push_back(wall);
      drawn_cpu.push_back(cpu_drawn - cpu_start);
      shown_cpu.push_back(cpu_end - cpu_drawn);
      whole_cpu.push_back(cpu_end - cpu_start);
    }
    std::printf("192x108 on 640x360: render + flush %.2f ms, present + take %.2f ms, whole frame %.2f ms"
                " (wall clock %.2f, %.2f, %.2f)\n", median(drawn_cpu), median(shown_cpu), median(whole_cpu), median(drawn),
                median(shown), median(whole));
  });
}

}  // namespace
