// Figures, not a check (run with --gtest_also_run_disabled_tests): a 480 x 270 opaque canvas that
// changes every tick, carried to the frame renderer as the player carries it: the page's tick (its
// drawing and the capture's copy), the decoding of the take, and the frame drawn (the picture
// uploaded and the quad drawn, without waiting for the GPU), each a mean over 600 ticks after 60;
// and, for scale, a frame that draws nothing, and one that only uploads the picture.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <variant>
#include <vector>

#include "common/format.h"
#include "js/page_host.h"
#include "js/test_page.h"
#include "player/frame_renderer.h"
#include "render/gpu_context.h"
#include "stream/decode.h"

namespace {

const std::string changing_page =
    "<style>body { margin: 0; } canvas { position: absolute; width: 960px; height: 540px; }</style>"
    "<canvas id=\"c\" width=\"480\" height=\"270\"></canvas>"
    "<script src=\"../mur3d.js\"></script><script>"
    "const g = document.getElementById('c').getContext('2d', { alpha: false }); let n = 0;"
    "requestAnimationFrame(function f() { requestAnimationFrame(f); n++;"
    "  g.fillStyle = n & 1 ? '#203040' : '#304050'; g.fillRect(0, 0, 480, 270);"
    "  g.fillStyle = '#ffd27a'; g.fillRect(n % 400, 100, 80, 40); });</script>";

TEST(CarryBenchmark, DISABLED_OpaqueCanvas480x270) {
  auto gpu = render::GpuContext::create_offscreen(render::Backends::any);
  ASSERT_TRUE(gpu) << gpu.error();
  auto renderer = player::FrameRenderer::create(*gpu, {});
  ASSERT_TRUE(renderer) << renderer.error();
  using Clock = std::chrono::steady_clock;
  const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  test_page::on_page_thread([&] {
    auto host = js::PageHost::open(test_page::html_settings(changing_page));
    ASSERT_TRUE(host) << host.error();
    double tick = 0, decode = 0, draw = 0;
    int counted = 0;
    std::vector<stream::DrawRecord> uploaded;  // the last take's records but its quad
    for (int t = 1; t <= 660; ++t) {
      const auto a = Clock::now();
      auto take = host->tick(1000 + 16.0 * t);
      ASSERT_TRUE(take) << take.error();
      const auto b = Clock::now();
      auto records = stream::decode(take->words, take->blobs, take->buffer);
      ASSERT_TRUE(records) << records.error();
      const auto c = Clock::now();
      ASSERT_TRUE(renderer->draw_frame(*records));
      const auto d = Clock::now();
      uploaded.clear();
      for (const auto& record : *records)
        if (!std::holds_alternative<stream::Ui>(record)) uploaded.push_back(record);
      if (t > 60) {
        tick += ms(b - a);
        decode += ms(c - b);
        draw += ms(d - c);
        ++counted;
      }
    }
    // The mean time of 300 frames of the records (-1 when one fails).
    const auto mean = [&](const std::vector<stream::DrawRecord>& records) {
      double sum = 0;
      for (int t = 0; t < 300; ++t) {
        const auto a = Clock::now();
        if (!renderer->draw_frame(records)) return -1.0;
        sum += ms(Clock::now() - a);
      }
      return sum / 300;
    };
    // The frame alone: its view begun and cleared, no picture; then the same frame with the canvas's
    // picture uploaded into its kept texture, but not drawn.
    common::println("a frame that draws nothing: {:.3f} ms",
                 mean({stream::Frame{false, 480, 270, 1}, stream::Begin{.view_height = 270}}));
    common::println("that frame with the canvas's picture uploaded but not drawn: {:.3f} ms", mean(uploaded));
    auto image = renderer->read_frame();
    ASSERT_TRUE(image) << image.error();
    common::println("a take of a 480x270 opaque canvas: the page's tick {:.3f} ms (its drawing and the capture), "
                 "decoding {:.3f} ms, the frame drawn {:.3f} ms; {:.3f} ms in all",
                 tick / counted, decode / counted, draw / counted, (tick + decode + draw) / counted);
  });
}

}  // namespace
