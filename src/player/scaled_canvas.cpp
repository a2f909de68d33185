// The carried canvas scaled on the processor into its box of the window, the texel under each
// pixel's centre as the present's nearest sampling takes it, and put there by a copy.
#include "player/scaled_canvas.h"

#include <cstring>
#include <span>

#include <emmintrin.h>

#include "player/labels.h"
#include "render/gpu_objects.h"

namespace player {
namespace {

// One row of the canvas into a row of its box: the texel of `columns` under each pixel.
void scale_row(const std::uint8_t* from, std::uint32_t width, std::uint8_t* to,
               std::span<const std::uint32_t> columns) {
  const auto across = static_cast<std::uint32_t>(columns.size());
  if (across == width) {
    std::memcpy(to, from, std::size_t{width} * 4);
    return;
  }
  if (across == 2 * width) {
    // Twice the size: each pixel twice, four a turn.
    std::uint32_t x = 0;
    for (; x + 4 <= width; x += 4) {
      const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x * 4));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x * 8), _mm_unpacklo_epi32(four, four));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x * 8 + 16), _mm_unpackhi_epi32(four, four));
    }
    for (; x < width; ++x) {
      std::memcpy(to + x * 8, from + x * 4, 4);
      std::memcpy(to + x * 8 + 4, from + x * 4, 4);
    }
    return;
  }
  for (std::uint32_t x = 0; x < across; ++x) std::memcpy(to + std::size_t{x} * 4, from + std::size_t{columns[x]} * 4, 4);
}

}  // namespace

ScaledCanvas::ScaledCanvas(const render::GpuContext& gpu)
    : device_(gpu.device), uploads_(gpu.instance, gpu.device, gpu.queue) {}

render::PixelUploads::Region ScaledCanvas::scale(const HandedFrame& frame, const PresentLayout& layout) {
  const CanvasBox& box = *layout.canvas;
  const render::PixelUploads::Region region =
      uploads_.region(static_cast<std::uint32_t>(box.width), static_cast<std::uint32_t>(box.height));
  scale_into(frame, layout, region);
  return region;
}

void ScaledCanvas::scale_into(const HandedFrame& frame, const PresentLayout& layout,
                              render::PixelUploads::Region region) {
  const CanvasBox& box = *layout.canvas;
  const auto across = static_cast<std::uint32_t>(box.width), down = static_cast<std::uint32_t>(box.height);
  const std::uint32_t width = frame.texture.GetWidth(), height = frame.texture.GetHeight();
  // The texel under each pixel's centre, as the present's nearest sampling takes it: the canvas's
  // rows laid out once each, a row that repeats the one above copied.
  const auto texel = [](std::uint32_t i, std::uint32_t texels, std::uint32_t pixels) {
    return static_cast<std::uint32_t>((std::uint64_t{2} * i + 1) * texels / (std::uint64_t{2} * pixels));
  };
  left_ = static_cast<std::uint32_t>(box.x);
  top_ = static_cast<std::uint32_t>(box.y);
  across_ = across;
  down_ = down;
  columns_.resize(across);
  for (std::uint32_t x = 0; x < across; ++x) columns_[x] = texel(x, width, across);
  std::uint32_t last_row = height;
  for (std::uint32_t y = 0; y < down; ++y) {
    std::uint8_t* row = region.bytes + y * region.stride;
    const std::uint32_t from_row = texel(y, height, down);
    if (from_row == last_row) {
      std::memcpy(row, row - region.stride, std::size_t{across} * 4);
      continue;
    }
    last_row = from_row;
    scale_row(frame.pixels.data() + std::size_t{from_row} * width * 4, width, row, columns_);
  }
}

void ScaledCanvas::put(const wgpu::CommandEncoder& encoder, const wgpu::Texture& target) {
  // Into the window straight from the upload's buffer; through a texture of its own where the
  // pixels had to wait in the processor's memory (the queue's write comes before the commands).
  if (uploads_.copy(encoder, target, {left_, top_, 0})) return;
  if (!texture_ || texture_.GetWidth() != across_ || texture_.GetHeight() != down_) {
    texture_ = render::make_texture(device_, label::kScaledCanvas, across_, down_, wgpu::TextureFormat::BGRA8Unorm,
                                    wgpu::TextureUsage::CopyDst | wgpu::TextureUsage::CopySrc);
  }
  uploads_.send(texture_);
  wgpu::TexelCopyTextureInfo from;
  from.texture = texture_;
  wgpu::TexelCopyTextureInfo to;
  to.texture = target;
  to.origin = {left_, top_, 0};
  const wgpu::Extent3D size{across_, down_, 1};
  encoder.CopyTextureToTexture(&from, &to, &size);
}

}  // namespace player
