// One off-screen GPU for the painter's tests, and targets to paint into and read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "render/gpu_context.h"
#include "render/gpu_objects.h"
#include "ui/paint/painter.h"

namespace paint_test {

// Made once for the whole program: a device on lavapipe takes a while.
inline render::GpuContext& gpu() {
  static render::GpuContext context = [] {
    auto made = render::GpuContext::create_offscreen(render::Backends::any);
    if (!made) {
      ADD_FAILURE() << made.error();
      return render::GpuContext{};
    }
    return std::move(*made);
  }();
  return context;
}

inline wgpu::Texture target(std::uint32_t width, std::uint32_t height,
                            wgpu::TextureFormat format = wgpu::TextureFormat::RGBA8Unorm) {
  wgpu::TextureDescriptor descriptor;
  descriptor.label = "test target";
  descriptor.size = {width, height, 1};
  descriptor.format = format;
  descriptor.usage = wgpu::TextureUsage::RenderAttachment | wgpu::TextureUsage::CopySrc |
                     wgpu::TextureUsage::CopyDst | wgpu::TextureUsage::TextureBinding;
  return gpu().device.CreateTexture(&descriptor);
}

// A small RGBA picture written from its bytes.
inline wgpu::Texture picture(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& rgba) {
  wgpu::Texture texture = target(width, height);
  render::write_pixels(gpu().queue, texture, rgba.data(), width, height);
  return texture;
}

// Paints the list into the texture in one submission.
inline void paint(ui::paint::UiPainter& painter, const wgpu::Texture& texture, const ui::DrawList& list,
                  std::span<const ui::paint::UiPicture> pictures, std::optional<ui::paint::ClearColour> clear) {
  const wgpu::CommandEncoder encoder = gpu().device.CreateCommandEncoder();
  painter.draw(gpu(), encoder, texture.CreateView(), texture.GetFormat(), texture.GetWidth(), texture.GetHeight(), list,
               pictures, clear);
  const wgpu::CommandBuffer commands = encoder.Finish();
  gpu().queue.Submit(1, &commands);
}

inline std::vector<std::uint8_t> pixels(const wgpu::Texture& texture) {
  auto read = ui::paint::read_back(gpu(), texture, texture.GetWidth(), texture.GetHeight());
  if (!read) {
    ADD_FAILURE() << read.error();
    return {};
  }
  return std::move(*read);
}

}  // namespace paint_test
