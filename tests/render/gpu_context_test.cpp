/*
 * Opens GPU devices without a window and checks their limits, the surface choices, shader
 * compilation and texture read-back. Each test that needs a device opens its own and stops with
 * the error's text when there is none, so a machine without an adapter fails here. The surface
 * rules run mostly on plain values, with a context filled by hand. The compile and read-back tests
 * end by taking the device's collected errors, so a GPU error that no return value showed still
 * fails them.
 */
#include <gtest/gtest.h>

#include "render/gpu_context.h"
#include "render/program.h"
#include "render/read_back.h"

namespace {

TEST(GpuContext, OffscreenDeviceHasTheRequestedLimits) {
  auto gpu = render::GpuContext::create_offscreen(render::Backends::any);
  ASSERT_TRUE(gpu) << gpu.error();
  EXPECT_FALSE(gpu->surface);
  EXPECT_TRUE(gpu->device);
  EXPECT_TRUE(gpu->queue);
  EXPECT_FALSE(gpu->adapter_name.empty());
  EXPECT_EQ(gpu->backend_name, "Vulkan");
  // Compared for equality, unlike the two floors below: uniform buffer offsets must be multiples
  // of this, so offsets laid out in steps of 256 fit.
  EXPECT_EQ(gpu->limits.minUniformBufferOffsetAlignment, 256u);
  EXPECT_GE(gpu->limits.maxUniformBufferBindingSize, 16384u);
  EXPECT_GE(gpu->limits.maxTextureDimension2D, 4096u);
}

TEST(GpuContext, BackendsTheMachineLacksGiveNoAdapter) {
  // Metal exists only on Apple's systems, so it can't be found where the test above gets Vulkan.
  auto gpu = render::GpuContext::create_offscreen(render::Backends::metal);
  ASSERT_FALSE(gpu);
  EXPECT_TRUE(gpu.error().starts_with("no GPU adapter: ")) << gpu.error();
}

TEST(GpuContext, SurfaceRules) {
  using F = wgpu::TextureFormat;
  const std::vector<F> srgb_first = {F::BGRA8UnormSrgb, F::BGRA8Unorm};
  // The plain format is taken although the sRGB one is offered first. An sRGB format alone is
  // still taken, not refused.
  EXPECT_EQ(render::choose_surface_format(srgb_first), F::BGRA8Unorm);
  const std::vector<F> only_srgb = {F::BGRA8UnormSrgb};
  EXPECT_EQ(render::choose_surface_format(only_srgb), F::BGRA8UnormSrgb);
  EXPECT_FALSE(render::is_srgb(F::RGBA8Unorm));
  EXPECT_TRUE(render::is_srgb(F::RGBA8UnormSrgb));
  using P = wgpu::PresentMode;
  // A present that never waits for the compositor comes first: a window it doesn't draw holds
  // nothing.
  const std::pair<std::vector<P>, P> offers[] = {{{P::Fifo, P::Mailbox, P::FifoRelaxed}, P::Mailbox},
                                                 {{P::Immediate, P::Fifo}, P::Immediate},
                                                 {{P::Fifo, P::FifoRelaxed}, P::FifoRelaxed},
                                                 {{P::Fifo}, P::Fifo}};
  // The order of the offer doesn't count: the first row lists Fifo first and still gives Mailbox.
  // Fifo is taken only in the last row, where nothing else is offered.
  for (const auto& [modes, taken] : offers) EXPECT_EQ(render::choose_present_mode(modes), taken);

  // Has no device or adapter, only the caps set below, so surface_configuration must manage
  // without them.
  render::GpuContext gpu;
  gpu.caps.formats = srgb_first;
  gpu.caps.alpha_modes = {wgpu::CompositeAlphaMode::Opaque, wgpu::CompositeAlphaMode::Premultiplied};
  const auto config = render::surface_configuration(gpu, 0, 0);  // a minimised window
  // WebGPU refuses to configure a surface with a side of 0, so both sides are raised to 1.
  EXPECT_EQ(config.width, 1u);
  EXPECT_EQ(config.height, 1u);
  EXPECT_EQ(config.format, F::BGRA8Unorm);
  EXPECT_EQ(config.alphaMode, wgpu::CompositeAlphaMode::Opaque);
  EXPECT_EQ(config.usage, wgpu::TextureUsage::RenderAttachment);

  // A software driver's window takes copies too, where the surface offers them.
  auto offscreen = render::GpuContext::create_offscreen(render::Backends::any);
  ASSERT_TRUE(offscreen) << offscreen.error();
  wgpu::AdapterInfo info;
  offscreen->adapter.GetInfo(&info);
  // An offscreen context has no surface to report caps, so they are lent from the one above;
  // CopyDst has to be among the usages for a software adapter to take it.
  offscreen->caps = gpu.caps;
  offscreen->caps.usages = wgpu::TextureUsage::RenderAttachment | wgpu::TextureUsage::CopyDst;
  // The expected usage follows the adapter found, so one machine checks only one of the two
  // outcomes.
  const bool on_a_cpu = info.adapterType == wgpu::AdapterType::CPU;
  EXPECT_EQ(render::surface_configuration(*offscreen, 8, 8).usage,
            on_a_cpu ? wgpu::TextureUsage::RenderAttachment | wgpu::TextureUsage::CopyDst
                     : wgpu::TextureUsage::RenderAttachment);
}

TEST(GpuContext, ProgramsThatDontCompileGiveAText) {
  auto gpu = render::GpuContext::create_offscreen(render::Backends::any);
  ASSERT_TRUE(gpu) << gpu.error();
  const auto missing = render::compile_program(*gpu, "no-such-program", "src/player");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "the WGSL program no-such-program isn't carried");
  for (const char* name : {"frame", "bloom", "present"}) {
    const auto module = render::compile_program(*gpu, name, "src/player");
    EXPECT_TRUE(module) << module.error();
  }
  // Neither the unknown name nor the three compiled programs may leave an error behind.
  EXPECT_TRUE(gpu->errors->take().empty());
}

TEST(ReadBack, RowsArePaddedTo256Bytes) {
  // Four bytes a pixel, rounded up to the 256 that WebGPU asks of rows in buffer copies: 1280
  // gives 5120, already 20 x 256; 100 gives 400, so 512; 1 gives 4, so 256.
  EXPECT_EQ(render::padded_row_bytes(1280), 5120u);
  EXPECT_EQ(render::padded_row_bytes(100), 512u);
  EXPECT_EQ(render::padded_row_bytes(64), 256u);
  EXPECT_EQ(render::padded_row_bytes(1), 256u);
}

TEST(ReadBack, PaddedRowsAreLeftOutAndTheTopRowComesFirst) {
  auto gpu = render::GpuContext::create_offscreen(render::Backends::any);
  ASSERT_TRUE(gpu) << gpu.error();
  // A width whose rows need padding: 400 bytes become 512 in the copy, and the 112 extra must not
  // reach the image.
  const std::uint32_t width = 100, height = 10;
  wgpu::TextureDescriptor descriptor;
  descriptor.size = {width, height, 1};
  descriptor.format = wgpu::TextureFormat::RGBA8Unorm;
  descriptor.usage = wgpu::TextureUsage::CopySrc | wgpu::TextureUsage::CopyDst;
  const wgpu::Texture texture = gpu->device.CreateTexture(&descriptor);
  std::vector<std::uint8_t> pixels(width * height * 4);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      auto* p = &pixels[(y * width + x) * 4];
      // Red holds the column and green the row, so a shifted or flipped picture shows which way it
      // went. Both stay below 256, so the casts lose nothing.
      p[0] = static_cast<std::uint8_t>(x);
      p[1] = static_cast<std::uint8_t>(y);
      p[2] = 200;
      p[3] = 7;
    }
  wgpu::TexelCopyTextureInfo destination;
  destination.texture = texture;
  wgpu::TexelCopyBufferLayout layout;
  // Rows are given tightly packed: the 256 byte rule holds for buffer copies, not for the queue's
  // write.
  layout.bytesPerRow = width * 4;
  layout.rowsPerImage = height;
  gpu->queue.WriteTexture(&destination, pixels.data(), pixels.size(), &layout, &descriptor.size);

  const auto image = render::read_texture(*gpu, texture, width, height);
  ASSERT_TRUE(image) << image.error();
  // 100 x 10 pixels of three bytes: the alpha is dropped.
  ASSERT_EQ(image->pixels.size(), 3000u);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      const auto* p = &image->pixels[(y * width + x) * 3];
      ASSERT_EQ(p[0], x);
      ASSERT_EQ(p[1], y);
      ASSERT_EQ(p[2], 200);
    }
  // One column more than the texture has: the call itself must fail, and without leaving an error
  // on the device.
  const auto too_big = render::read_texture(*gpu, texture, width + 1, height);
  EXPECT_FALSE(too_big);
  EXPECT_TRUE(gpu->errors->take().empty());
}

}  // namespace
