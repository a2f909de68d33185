// Pixels written through the kept, mapped buffers land in their textures as the queue's own write
// puts them, whatever the picture's width (rows padded in the buffer), its place, or how many
// uploads follow each other before the GPU catches up.
#include "render/pixel_uploads.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "render/gpu_context.h"
#include "render/gpu_objects.h"
#include "render/read_back.h"

namespace {

std::vector<std::uint8_t> pattern(std::uint32_t width, std::uint32_t height, std::uint32_t seed) {
  std::vector<std::uint8_t> bytes(std::size_t{width} * height * 4);
  std::uint32_t state = seed * 2654435761u + 1;
  for (std::uint8_t& byte : bytes) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<std::uint8_t>(state >> 24);
  }
  return bytes;
}

wgpu::Texture texture_of(const render::GpuContext& gpu, std::uint32_t width, std::uint32_t height) {
  return render::make_texture(gpu.device, "uploaded", width, height, wgpu::TextureFormat::RGBA8Unorm,
                              wgpu::TextureUsage::CopyDst | wgpu::TextureUsage::CopySrc);
}

std::vector<std::uint8_t> read(const render::GpuContext& gpu, const wgpu::Texture& texture) {
  auto image = render::read_texture(gpu, texture, texture.GetWidth(), texture.GetHeight());
  EXPECT_TRUE(image) << (image ? "" : image.error());
  if (!image) return {};
  // Read back as RGB: compare those.
  return image->pixels;
}

std::vector<std::uint8_t> rgb(const std::vector<std::uint8_t>& rgba) {
  std::vector<std::uint8_t> out;
  for (std::size_t k = 0; k + 3 < rgba.size(); k += 4) out.insert(out.end(), rgba.begin() + k, rgba.begin() + k + 3);
  return out;
}

TEST(PixelUploads, EveryUploadLandsAsWrittenWhateverItsWidthOrHowManyFollow) {
  auto gpu = render::GpuContext::create_offscreen(render::Backends::any);
  if (!gpu) GTEST_SKIP() << gpu.error();
  render::PixelUploads uploads(gpu->instance, gpu->device, gpu->queue);
  // Widths whose rows are and aren't a whole number of the copy's 256 bytes; a larger picture
  // after smaller ones (the buffers made again), then smaller ones in the larger buffers.
  const std::uint32_t sizes[][2] = {{64, 8}, {64, 8}, {37, 5}, {300, 20}, {1, 1}, {64, 8}, {129, 3}, {300, 20}};
  std::vector<wgpu::Texture> textures;
  std::vector<std::vector<std::uint8_t>> written;
  // Each one sent at once, none waited for: the kept buffers run out and the queue's write stands in.
  for (std::size_t k = 0; k < std::size(sizes); ++k) {
    const auto [width, height] = sizes[k];
    textures.push_back(texture_of(*gpu, width, height));
    written.push_back(pattern(width, height, static_cast<std::uint32_t>(k)));
    uploads.write(textures.back(), written.back().data(), width, height);
  }
  for (std::size_t k = 0; k < textures.size(); ++k)
    EXPECT_EQ(read(*gpu, textures[k]), rgb(written[k])) << "upload " << k;

  // Copied by a command of the caller's, into a place of a larger texture, a frame at a time.
  const wgpu::Texture window = texture_of(*gpu, 80, 40);
  for (std::uint32_t frame = 0; frame < 6; ++frame) {
    const std::vector<std::uint8_t> picture = pattern(50, 30, 100 + frame);
    const render::PixelUploads::Region region = uploads.region(50, 30);
    for (std::uint32_t y = 0; y < 30; ++y)
      std::copy_n(picture.begin() + y * 200, 200, region.bytes + y * region.stride);
    const wgpu::CommandEncoder encoder = gpu->device.CreateCommandEncoder();
    if (!uploads.copy(encoder, window, {20, 7, 0})) uploads.send(window, {20, 7, 0});
    const wgpu::CommandBuffer commands = encoder.Finish();
    gpu->queue.Submit(1, &commands);
    const std::vector<std::uint8_t> shown = read(*gpu, window);
    ASSERT_EQ(shown.size(), std::size_t{80} * 40 * 3);
    for (std::uint32_t y = 0; y < 30; ++y) {
      const std::vector<std::uint8_t> row(shown.begin() + ((y + 7) * 80 + 20) * 3,
                                          shown.begin() + ((y + 7) * 80 + 70) * 3);
      const std::vector<std::uint8_t> wanted(picture.begin() + y * 200, picture.begin() + (y + 1) * 200);
      ASSERT_EQ(row, rgb(wanted)) << "frame " << frame << ", row " << y;
    }
  }
  const auto errors = gpu->errors->take();
  EXPECT_TRUE(errors.empty()) << errors.front();
}

// A picture larger than the buffers are kept for lands through the queue's write and leaves no
// buffer of its size behind.
TEST(PixelUploads, AHugePictureKeepsNoBufferOfItsSize) {
  auto gpu = render::GpuContext::create_offscreen(render::Backends::any);
  if (!gpu) GTEST_SKIP() << gpu.error();
  render::PixelUploads uploads(gpu->instance, gpu->device, gpu->queue);
  const std::uint32_t width = 2304, height = 2048;  // 18 MiB
  const wgpu::Texture texture = texture_of(*gpu, width, height);
  const std::vector<std::uint8_t> written = pattern(width, height, 7);
  uploads.write(texture, written.data(), width, height);
  EXPECT_EQ(uploads.buffers_kept(), 0u);
  EXPECT_EQ(read(*gpu, texture), rgb(written));
  uploads.write(texture_of(*gpu, 64, 8), written.data(), 64, 8);
  EXPECT_EQ(uploads.buffers_kept(), 1u);
}

}  // namespace
