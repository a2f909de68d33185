// A 2D canvas carried by the capture and drawn by the frame renderer off-screen: the frame reads
// back as the canvas, pixel for pixel, and the present pass lays it, scaled by whole pixels, over
// the page's background where the page places it.
#include <gtest/gtest.h>

#include <string>

#include "js/page_host.h"
#include "js/test_page.h"
#include "player/frame_renderer.h"
#include "render/gpu_context.h"
#include "render/read_back.h"
#include "stream/decode.h"

namespace {

// An 8 x 4 opaque canvas of scattered colours, shown at (8, 4) at twice its size on a 64 x 32 page.
const std::string scattered_page =
    "<style>body { margin: 0; background: #204060; }"
    " canvas { position: absolute; left: 8px; top: 4px; width: 16px; height: 8px; }</style>"
    "<canvas id=\"c\" width=\"8\" height=\"4\"></canvas>"
    "<script src=\"../mur3d.js\"></script><script>"
    "const g = document.getElementById('c').getContext('2d', { alpha: false }), img = g.createImageData(8, 4);"
    "for (let i = 0; i < 32; i++) img.data.set([(i * 37) & 255, (i * 91 + 13) & 255, (i * 53 + 200) & 255, 255], i * 4);"
    "g.putImageData(img, 0, 0);</script>";

std::array<int, 3> at(const render::FrameImage& image, std::uint32_t x, std::uint32_t y) {
  const std::size_t i = (std::size_t{y} * image.width + x) * 3;
  return {image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]};
}

// Three takes: the page as it loads, then with one pixel changed, then at a new size.
std::vector<std::vector<stream::DrawRecord>> takes() {
  std::vector<std::vector<stream::DrawRecord>> out;
  test_page::on_page_thread([&] {
    auto host = js::PageHost::open(test_page::html_settings(scattered_page));
    ASSERT_TRUE(host) << host.error();
    host->state().screen = {64, 32, 1};
    for (const char* change : {"0", "(g.fillStyle = '#ff00ff', g.fillRect(7, 3, 1, 1), 0)", "g.canvas.height = 2"}) {
      ASSERT_TRUE(host->ask(change));
      auto take = host->tick(1016 + 16.0 * static_cast<double>(out.size()));
      ASSERT_TRUE(take) << take.error();
      auto decoded = stream::decode(take->words, take->blobs, take->buffer);
      ASSERT_TRUE(decoded) << decoded.error();
      out.push_back(std::move(*decoded));
    }
  });
  return out;
}

TEST(CanvasCarryDrawn, ReadsBackAsTheCanvasOverThePagesBackground) {
  const auto all = takes();
  ASSERT_EQ(all.size(), 3u);
  const auto& records = all[0];

  auto gpu = render::GpuContext::create_offscreen(render::Backends::any);
  ASSERT_TRUE(gpu) << gpu.error();
  auto renderer = player::FrameRenderer::create(*gpu, {});
  ASSERT_TRUE(renderer) << renderer.error();
  ASSERT_TRUE(renderer->draw_frame(records));
  auto frame = renderer->read_frame();
  ASSERT_TRUE(frame) << frame.error();
  ASSERT_EQ(frame->width, 8u);
  ASSERT_EQ(frame->height, 4u);
  for (std::uint32_t i = 0; i < 32; ++i) {
    const std::array<int, 3> want{static_cast<int>((i * 37) & 255), static_cast<int>((i * 91 + 13) & 255),
                                  static_cast<int>((i * 53 + 200) & 255)};
    EXPECT_EQ(at(*frame, i % 8, i / 8), want) << "pixel " << i;
  }

  // The window twice the page: the canvas at (16, 8), each of its pixels a 4 x 4 square.
  wgpu::TextureDescriptor descriptor;
  descriptor.size = {128, 64, 1};
  descriptor.format = wgpu::TextureFormat::RGBA8Unorm;
  descriptor.usage = wgpu::TextureUsage::RenderAttachment | wgpu::TextureUsage::CopySrc;
  const wgpu::Texture window = gpu->device.CreateTexture(&descriptor);
  const wgpu::CommandEncoder encoder = gpu->device.CreateCommandEncoder();
  renderer->present(encoder, window, descriptor.format, 128, 64);
  const wgpu::CommandBuffer commands = encoder.Finish();
  gpu->queue.Submit(1, &commands);
  auto shown = render::read_texture(*gpu, window, 128, 64);
  ASSERT_TRUE(shown) << shown.error();
  for (std::uint32_t y = 0; y < 4; ++y)
    for (std::uint32_t x = 0; x < 8; ++x)
      for (std::uint32_t d : {0u, 3u}) EXPECT_EQ(at(*shown, 16 + 4 * x + d, 8 + 4 * y + d), at(*frame, x, y));
  const std::array<int, 3> background{0x20, 0x40, 0x60};
  EXPECT_EQ(at(*shown, 15, 8), background);
  EXPECT_EQ(at(*shown, 48, 30), background);
  EXPECT_EQ(at(*shown, 100, 60), background);

  // The picture sent again, changed and then at a new size, is drawn as sent.
  ASSERT_TRUE(renderer->draw_frame(all[1]));
  auto changed = renderer->read_frame();
  ASSERT_TRUE(changed) << changed.error();
  EXPECT_EQ(at(*changed, 7, 3), (std::array<int, 3>{255, 0, 255}));
  EXPECT_EQ(at(*changed, 6, 3), at(*frame, 6, 3));
  ASSERT_TRUE(renderer->draw_frame(all[2]));
  auto smaller = renderer->read_frame();
  ASSERT_TRUE(smaller) << smaller.error();
  EXPECT_EQ(smaller->height, 2u);
  EXPECT_EQ(at(*smaller, 7, 1), (std::array<int, 3>{0, 0, 0}));
  const auto errors = gpu->errors->take();
  EXPECT_TRUE(errors.empty()) << errors.front();
}

}  // namespace
