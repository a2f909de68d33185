/*
 * Copies a texture into a mappable buffer, waits for it, and packs the result into RGB rows.
 * read_texture checks the size, submits the copy and then calls read_buffer, whose map completes
 * only once that copy is done. The span read_buffer returns looks into the mapped memory, so the
 * pixels are copied out before the buffer is unmapped and destroyed.
 */
#include "render/read_back.h"

#include <optional>
#include <span>

#include "common/format.h"
#include "render/gpu_objects.h"

namespace render {
namespace {

std::unexpected<std::string> unreadable(std::string_view why) {
  return fail("couldn't read the GPU's buffer: {}", why);
}

}  // namespace

std::uint64_t padded_row_bytes(std::uint32_t width) {
  // 64 bits keep width * 4 from wrapping. Width 64 gives 256 and stays; 65 gives 260 and rounds up
  // to 512; 0 stays 0.
  const std::uint64_t row = std::uint64_t{width} * 4;
  return (row + kCopyRowAlignment - 1) / kCopyRowAlignment * kCopyRowAlignment;
}

Result<std::span<const std::uint8_t>> read_buffer(const GpuContext& gpu, const wgpu::Buffer& buffer) {
  const std::uint64_t size = buffer.GetSize();
  // The inner optional holds the failure's message, or none on success. The callback runs inside
  // WaitAny, so this is read only after the wait.
  std::optional<std::optional<std::string>> outcome;  // none: the answer never came
  const wgpu::Future future = buffer.MapAsync(
      wgpu::MapMode::Read, 0, static_cast<std::size_t>(size), wgpu::CallbackMode::WaitAnyOnly,
      [&](wgpu::MapAsyncStatus status, wgpu::StringView message) {
        if (status == wgpu::MapAsyncStatus::Success)
          outcome.emplace(std::nullopt);
        else
          outcome.emplace(text_of(message));
      });
  // Waiting on the map waits for every submission before it.
  const wgpu::WaitStatus waited = gpu.instance.WaitAny(future, UINT64_MAX);
  if (waited != wgpu::WaitStatus::Success)
    return fail("the GPU didn't finish: {}", waited == wgpu::WaitStatus::TimedOut ? "timed out" : "the wait failed");
  if (!outcome) return fail("receiving on a closed channel");
  if (*outcome) return unreadable(**outcome);
  const void* bytes = buffer.GetConstMappedRange(0, static_cast<std::size_t>(size));
  if (bytes == nullptr) return unreadable("nothing mapped");
  return std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(bytes), static_cast<std::size_t>(size));
}

Result<FrameImage> read_texture(const GpuContext& gpu, const wgpu::Texture& texture,
                                std::uint32_t width, std::uint32_t height, ReadLabels labels) {
  // An empty picture is a success, answered before any GPU work.
  if (width == 0 || height == 0) return FrameImage{width, height, {}};
  // Read no more than the texture holds, whatever size was asked for.
  if (width > texture.GetWidth() || height > texture.GetHeight())
    return unreadable(common::format("{}×{} asked of a {}×{} picture", width, height, texture.GetWidth(),
                            texture.GetHeight()));
  const std::uint64_t row = padded_row_bytes(width);
  const std::uint64_t size = row * height;
  // Checked here so that the failure is a message of its own and not a GPU validation error.
  if (size > gpu.limits.maxBufferSize)
    return unreadable(common::format("{} bytes are more than the GPU allows", size));

  // A texture can't be mapped itself, and WebGPU lets MapRead go only with CopyDst, hence a buffer
  // made just for this read.
  const wgpu::Buffer buffer =
      make_buffer(gpu.device, labels.buffer, size, wgpu::BufferUsage::MapRead | wgpu::BufferUsage::CopyDst);

  wgpu::CommandEncoderDescriptor encoder_descriptor;
  encoder_descriptor.label = labels.encoder;
  const wgpu::CommandEncoder encoder = gpu.device.CreateCommandEncoder(&encoder_descriptor);
  wgpu::TexelCopyTextureInfo source;
  source.texture = texture;
  source.mipLevel = 0;
  source.aspect = wgpu::TextureAspect::All;
  wgpu::TexelCopyBufferInfo destination;
  destination.buffer = buffer;
  destination.layout.offset = 0;
  destination.layout.bytesPerRow = static_cast<std::uint32_t>(row);
  destination.layout.rowsPerImage = height;
  const wgpu::Extent3D extent{width, height, 1};
  encoder.CopyTextureToBuffer(&source, &destination, &extent);
  const wgpu::CommandBuffer commands = encoder.Finish();
  gpu.queue.Submit(1, &commands);

  auto mapped = read_buffer(gpu, buffer);
  if (!mapped) {
    buffer.Destroy();
    return std::unexpected(std::move(mapped.error()));
  }
  FrameImage image{width, height, {}};
  image.pixels.reserve(std::size_t{width} * height * 3);
  for (std::uint32_t r = 0; r < height; ++r) {
    // Each row starts at a padded offset but only its pixels are read: at width 65, rows begin 512
    // bytes apart, 260 bytes are taken and 195 kept, as the fourth byte of each pixel is skipped.
    const auto line = mapped->subspan(static_cast<std::size_t>(r * row), std::size_t{width} * 4);
    for (std::size_t p = 0; p < line.size(); p += 4)
      image.pixels.insert(image.pixels.end(), line.begin() + static_cast<std::ptrdiff_t>(p),
                          line.begin() + static_cast<std::ptrdiff_t>(p + 3));
  }
  buffer.Unmap();
  buffer.Destroy();
  return image;
}

}  // namespace render
