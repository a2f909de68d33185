#include "player/processor_lay.h"

#include <algorithm>
#include <cstring>

#include <emmintrin.h>

#include "player/labels.h"
#include "render/gpu_objects.h"
#include "render/read_back.h"

namespace player {
namespace {

// The longest a lay waits for the GPU's copies: past it the frame is laid the GPU's way.
constexpr std::uint64_t kLongestWaitNs = 1'000'000'000;

// Two pixels of a layer (16-bit channels) laid over two under them: l + round(d (255 - l.a) / 255).
inline __m128i lay_two(__m128i layer, __m128i under) {
  const __m128i alphas = _mm_shufflehi_epi16(_mm_shufflelo_epi16(layer, 0xff), 0xff);
  const __m128i share = _mm_sub_epi16(_mm_set1_epi16(255), alphas);
  // x / 255 rounded to nearest for x = d · share (at most 255², so x + 128 fits 16 bits)
  const __m128i x = _mm_add_epi16(_mm_mullo_epi16(under, share), _mm_set1_epi16(128));
  const __m128i kept = _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
  return _mm_add_epi16(layer, kept);
}

}  // namespace

void lay_row_over(const std::uint8_t* layer, const std::uint8_t* under, std::uint8_t* out, std::uint32_t pixels) {
  const __m128i zero = _mm_setzero_si128();
  std::uint32_t x = 0;
  for (; x + 4 <= pixels; x += 4) {
    const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(layer + x * 4));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(under + x * 4));
    __m128i laid = d;  // four clear layer pixels leave what is under them
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(l, zero)) != 0xffff) {
      laid = _mm_packus_epi16(lay_two(_mm_unpacklo_epi8(l, zero), _mm_unpacklo_epi8(d, zero)),
                              lay_two(_mm_unpackhi_epi8(l, zero), _mm_unpackhi_epi8(d, zero)));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x * 4), laid);
  }
  for (; x < pixels; ++x) {
    const unsigned share = 255u - layer[x * 4 + 3];
    for (int c = 0; c < 4; ++c) {
      const unsigned product = under[x * 4 + c] * share + 128u;
      out[x * 4 + c] = static_cast<std::uint8_t>(std::min(255u, layer[x * 4 + c] + ((product + (product >> 8)) >> 8)));
    }
  }
}

void ProcessorLay::changed_whole() {
  unread_whole_ = true;
  unread_.clear();
}

void ProcessorLay::changed(std::span<const PixelBox> places) {
  if (!unread_whole_) unread_.insert(unread_.end(), places.begin(), places.end());
}

bool ProcessorLay::make_buffers(const wgpu::Device& device, std::uint32_t width, std::uint32_t height) {
  if (frame_read_ && width_ == width && height_ == height) return true;
  const std::uint64_t size = render::padded_row_bytes(width) * height;
  constexpr auto usage = wgpu::BufferUsage::MapRead | wgpu::BufferUsage::CopyDst;
  frame_read_ = render::make_buffer(device, label::kOverlayLayer, size, usage);
  layer_read_ = render::make_buffer(device, label::kOverlayLayer, size, usage);
  width_ = width;
  height_ = height;
  changed_whole();
  return frame_read_ && layer_read_;
}

bool ProcessorLay::lay(const Gpu& gpu, const wgpu::CommandEncoder& own, const wgpu::CommandEncoder& encoder,
                       const wgpu::Texture& frame, const wgpu::Texture& layer, const std::vector<PixelBox>& boxes,
                       const wgpu::Texture& target) {
  const std::uint32_t width = frame.GetWidth(), height = frame.GetHeight();
  if (!make_buffers(gpu.device, width, height)) {
    frame_read_ = nullptr;
    const wgpu::CommandBuffer commands = own.Finish();
    gpu.queue.Submit(1, &commands);
    return false;
  }
  if (!uploads_made_) {
    uploads_ = render::PixelUploads(gpu.instance, gpu.device, gpu.queue);
    uploads_made_ = true;
  }
  const auto stride = static_cast<std::uint32_t>(render::padded_row_bytes(width));
  const auto read = [&](const wgpu::Texture& from, const wgpu::Buffer& into, const PixelBox& box) {
    wgpu::TexelCopyTextureInfo source;
    source.texture = from;
    source.origin = {box.left, box.top, 0};
    wgpu::TexelCopyBufferInfo destination;
    destination.buffer = into;
    destination.layout.offset = std::uint64_t{box.top} * stride + std::uint64_t{box.left} * 4;
    destination.layout.bytesPerRow = stride;
    destination.layout.rowsPerImage = box.bottom - box.top;
    const wgpu::Extent3D size{box.right - box.left, box.bottom - box.top, 1};
    own.CopyTextureToBuffer(&source, &destination, &size);
  };
  const PixelBox window{0, 0, width, height};
  if (frame_read_.GetMapState() != wgpu::BufferMapState::Unmapped) frame_read_.Unmap();
  read(frame, frame_read_, window);
  const bool layer_changed = unread_whole_ || !unread_.empty();
  if (layer_changed) {
    if (layer_read_.GetMapState() != wgpu::BufferMapState::Unmapped) layer_read_.Unmap();
    if (unread_whole_) {
      read(layer, layer_read_, window);
    } else {
      for (const PixelBox& place : unread_) {
        const PixelBox cut{place.left, place.top, std::min(place.right, width), std::min(place.bottom, height)};
        if (cut.left < cut.right && cut.top < cut.bottom) read(layer, layer_read_, cut);
      }
    }
  }
  const wgpu::CommandBuffer commands = own.Finish();
  gpu.queue.Submit(1, &commands);
  unread_whole_ = false;
  unread_.clear();

  // (the callback is told nothing: a wait that ends first leaves it with nothing to write to)
  const auto mapped = [&](const wgpu::Buffer& buffer) {
    if (buffer.GetMapState() == wgpu::BufferMapState::Mapped) return true;
    const wgpu::Future future = buffer.MapAsync(wgpu::MapMode::Read, 0, static_cast<std::size_t>(buffer.GetSize()),
                                                wgpu::CallbackMode::WaitAnyOnly,
                                                [](wgpu::MapAsyncStatus, wgpu::StringView) {});
    return gpu.instance.WaitAny(future, kLongestWaitNs) == wgpu::WaitStatus::Success &&
           buffer.GetMapState() == wgpu::BufferMapState::Mapped;
  };
  if (!mapped(layer_read_) || !mapped(frame_read_)) {
    changed_whole();
    return false;
  }
  const std::size_t size = static_cast<std::size_t>(frame_read_.GetSize());
  const auto* under = static_cast<const std::uint8_t*>(frame_read_.GetConstMappedRange(0, size));
  const auto* over = static_cast<const std::uint8_t*>(layer_read_.GetConstMappedRange(0, size));
  if (under == nullptr || over == nullptr) {
    changed_whole();
    return false;
  }

  // Each row: the frame as it is, and the layer laid over it within the boxes.
  std::vector<PixelBox> spans(boxes.begin(), boxes.end());
  std::ranges::sort(spans, {}, &PixelBox::left);
  const render::PixelUploads::Room room = uploads_.room(width, height);
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* under_row = under + std::size_t{y} * stride;
    const std::uint8_t* over_row = over + std::size_t{y} * stride;
    std::uint8_t* out = room.bytes + y * room.stride;
    std::uint32_t x = 0;
    for (const PixelBox& span : spans) {
      if (y < span.top || y >= span.bottom) continue;
      const std::uint32_t left = std::max(span.left, x), right = std::min(span.right, width);
      if (left >= right) continue;
      std::memcpy(out + std::size_t{x} * 4, under_row + std::size_t{x} * 4, std::size_t{left - x} * 4);
      lay_row_over(over_row + std::size_t{left} * 4, under_row + std::size_t{left} * 4, out + std::size_t{left} * 4,
                   right - left);
      x = right;
    }
    std::memcpy(out + std::size_t{x} * 4, under_row + std::size_t{x} * 4, std::size_t{width - x} * 4);
  }
  if (!uploads_.copy(encoder, target, {0, 0, 0})) uploads_.send(target);
  return true;
}

}  // namespace player
