// Pictures read back from the GPU as plain RGB rows.
#pragma once

#include <cstdint>
#include <vector>

#include "common/result.h"
#include "render/gpu_context.h"

namespace render {

// Three bytes a pixel (red, green, blue), rows from the top, no gaps: width * height * 3 bytes.
struct FrameImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
};

// Rows of a copy are padded to this many bytes.
inline constexpr std::uint64_t kCopyRowAlignment = 256;
std::uint64_t padded_row_bytes(std::uint32_t width);

// The labels of the copy's buffer and command encoder, as GPU errors name them.
struct ReadLabels {
  const char* buffer = "readback";
  const char* encoder = "read";
};

// A texture of 4 bytes a pixel (RGBA8), width x height from its origin, with its alpha dropped.
// Waits for the GPU. Fails as read_buffer does.
Result<FrameImage> read_texture(const GpuContext& gpu, const wgpu::Texture& texture,
                                std::uint32_t width, std::uint32_t height, ReadLabels labels = {});

// Maps the whole buffer for reading and waits; the caller unmaps it. Fails with "the GPU didn't
// finish: {}" (timed out, or the wait failed) or "couldn't read the GPU's buffer: {}" with the
// layer's reason, or "receiving on a closed channel" when the layer never answered.
Result<std::span<const std::uint8_t>> read_buffer(const GpuContext& gpu, const wgpu::Buffer& buffer);

}  // namespace render
