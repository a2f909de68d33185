/*
 * Takes a real X11 window from SDL through to presented frames, and checks the error for a window
 * that is null. The surface is configured before the first frame; each frame is then drawn, copied
 * into the surface's current texture, submitted and presented, in that order. The GPU objects live
 * in an inner block so that they are gone before the window and SDL are.
 */
#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include "player/frame_renderer.h"
#include "render/gpu_context.h"

namespace {

TEST(WindowSurface, AnX11WindowConfiguresAndPresents) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under with-display.sh";
  // Set before SDL_Init, which is where the video driver is picked.
  SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "x11");
  ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("surface test", 320, 180, 0);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  {
    auto gpu = render::GpuContext::create(window, render::Backends::any);
    ASSERT_TRUE(gpu) << gpu.error();
    ASSERT_TRUE(gpu->surface);
    ASSERT_FALSE(gpu->caps.formats.empty());
    ASSERT_FALSE(gpu->caps.alpha_modes.empty());
    const auto config = render::surface_configuration(*gpu, 320, 180);
    // Xvfb's surface offers BGRA8 sRGB and BGRA8: the plain one is taken.
    EXPECT_FALSE(render::is_srgb(config.format));
    EXPECT_EQ(config.width, 320u);
    gpu->surface.Configure(&config);

    auto renderer = player::FrameRenderer::create(*gpu, player::options_for_rung(0));
    ASSERT_TRUE(renderer) << renderer.error();
    // A frame with nothing drawn in it, on a canvas a tenth of the window's size each way, so
    // present has to enlarge it.
    const std::vector<stream::DrawRecord> records = {
        stream::Frame{.antialias = false, .canvas_width = 32, .canvas_height = 18, .samples = 1},
        stream::Begin{.view_projection = {}, .sky_view_projection = {}, .field_of_view = 1, .view_height = 18,
                      .eye = {}, .fog_colour = {0, 1, 0}}};
    for (int frame = 0; frame < 3; ++frame) {
      ASSERT_TRUE(renderer->draw_frame(records));
      wgpu::SurfaceTexture texture;
      gpu->surface.GetCurrentTexture(&texture);
      // A suboptimal texture can still be drawn into; the other statuses bring none.
      ASSERT_TRUE(texture.status == wgpu::SurfaceGetCurrentTextureStatus::SuccessOptimal ||
                  texture.status == wgpu::SurfaceGetCurrentTextureStatus::SuccessSuboptimal);
      const auto encoder = gpu->device.CreateCommandEncoder();
      renderer->present(encoder, texture.texture, config.format, config.width, config.height);
      const auto commands = encoder.Finish();
      gpu->queue.Submit(1, &commands);
      gpu->surface.Present();
    }
    // Resized, and minimised to nothing: configured again at least 1 x 1, the rest kept.
    auto resized = config;
    render::resize(resized, 640, 0);
    EXPECT_EQ(resized.width, 640u);
    EXPECT_EQ(resized.height, 1u);
    EXPECT_EQ(resized.format, config.format);
    gpu->surface.Configure(&resized);
    // Taken after the second Configure, so errors from the frames and from both configurations
    // count.
    EXPECT_TRUE(gpu->errors->take().empty());
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
}

TEST(WindowSurface, NoWindowGivesTheSurfaceError) {
  // No SDL set-up is needed: the null window has to be refused with a text.
  const auto gpu = render::GpuContext::create(nullptr, render::Backends::any);
  ASSERT_FALSE(gpu);
  EXPECT_TRUE(gpu.error().starts_with("no surface for the window: ")) << gpu.error();
}

}  // namespace
