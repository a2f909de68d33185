// A busy studio frame at 1920 × 1080, built and painted again and again: 500 widgets (buttons,
// option cards, text fields, sliders, an open 40-item list) and a log panel of 2,000 wrapped
// lines. Not run by the tests; run it with
//   tools/in-root build/tests/ui/paint/test_ui_paint --gtest_also_run_disabled_tests
//     --gtest_filter='*UiBenchmark*'
// (UI_BENCH_FRAMES sets the number of frames, 300 by default: fewer for a run under callgrind.)
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/format.h"
#include "gpu_target.h"
#include "ui/paint/painter.h"
#include "ui/ui.h"

namespace {

using paint_test::gpu;
using Clock = std::chrono::steady_clock;

constexpr float kWidth = 1920;
constexpr float kHeight = 1080;

// The number is padded to four digits (0000 to 0999), so all entries have the same length and wrap
// alike.
std::string log_text() {
  std::string text;
  // At this panel's width (about 90 characters a line) each entry wraps into two lines.
  for (int i = 0; i < 1000; ++i)
    text += common::format("[{:04}] the bench drew the kit view with 214 draws and 48,211 triangles; "
                        "the scene block was saved into first-game/index.html\n",
                        i);
  // Drops the newline after the last entry, which would otherwise end the text with an empty line.
  text.pop_back();
  return text;
}

// 300 buttons, 48 option cards, 57 text fields, 36 progress bars, 18 sliders, a drop-down with
// its 40 items and the log panel.
void busy_frame(ui::Ui& ui, const std::string& log, std::vector<std::string>& names,
                const std::vector<std::string>& items) {
  // Fifteen a row: button 299 is in column 14 of row 19, at (1130, 656), so the grid ends at y
  // 686, above the cards. The row number relies on i / 15 dropping its remainder before the cast.
  for (int i = 0; i < 300; ++i) {
    const float x = 10 + static_cast<float>(i % 15) * 80;
    const float y = 10 + static_cast<float>(i / 15) * 34;
    (void)ui.button(common::format("button.{}", i), {x, y, 76, 30}, "Button", static_cast<ui::ButtonStyle>(i % 6), i % 7 == 0);
  }
  // Eight a row: card 47 is at (1060, 960) and ends at y 1010, just above the progress bars at
  // 1018.
  for (int i = 0; i < 48; ++i) {
    const float x = 10 + static_cast<float>(i % 8) * 150;
    const float y = 700 + static_cast<float>(i / 8) * 52;
    (void)ui.option_card(common::format("card.{}", i), {x, y, 146, 50}, "Choice", "what it means", i % 5 == 0,
                         i % 9 == 0);
  }
  // Three a row: field 56 is at (1680, 622) and ends at y 652, clear of the drop-down at 660. The
  // index i also picks the name, so names needs at least 57 entries.
  for (int i = 0; i < 57; ++i) {
    const float x = 1220 + static_cast<float>(i % 3) * 230;
    const float y = 10 + static_cast<float>(i / 3) * 34;
    (void)ui.text_field(common::format("field.{}", i), {x, y, 226, 30}, names[static_cast<std::size_t>(i)], "a name");
  }
  for (int i = 0; i < 36; ++i) ui.progress({10 + static_cast<float>(i) * 33, 1018, 30, 12}, 0.6f);
  for (int i = 0; i < 18; ++i) {
    (void)ui.slider(common::format("slider.{}", i), {10 + static_cast<float>(i) * 60, 1045, 56, 20}, 0.5, 0, 1,
                    ui::palette::kAccent);
  }
  ui.log_panel("log", {1220, 700, 680, 370}, log);
  (void)ui.select("pick", {1220, 660, 200, 30}, items, 3);
}

// Times each frame in three spans: building the draw list, recording the paint commands, and
// submitting them until the queue reports the work done. The times are printed and not judged; the
// test fails only if the painter can't be made, a frame's work doesn't finish or the GPU reports
// an error.
TEST(UiBenchmark, DISABLED_ABusyScreenBuiltAndPainted) {
  ui::Ui ui(2);
  auto painter = ui::paint::UiPainter::create(gpu(), ui.font);
  ASSERT_TRUE(painter) << painter.error();
  const wgpu::Texture target = paint_test::target(1920, 1080);
  const std::string log = log_text();
  std::vector<std::string> names(120, "first-game");
  std::vector<std::string> items;
  for (int i = 0; i < 40; ++i) items.push_back(common::format("game {}", i));

  // Open the list, focus a field, scroll the log a little.
  ui::UiInput open;
  // Inside the drop-down's box, which covers x 1220 to 1420 and y 660 to 690. The timed frames
  // send no click of their own.
  open.mouse = {1230, 670};
  open.left_pressed = open.left_released = true;
  ui.begin(kWidth, kHeight, open);
  // This frame lies outside the timed loop, so the cost of the first build isn't in the figures.
  busy_frame(ui, log, names, items);
  (void)ui.end_frame();
  // Must match the id that busy_frame gives its fifth text field, or no field has the focus.
  ui.focus = ui::id_hash("field.4");

  const int kFrames = std::getenv("UI_BENCH_FRAMES") ? std::atoi(std::getenv("UI_BENCH_FRAMES")) : 300;
  std::vector<double> build_ms, draw_ms, gpu_ms;
  for (int frame = 0; frame < kFrames; ++frame) {
    ui::UiInput input;
    input.mouse = {400, 200};
    input.wheel = frame == 0 ? 3 : 0;
    const auto start = Clock::now();
    ui.begin(kWidth, kHeight, input);
    busy_frame(ui, log, names, items);
    (void)ui.end_frame();
    const auto built = Clock::now();
    // The recorded pass doesn't run before Submit, so this span measures the CPU's share of
    // painting.
    const wgpu::CommandEncoder encoder = gpu().device.CreateCommandEncoder();
    painter->draw(gpu(), encoder, target.CreateView(), wgpu::TextureFormat::RGBA8Unorm, 1920, 1080, ui.draw_list, {},
                  ui::paint::ClearColour{5, 7, 6});
    const wgpu::CommandBuffer commands = encoder.Finish();
    const auto drawn = Clock::now();
    gpu().queue.Submit(1, &commands);
    // The callback writes to this local through a reference, so the wait has to return before the
    // loop body ends. Waiting in every frame also keeps one frame's GPU work out of the next one's
    // times.
    bool done = false;
    gpu().wait(gpu().queue.OnSubmittedWorkDone(wgpu::CallbackMode::WaitAnyOnly,
                                              [&](wgpu::QueueWorkDoneStatus, wgpu::StringView) { done = true; }));
    const auto finished = Clock::now();
    ASSERT_TRUE(done);
    const auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
    build_ms.push_back(ms(built - start));
    draw_ms.push_back(ms(drawn - built));
    gpu_ms.push_back(ms(finished - drawn));
  }
  // Takes a copy, so sorting leaves the caller's samples in frame order. With an even count it
  // gives the upper of the two middle values: of 300 samples, v[150].
  const auto median = [](std::vector<double> v) {
    std::ranges::sort(v);
    return v[v.size() / 2];
  };
  const auto best = [](const std::vector<double>& v) { return std::ranges::min(v); };
  // The draw list still holds the last frame, so the batch and byte counts describe that frame
  // alone.
  const std::size_t batches = ui.draw_list.layers[0].batches.size() + ui.draw_list.layers[1].batches.size();
  const std::size_t bytes = ui::paint::join_vertices(ui.draw_list).size();
  // The CPU figure is the sum of two medians, which can differ from the median of each frame's
  // sum.
  std::printf("busy screen 1920x1080, %zu rects noted, median (best) of %d frames: build %.3f (%.3f) ms, paint (draw:"
              " joins, upload, recording) %.3f (%.3f) ms, CPU %.3f ms a frame; %zu batches, %zu vertex bytes (buffer"
              " %llu); GPU pass %.2f (%.2f) ms (lavapipe)\n",
              ui.rects.size(), kFrames, median(build_ms), best(build_ms), median(draw_ms), best(draw_ms),
              median(build_ms) + median(draw_ms), batches, bytes,
              static_cast<unsigned long long>(painter->vertex_buffer_bytes().value_or(0)), median(gpu_ms), best(gpu_ms));
  // Looked at once after the loop, so that the check adds nothing to the measured spans.
  EXPECT_TRUE(gpu().errors->take().empty());
}

}  // namespace
