// What a frame renderer presents into a window's picture: a BGRA texture of the window's size, as
// a window's picture usually is, read back as RGB.
#pragma once

#include <gtest/gtest.h>
#include <webgpu/webgpu_cpp.h>

#include <cstdint>

#include "player/frame_renderer.h"
#include "render/gpu_context.h"
#include "render/read_back.h"

namespace test_support {

// `copies`: whether copies may go into the picture, as into a window's on a processor.
inline render::FrameImage presented_window(const render::GpuContext& gpu, player::FrameRenderer& renderer,
                                           std::uint32_t width, std::uint32_t height, bool copies = true) {
  wgpu::TextureDescriptor descriptor;
  descriptor.size = {width, height, 1};
  descriptor.format = wgpu::TextureFormat::BGRA8Unorm;
  descriptor.usage = wgpu::TextureUsage::RenderAttachment | wgpu::TextureUsage::CopySrc |
                     (copies ? wgpu::TextureUsage::CopyDst : wgpu::TextureUsage::None);
  const wgpu::Texture texture = gpu.device.CreateTexture(&descriptor);
  const wgpu::CommandEncoder encoder = gpu.device.CreateCommandEncoder();
  renderer.present(encoder, texture, descriptor.format, width, height);
  const wgpu::CommandBuffer commands = encoder.Finish();
  gpu.queue.Submit(1, &commands);
  auto image = render::read_texture(gpu, texture, width, height);
  EXPECT_TRUE(image) << image.error();
  return image ? std::move(*image) : render::FrameImage{};
}

}  // namespace test_support
