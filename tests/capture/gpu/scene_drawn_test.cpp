// The fixture scene's takes, decoded, drawn by the frame renderer one after another as the player
// draws them: every frame is accepted, the GPU reports nothing, and the pictures land where the
// page put them (the sky picture made again in the third frame shows in place of the first).
#include <gtest/gtest.h>

#include "capture/scene_run.h"
#include "player/frame_renderer.h"
#include "render/gpu_context.h"

namespace {

using namespace capture_test;

struct Rgb {
  int r, g, b;
};

Rgb pixel(const render::FrameImage& image, std::uint32_t x, std::uint32_t y) {
  const std::size_t at = (std::size_t{y} * image.width + x) * 3;
  return {image.pixels[at], image.pixels[at + 1], image.pixels[at + 2]};
}

TEST(CaptureSceneDrawn, EveryTakeDrawsAndTheSkyFollowsItsPicture) {
  const SceneRun run = run_scene(3);
  ASSERT_EQ(run.frames.size(), 3u);

  auto gpu = render::GpuContext::create_offscreen(render::Backends::any);
  ASSERT_TRUE(gpu) << gpu.error();
  auto renderer = player::FrameRenderer::create(*gpu, {});
  ASSERT_TRUE(renderer) << renderer.error();

  std::vector<render::FrameImage> images;
  for (std::size_t t = 0; t < run.frames.size(); ++t) {
    auto drawn = renderer->draw_frame(run.frames[t]);
    ASSERT_TRUE(drawn) << "frame " << t + 1 << ": " << drawn.error();
    auto image = renderer->read_frame();
    ASSERT_TRUE(image) << "frame " << t + 1 << ": " << image.error();
    EXPECT_EQ(image->width, 320u);
    EXPECT_EQ(image->height, 180u);
    images.push_back(std::move(*image));
    const auto errors = gpu->errors->take();
    EXPECT_TRUE(errors.empty()) << "frame " << t + 1 << ": " << errors.front();
  }

  // The top row looks just above the horizon, past the ground: the dome with the sky picture,
  // red in the first two frames and blue once the page made it again.
  for (std::size_t t : {std::size_t{0}, std::size_t{1}}) {
    const Rgb sky = pixel(images[t], 4, 0);
    EXPECT_GT(sky.r, 200) << "frame " << t + 1;
    EXPECT_LT(sky.b, 80) << "frame " << t + 1;
  }
  const Rgb blue = pixel(images[2], 4, 0);
  EXPECT_GT(blue.b, 200);
  EXPECT_LT(blue.r, 80);

  // The bottom middle looks down at the green ground a few metres away.
  for (const auto& image : images) {
    const Rgb ground = pixel(image, 160, 175);
    EXPECT_GT(ground.g, ground.r);
    EXPECT_GT(ground.g, ground.b);
  }
}

}  // namespace
