// Figures of the bench, not tests: run with
//   tools/in-root build/tests/studio/test_studio --gtest_also_run_disabled_tests --gtest_filter='BenchBenchmark.*'
// A bench frame's window-thread CPU on the machine's GPU (lavapipe here), and how long the bench's
// script takes to answer a chosen thing's state and to open a game of 4 looks and 12 poses.
#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/format.h"
#include "games_folder.h"
#include "js/big_stack.h"
#include "maker/text/blocks.h"
#include "render/gpu_context.h"
#include "studio/bench.h"
#include "support/files.h"
#include "support/median.h"
#include "val/write.h"

namespace {

using studio_test::kBodiesGame;

using test_support::median;

namespace fs = std::filesystem;
using studio_test::add_game;

double thread_cpu_ms() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double wall_ms(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The median window-thread CPU of a bench frame of the view, after a few to warm up.
double frame_cpu(studio::Studio& studio, studio::StudioScreen view) {
  std::vector<double> each;
  for (int i = 0; i < 60; ++i) {
    const double before = thread_cpu_ms();
    studio::bench_frame(studio, view, 1280, 720);
    if (i >= 10) each.push_back(thread_cpu_ms() - before);
  }
  return median(each);
}

TEST(BenchBenchmark, DISABLED_FramesAndAnswers) {
  js::run_on_big_stack([] {
    auto gpu = render::GpuContext::create_offscreen(render::Backends::any);
    ASSERT_TRUE(gpu) << gpu.error();
    std::printf("adapter: %s (%s)\n", gpu->adapter_name.c_str(), gpu->backend_name.c_str());
    TempFolder temp;
    add_game(temp, "games", "bodies", read_file_text(kBodiesGame));
    Result<studio::Studio> made =
        studio::Studio::create(std::make_shared<render::GpuContext>(std::move(*gpu)), temp.path() / "app");
    ASSERT_TRUE(made) << made.error();
    studio::Studio& studio = *made;
    ASSERT_TRUE(studio.open_games_folder(temp.path() / "games"));
    studio.setup.set("floor", "pi3");

    (void)studio::bench_ask(studio, "KRBench.kit.set({ thing: 'house-frame', detail: 1 })");
    std::printf("a kit bench frame, a house at 360 lines:    %6.2f ms of window-thread CPU\n", frame_cpu(studio, studio::StudioScreen::kit));
    (void)studio::bench_ask(studio, "KRBench.poses.set({ lineup: true, playing: false })");
    std::printf("a poses bench frame, a line-up of five:     %6.2f ms of window-thread CPU\n", frame_cpu(studio, studio::StudioScreen::poses));
    EXPECT_TRUE(studio.bench_picture_drawn);

    // Every thing of the kit chosen in turn at detail 2: the slowest answer, then as rows of five.
    double slowest = 0, slowest_row = 0;
    std::string which, which_row;
    const Result<val::JsonValue> ids = studio::bench_ask(studio, "KRBench.kitIds().map((r) => r[0])");
    ASSERT_TRUE(ids);
    for (const bool row : {false, true}) {
      (void)studio::bench_ask(studio, common::format("KRBench.kit.set({{ row: {}, detail: 2 }})", row));
      for (const val::JsonValue& id : *ids->as_array()) {
        const double ms = wall_ms([&] {
          (void)studio::bench_ask(studio, common::format("KRBench.kit.set({{ thing: {} }})", val::to_script(id)));
        });
        double& worst = row ? slowest_row : slowest;
        if (ms > worst) {
          worst = ms;
          (row ? which_row : which) = *id.as_string();
        }
      }
    }
    std::printf("the slowest chosen thing's state:           %6.2f ms (%s)\n", slowest, which.c_str());
    std::printf("the slowest row of five's state:            %6.2f ms (%s)\n", slowest_row, which_row.c_str());

    // A game of 4 looks and 12 poses, opened as the studio opens a game (its look's poses baked).
    std::string poses = "const POSES = {\n";
    for (int i = 1; i <= 12; ++i) poses += common::format("  walk{}: {{ legR: [{}, 0, 0], armL: [0.2, 0.1, 0] }},\n", i, i * 0.05);
    poses += "};";
    std::string page = read_file_text(kBodiesGame);
    const std::vector<text::PageBlock> blocks = text::read_blocks(page);
    const auto& block = *std::ranges::find(blocks, "poses", &text::PageBlock::name);
    page.replace(block.start, block.end - block.start, "\n" + poses + "\n");
    page.replace(page.find("cog: { skin: 0x6a7078 }, "), std::string("cog: { skin: 0x6a7078 }, ").size(), "");
    std::vector<double> opens;
    for (int i = 0; i < 5; ++i) {
      opens.push_back(wall_ms([&] { ASSERT_TRUE(studio::bench_open_game(*studio.bench, "Bodies", page, false, "pi3")); }));
    }
    std::printf("opening a game of 4 looks and 12 poses:     %6.2f ms\n", median(opens));
  });
}

}  // namespace
