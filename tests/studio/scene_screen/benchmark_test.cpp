// Benchmarks, not run by the tests (--gtest_also_run_disabled_tests): a big scene of every kind
// filled in over the view's frames; the studio's frame on the scene screen while a handle is
// dragged among 500 and among 2000 things, of one of them or of a group holding them all:
// everything the window thread does for it but the painting, the interface, the panels, the
// view's handles, the editor's step, and the bench's share (the things sent, its boxes asked, the
// camera, the bench's tick), with no GPU and with the bench drawing on the machine's GPU. The four
// studios of a drag run side by side, their frames interleaved in blocks, so that a busy machine
// weighs on each alike; each prints its median frame and the GPU buffers and textures made once
// the drag was under way (none is the aim).
#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/benchmark_scene.h"
#include "editor/handles.h"
#include "js/big_stack.h"
#include "render/gpu_context.h"
#include "render/objects_made.h"
#include "studio/driver.h"
#include "studio/games_folder.h"
#include "studio/scene_screen/scene_screen.h"
#include "val/write.h"
#include "support/median.h"

namespace {

using test_support::median;

using Clock = std::chrono::steady_clock;

double thread_cpu_ms() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// One studio on the scene screen with `count` things, a handle of one of them grabbed; `under_one`
// puts every group under the first, and the drag is of that group, so that it moves them all.
class Drag {
 public:
  Drag(std::shared_ptr<render::GpuContext> gpu, editor::ThingId count, bool under_one)
      : count_(count), gpu_(gpu != nullptr) {
    studio_test::add_game(temp_, "games", "kova", studio_test::page("Kova", studio_test::block("scene", "")));
    Result<studio::Studio> made = studio::Studio::create(std::move(gpu), temp_.path() / "app");
    EXPECT_TRUE(made) << made.error();
    studio_.emplace(std::move(*made));
    studio::Studio& studio = *studio_;
    EXPECT_TRUE(studio.open_games_folder(temp_.path() / "games"));
    studio.screen = studio::StudioScreen::scene;
    editor::ModelBoxes boxes;
    editor::Scene big = benchmark_scene::big_scene(count, boxes);
    if (under_one) {
      for (editor::Thing& thing : big.things) {
        if (!thing.kit && thing.parent == 0 && thing.id != 1) thing.parent = 1;
      }
    }
    const editor::ThingId id = under_one ? 1 : count - 1;
    studio.scene.things = big.things;
    studio.scene.saved = big.things;
    studio.scene.model_boxes = boxes;
    studio.scene.selection = id;
    studio.scene.frame_selection();
    driver_.emplace(studio, 1, 1920, 1080);
    driver_->frame();
    driver_->frame();

    // Grabs the x arrow in its middle.
    const ui::Rect view = *driver_->rect("scene.view");
    const auto shapes = editor::handle_shapes(studio.scene, id, editor::SceneTool::move, studio.scene.camera,
                                              view.width, view.height);
    EXPECT_EQ(shapes.size(), 3u);
    if (shapes.size() != 3) return;
    grab_ = {view.x + static_cast<float>((shapes[0].from.x + shapes[0].to.x) / 2),
             view.y + static_cast<float>((shapes[0].from.y + shapes[0].to.y) / 2)};
    ui::UiInput press = studio_test::Driver::at(grab_);
    press.left_pressed = press.left_down = true;
    driver_->frame(press);
    EXPECT_TRUE(studio.scene.handle_drag);
  }

  // `frames` frames of the drag, a pixel further each; each frame's time is kept when `timed`,
  // and what was made on the GPU in them is counted.
  void run(int frames, bool timed) {
    studio::Studio& studio = *studio_;
    const render::ObjectsMade before = render::objects_made();
    for (int i = 0; i < frames; ++i) {
      ++step_;
      ui::UiInput held = studio_test::Driver::at({grab_.x + static_cast<float>(step_ % 100), grab_.y});
      held.left_down = true;
      const double cpu = thread_cpu_ms();
      const Clock::time_point start = Clock::now();
      driver_->frame(held);
      if (timed) {
        wall_.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        cpu_.push_back(thread_cpu_ms() - cpu);
      }
      // As the window does after presenting; and one frame on the GPU at a time, as a swap chain
      // keeps it, outside the time.
      if (studio.gpu) {
        studio.gpu->instance.ProcessEvents();
        (void)studio.gpu->wait(studio.gpu->queue.OnSubmittedWorkDone(
            wgpu::CallbackMode::WaitAnyOnly, [](wgpu::QueueWorkDoneStatus, wgpu::StringView) {}));
      }
    }
    const render::ObjectsMade after = render::objects_made();
    if (timed) {
      made_.buffers += after.buffers - before.buffers;
      made_.textures += after.textures - before.textures;
    }
  }

  bool dragging() const { return studio_->scene.handle_drag.has_value(); }
  editor::ThingId count() const { return count_; }
  bool gpu() const { return gpu_; }
  double wall() const { return median(wall_); }
  double cpu() const { return median(cpu_); }
  const render::ObjectsMade& made() const { return made_; }

 private:
  TempFolder temp_;
  editor::ThingId count_;
  bool gpu_;
  std::optional<studio::Studio> studio_;
  std::optional<studio_test::Driver> driver_;
  ui::Point grab_{};
  int step_ = 0;
  std::vector<double> wall_, cpu_;
  render::ObjectsMade made_;
};

void time_drags(bool under_one) {
  js::run_on_big_stack([under_one] {
    auto gpu = render::GpuContext::create_offscreen(render::Backends::any);
    ASSERT_TRUE(gpu) << gpu.error();
    std::printf("adapter: %s (%s)\n", gpu->adapter_name.c_str(), gpu->backend_name.c_str());
    const auto shared = std::make_shared<render::GpuContext>(std::move(*gpu));
    std::vector<std::unique_ptr<Drag>> drags;
    for (const bool on_gpu : {false, true}) {
      for (const editor::ThingId count : {500u, 2000u}) {
        drags.push_back(std::make_unique<Drag>(on_gpu ? shared : nullptr, count, under_one));
        ASSERT_TRUE(drags.back()->dragging());
      }
    }
    // A few frames to settle (the bench's first sets, the GPU's first buffers), then blocks of
    // frames taken in turn.
    for (const auto& drag : drags) drag->run(10, false);
    for (int round = 0; round < 8; ++round) {
      for (const auto& drag : drags) drag->run(15, true);
    }
    for (const auto& drag : drags) {
      ASSERT_TRUE(drag->dragging());
      std::printf("a handle drag of %s among %4u things, %-24s %7.2f ms a frame (%7.2f ms of the window "
                  "thread's CPU), %llu buffers and %llu textures made in %d frames\n",
                  under_one ? "a group holding them all" : "one of them", drag->count(),
                  drag->gpu() ? "the bench drawing on the GPU:" : "no GPU:", drag->wall(), drag->cpu(),
                  static_cast<unsigned long long>(drag->made().buffers),
                  static_cast<unsigned long long>(drag->made().textures), 8 * 15);
    }
    for (std::size_t i = 0; i + 1 < drags.size(); i += 2) {
      std::printf("2000 against 500 things, %s: %.2f times the frame\n",
                  drags[i]->gpu() ? "the bench drawing on the GPU" : "no GPU",
                  drags[i + 1]->wall() / std::max(drags[i]->wall(), 1e-9));
    }
  });
}

// `count` things of the scene builder's 26 kinds in turn, every other with a seed of its own (as
// the inspector's seed buttons give them), spread over a square.
std::vector<editor::Thing> every_kind(editor::ThingId count) {
  static constexpr const char* kKinds[26] = {
      "fir",          "birch",       "oak",         "crooked",     "dead",       "pine",       "palm",
      "rock",         "columns",     "house-frame", "house-logs",  "house-stone", "house-planks", "tower-block",
      "tower-tower",  "tower-shed",  "hut",         "lighthouse",  "buoy",       "barrel",     "crate",
      "woodpile",     "bench",       "lamp",        "car",         "cube"};
  std::vector<editor::Thing> things;
  for (editor::ThingId id = 1; id <= count; ++id) {
    editor::Thing thing;
    thing.id = id;
    thing.kit = kKinds[id % 26];
    thing.name = *thing.kit;
    thing.seed = id % 2 == 0 ? id : 1;
    thing.at = {static_cast<double>(id % 100) * 8 - 400, 0, static_cast<double>(id / 100) * 8 - 400};
    things.push_back(thing);
  }
  return things;
}

// The scene view opened on 5,000, 7,500 and 10,000 things of every kind, with no GPU and with
// the bench drawing on the machine's GPU (each frame's GPU work waited for after it, as a swap
// chain keeps one frame on the GPU): how long until every model is built (the view shows what is
// built so far meanwhile), the frames drawn in that time, their median and longest (the GPU's
// wait apart), and the window thread's CPU a frame.
// One studio on the scene view of `count` things of every kind, its frames run until the bench
// has built every model; prints what they took.
void fill_in(const std::shared_ptr<render::GpuContext>& gpu, editor::ThingId count) {
  TempFolder temp;
  studio_test::add_game(temp, "games", "kova", studio_test::page("Kova", studio_test::block("scene", "")));
  Result<studio::Studio> opened = studio::Studio::create(gpu, temp.path() / "app");
  ASSERT_TRUE(opened) << opened.error();
  studio::Studio& studio = *opened;
  ASSERT_TRUE(studio.open_games_folder(temp.path() / "games"));
  studio.screen = studio::StudioScreen::scene;
  studio.scene.things = every_kind(count);
  studio.scene.saved = studio.scene.things;
  studio_test::Driver driver(studio, 1, 1920, 1080);
  const auto building = [&] {
    const val::JsonValue* left = studio.scene_state.get("building");
    return left != nullptr ? left->as_number().value_or(0) : 0;
  };
  std::vector<double> frames, cpu;
  const Clock::time_point start = Clock::now();
  do {
    const double used = thread_cpu_ms();
    const Clock::time_point began = Clock::now();
    driver.frame();
    frames.push_back(std::chrono::duration<double, std::milli>(Clock::now() - began).count());
    cpu.push_back(thread_cpu_ms() - used);
    if (gpu) {
      gpu->instance.ProcessEvents();
      (void)gpu->wait(gpu->queue.OnSubmittedWorkDone(wgpu::CallbackMode::WaitAnyOnly,
                                                     [](wgpu::QueueWorkDoneStatus, wgpu::StringView) {}));
    }
  } while (building() > 0 && !studio.status_warning);
  const double whole = std::chrono::duration<double>(Clock::now() - start).count();
  EXPECT_FALSE(studio.status_warning) << studio.status.value_or("");
  const val::JsonValue* tris = studio.scene_state.get("tris");
  std::printf("%5u things, %-12s every model built in %.2f s over %zu frames, a frame %.1f ms median, %.1f ms at "
              "most, %.1f ms of the window thread's CPU median; %s triangles\n",
              count, gpu ? "on the GPU:" : "no GPU:", whole, frames.size(), median(frames),
              *std::ranges::max_element(frames), median(cpu), tris ? val::to_script(*tris).c_str() : "no");
  std::fflush(stdout);
}

TEST(SceneScreenBenchmark, DISABLED_ASceneOfEveryKindFilledInOverFrames) {
  js::run_on_big_stack([] {
    auto made = render::GpuContext::create_offscreen(render::Backends::any);
    ASSERT_TRUE(made) << made.error();
    std::printf("adapter: %s (%s)\n", made->adapter_name.c_str(), made->backend_name.c_str());
    const auto gpu = std::make_shared<render::GpuContext>(std::move(*made));
    for (const bool on_gpu : {false, true}) {
      for (const editor::ThingId count : {5000u, 7500u, 10000u}) fill_in(on_gpu ? gpu : nullptr, count);
    }
  });
}

TEST(SceneScreenBenchmark, DISABLED_AFrameOfAHandleDragAmongFiveHundredAndTwoThousandThings) { time_drags(false); }

TEST(SceneScreenBenchmark, DISABLED_AFrameOfAHandleDragOfAGroupHoldingThemAll) { time_drags(true); }

}  // namespace
