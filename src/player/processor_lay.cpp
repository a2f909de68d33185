/*
 * Blends a premultiplied half-float layer over a picture of four bytes a pixel on the processor,
 * after reading the layer back from the GPU. One path blends into an upload region and records
 * copies of the picture and then of the blended boxes; the other blends straight into a window's
 * memory. Both submit the encoder `own` themselves, since the GPU must run the read-back before
 * its bytes can be waited for. The layer's copy is kept between calls, and the marks for changed
 * boxes say what to read again. A false result comes before the caller's encoder or window is
 * touched.
 */
#include "player/processor_lay.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include <immintrin.h>

#include "player/kept_drawing.h"
#include "player/labels.h"
#include "player/scaled_canvas.h"
#include "render/gpu_objects.h"
#include "render/read_back.h"

namespace player {
namespace {

// The longest a lay waits for each of the GPU's two copies: past it the frame is laid the GPU's way.
constexpr std::uint64_t kLongestWaitNs = 500'000'000;

std::uint8_t to_byte(float v) {
  if (!(v > 0)) return 0;  // below 0, and NaN
  if (v >= 255) return 255;
  // lrint rounds halves to even in the default mode, 2.5 to 2 and 3.5 to 4, as the conversion in
  // the wide path does, so both give the same byte.
  return static_cast<std::uint8_t>(std::lrint(v));
}

// Premultiplied blending: a layer colour of 0.25 at alpha 0.5 over a byte of 100 gives 100 × 0.5 +
// 63.75 = 113.75, so 114. Alpha goes through the same sum, and 255 beneath stays 255. `out` may be
// `under`, as each byte is read before it is written.
void lay_pixels_over(const std::uint16_t* layer, const std::uint8_t* under, std::uint8_t* out, bool blue_first,
                     std::uint32_t from, std::uint32_t pixels) {
  const int order[2][4] = {{0, 1, 2, 3}, {2, 1, 0, 3}};  // the layer's channel under each byte
  for (std::uint32_t x = from; x < pixels; ++x) {
    const float share = 1.0f - from_half(layer[x * 4 + 3]);
    for (int c = 0; c < 4; ++c) {
      const float l = from_half(layer[x * 4 + order[blue_first][c]]);
      out[x * 4 + c] = to_byte(std::fma(static_cast<float>(under[x * 4 + c]), share, l * 255));
    }
  }
}

// Four pixels a turn; the rest alone.
[[gnu::target("avx2,fma,f16c")]] void lay_row_over_avx2(const std::uint16_t* layer, const std::uint8_t* under,
                                                        std::uint8_t* out, bool blue_first, std::uint32_t pixels) {
  const __m256 one = _mm256_set1_ps(1), full = _mm256_set1_ps(255);
  // (the words of pixels 0, 2 in the low half after packing, 1, 3 in the high: back in order)
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 0, 0, 0, 0);
  std::uint32_t x = 0;
  for (; x + 4 <= pixels; x += 4) {
    const __m128i l01 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(layer + x * 4));
    const __m128i l23 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(layer + x * 4 + 8));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(under + x * 4));
    __m128i laid = d;  // four clear layer pixels leave what is under them
    const __m128i either = _mm_or_si128(l01, l23);
    if (!_mm_testz_si128(either, either)) {
      // The lambda is a function of its own, so it names the target again for the intrinsics to
      // compile in it. It blends two pixels, from the low eight of the bytes it is given.
      const auto two = [&](__m128i halves, __m128i bytes) __attribute__((target("avx2,fma,f16c"))) {
        const __m256 rgba = _mm256_cvtph_ps(halves);
        // Swaps red and blue where blue comes first. Alpha stays in the last place, where the next
        // line spreads it over its pixel.
        const __m256 l = blue_first ? _mm256_permute_ps(rgba, _MM_SHUFFLE(3, 0, 1, 2)) : rgba;
        const __m256 share = _mm256_sub_ps(one, _mm256_permute_ps(l, 0xff));
        const __m256 below = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(bytes));
        return _mm256_cvtps_epi32(_mm256_fmadd_ps(below, share, _mm256_mul_ps(l, full)));
      };
      // Packing saturates, so 300 ends as 255 and -5 as 0, as in to_byte. It works within each
      // half of the register, hence the reordering.
      const __m256i words = _mm256_packs_epi32(two(l01, d), two(l23, _mm_srli_si128(d, 8)));
      const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(words, words), order);
      laid = _mm256_castsi256_si128(bytes);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x * 4), laid);
  }
  // The last 0 to 3 pixels: of 10, the loop lays 8 and this lays 2.
  lay_pixels_over(layer, under, out, blue_first, x, pixels);
}

}  // namespace

float from_half(std::uint16_t h) {
  const std::uint32_t sign = std::uint32_t{h & 0x8000u} << 16, exponent = (h >> 10) & 0x1fu, mantissa = h & 0x3ffu;
  if (exponent == 0) {
    // Zero and the subnormal halves have no implied leading one; their value is the mantissa times
    // 2 to the power -24, and the sign is kept for zero too.
    const float small = static_cast<float>(mantissa) * 0x1p-24f;
    return sign != 0 ? -small : small;
  }
  // 112 is the difference of the exponent biases, 127 - 15: the half 0x3c00 has exponent 15, which
  // becomes 127, the float 1.0. Exponent 31 keeps infinity and NaN as they are.
  const std::uint32_t bits = exponent == 31 ? sign | 0x7f800000u | mantissa << 13
                                            : sign | (exponent + 112) << 23 | mantissa << 13;
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void lay_row_over(const std::uint16_t* layer, const std::uint8_t* under, std::uint8_t* out, bool blue_first,
                  std::uint32_t pixels) {
  // Asked once, at the first call. All three features are needed, because the wide path is
  // compiled to use them and would stop on an illegal instruction without one.
  static const bool kWide =
      __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && __builtin_cpu_supports("f16c");
  if (kWide)
    lay_row_over_avx2(layer, under, out, blue_first, pixels);
  else
    lay_pixels_over(layer, under, out, blue_first, 0, pixels);
}

void ProcessorLay::changed_whole() {
  // The whole layer includes any box noted before, so the list is dropped, and changed adds none
  // until the layer has been read.
  unread_whole_ = true;
  unread_.clear();
}

void ProcessorLay::changed(std::span<const PixelBox> boxes) {
  if (!unread_whole_) unread_.insert(unread_.end(), boxes.begin(), boxes.end());
}

bool ProcessorLay::make_buffers(const wgpu::Device& device, std::uint32_t width, std::uint32_t height) {
  // Buffers of the same size are kept, and with them the layer's bytes read earlier.
  if (frame_read_ && width_ == width && height_ == height) return true;
  constexpr auto usage = wgpu::BufferUsage::MapRead | wgpu::BufferUsage::CopyDst;
  // Rows are padded because WebGPU wants the rows of such a copy in multiples of 256 bytes: 300
  // pixels of four bytes are 1200, so 1280. The layer has eight bytes a pixel, hence the doubled
  // width below.
  frame_read_ = render::make_buffer(device, label::kOverlayLayer, render::padded_row_bytes(width) * height, usage);
  layer_read_ = render::make_buffer(device, label::kOverlayLayer, render::padded_row_bytes(width * 2) * height, usage);
  width_ = width;
  height_ = height;
  // A new buffer holds nothing of the layer yet.
  changed_whole();
  return frame_read_ && layer_read_;
}

namespace {

// Copies `box` of `from` into `into` (rows `row` bytes apart, `texel` bytes a pixel, at its place)
// by a command of `encoder`.
void copy_box(const wgpu::CommandEncoder& encoder, const wgpu::Texture& from, const wgpu::Buffer& into,
              const PixelBox& box, std::uint32_t row, std::uint32_t texel) {
  wgpu::TexelCopyTextureInfo source;
  source.texture = from;
  source.origin = {box.left, box.top, 0};
  wgpu::TexelCopyBufferInfo destination;
  destination.buffer = into;
  // The box lands where it would lie in a whole copy, so unchanged parts around it survive: left
  // 10, top 2, rows of 5120 and four bytes a pixel give 10240 + 40 = 10280.
  destination.layout.offset = std::uint64_t{box.top} * row + std::uint64_t{box.left} * texel;
  destination.layout.bytesPerRow = row;
  destination.layout.rowsPerImage = box.bottom - box.top;
  const wgpu::Extent3D size{box.right - box.left, box.bottom - box.top, 1};
  encoder.CopyTextureToBuffer(&source, &destination, &size);
}

// Whether the buffer is mapped for reading, waited for at most kLongestWaitNs.
bool mapped(const ProcessorLay::Gpu& gpu, const wgpu::Buffer& buffer) {
  // A layer that hasn't changed is still mapped from the last read and needs no wait.
  if (buffer.GetMapState() == wgpu::BufferMapState::Mapped) return true;
  // (the callback is told nothing: a wait that ends first leaves it with nothing to write to)
  const wgpu::Future future = buffer.MapAsync(wgpu::MapMode::Read, 0, static_cast<std::size_t>(buffer.GetSize()),
                                              wgpu::CallbackMode::WaitAnyOnly,
                                              [](wgpu::MapAsyncStatus, wgpu::StringView) {});
  return gpu.instance.WaitAny(future, kLongestWaitNs) == wgpu::WaitStatus::Success &&
         buffer.GetMapState() == wgpu::BufferMapState::Mapped;
}

// `box` cut to a window of `width` × `height`; none where nothing of it is in it.
std::optional<PixelBox> within(const PixelBox& box, std::uint32_t width, std::uint32_t height) {
  // A box from 1200 to 1400 in a window 1280 wide is cut to 1200 to 1280; one starting at 1300 has
  // its left edge past the cut right edge and gives none.
  const PixelBox cut{box.left, box.top, std::min(box.right, width), std::min(box.bottom, height)};
  if (cut.left < cut.right && cut.top < cut.bottom) return cut;
  return std::nullopt;
}

}  // namespace

// Brings the kept copy of the layer up to date and returns its bytes, or null on failure. The
// pointer holds until the buffer is unmapped, so it is to be used before the next read.
const std::uint16_t* ProcessorLay::read_layer(const Gpu& gpu, const wgpu::CommandEncoder& own,
                                              const wgpu::Texture& layer) {
  const auto layer_stride = static_cast<std::uint32_t>(render::padded_row_bytes(width_ * 2));
  if (unread_whole_ || !unread_.empty()) {
    // The GPU can't write a mapped buffer. Unmapping also cancels a mapping still pending from a
    // wait that ran out.
    if (layer_read_.GetMapState() != wgpu::BufferMapState::Unmapped) layer_read_.Unmap();
    if (unread_whole_) {
      copy_box(own, layer, layer_read_, {0, 0, width_, height_}, layer_stride, 8);
    } else {
      for (const PixelBox& box : unread_)
        if (const auto cut = within(box, width_, height_)) copy_box(own, layer, layer_read_, *cut, layer_stride, 8);
    }
  }
  // Submitted even with no box to read, since `own` also carries what the callers recorded, such
  // as the frame's copies in lay.
  const wgpu::CommandBuffer commands = own.Finish();
  gpu.queue.Submit(1, &commands);
  unread_whole_ = false;
  unread_.clear();
  if (!mapped(gpu, layer_read_)) {
    // The marks were cleared at the submit, so a failed read marks the whole layer again, or later
    // calls would blend from bytes never seen to arrive.
    changed_whole();
    return nullptr;
  }
  const auto* over = static_cast<const std::uint16_t*>(
      layer_read_.GetConstMappedRange(0, static_cast<std::size_t>(layer_read_.GetSize())));
  if (over == nullptr) changed_whole();
  return over;
}

bool ProcessorLay::lay(const Gpu& gpu, const wgpu::CommandEncoder& own, const wgpu::CommandEncoder& encoder,
                       const Under& under, const wgpu::Texture& layer, const std::vector<PixelBox>& boxes,
                       const wgpu::Texture& target) {
  const wgpu::Texture& frame = under.frame;
  const std::uint32_t width = target.GetWidth(), height = target.GetHeight();
  const bool held = !under.pixels.empty();
  // Held pixels must be exactly width × height × 4 bytes and come with a carried or scaled source,
  // which is what puts the picture into the window later. Otherwise a frame texture of the
  // window's size is needed.
  const bool fits = layer.GetWidth() == width && layer.GetHeight() == height &&
                    (held ? under.pixels.size() == std::size_t{width} * height * 4 &&
                                (under.carried != nullptr || under.scaled != nullptr)
                          : frame && frame.GetWidth() == width && frame.GetHeight() == height);
  if (!fits || !make_buffers(gpu.device, width, height)) {
    // With this buffer gone, the next call makes both again instead of taking the failed pair as
    // ready.
    if (fits) frame_read_ = nullptr;
    const wgpu::CommandBuffer commands = own.Finish();
    gpu.queue.Submit(1, &commands);
    return false;
  }
  if (!uploads_made_) {
    uploads_ = render::PixelUploads(gpu.instance, gpu.device, gpu.queue);
    uploads_made_ = true;
  }
  // (the frame's rows of four bytes a pixel, the layer's of four half floats)
  const auto stride = static_cast<std::uint32_t>(held ? std::size_t{width} * 4 : render::padded_row_bytes(width));
  const auto layer_stride = static_cast<std::uint32_t>(render::padded_row_bytes(width * 2));
  // The layer's boxes, within the window: the frame is read back and blended there alone.
  std::vector<PixelBox> parts;
  for (const PixelBox& box : boxes)
    if (const auto cut = within(box, width, height)) parts.push_back(*cut);
  // The frame, unlike the layer, is read anew on each lay. Its copies go into `own` before
  // read_layer, which submits it.
  if (!held) {
    if (frame_read_.GetMapState() != wgpu::BufferMapState::Unmapped) frame_read_.Unmap();
    for (const PixelBox& part : parts) copy_box(own, frame, frame_read_, part, stride, 4);
  }
  const std::uint16_t* over = read_layer(gpu, own, layer);
  if (over == nullptr) return false;
  if (!held && !mapped(gpu, frame_read_)) {
    changed_whole();
    return false;
  }
  const auto* below = held ? under.pixels.data()
                           : static_cast<const std::uint8_t*>(frame_read_.GetConstMappedRange(
                                 0, static_cast<std::size_t>(frame_read_.GetSize())));
  if (below == nullptr) {
    changed_whole();
    return false;
  }

  // The layer laid over the frame within its boxes, into a region of the window's size; the frame
  // copied into the window, and the boxes over it. (Where no buffer is free for the region, the
  // GPU lays the layer: the region couldn't be copied after the frame.)
  const render::PixelUploads::Region region = uploads_.region(width, height);
  if (!uploads_.region_in_buffer()) return false;
  // The picture beneath is taken to be in the target's byte order already; the swap applies to the
  // layer's channels alone.
  const bool blue_first = target.GetFormat() == wgpu::TextureFormat::BGRA8Unorm;
  std::vector<render::PixelUploads::Part> copies;
  for (const PixelBox& part : parts) {
    for (std::uint32_t y = part.top; y < part.bottom; ++y) {
      // `over` counts 16-bit values, not bytes, so the stride is halved; four values make a pixel.
      lay_row_over(over + std::size_t{y} * (layer_stride / 2) + std::size_t{part.left} * 4,
                   below + std::size_t{y} * stride + std::size_t{part.left} * 4,
                   region.bytes + y * region.stride + std::size_t{part.left} * 4, blue_first, part.right - part.left);
    }
    copies.push_back({part.left, part.top, part.right - part.left, part.bottom - part.top});
  }
  // The picture is recorded before the blended boxes, as in the other order it would cover them.
  if (held && under.carried != nullptr) {
    under.carried->copy_into(encoder, target);
  } else if (held) {
    under.scaled->put(encoder, target);
  } else {
    wgpu::TexelCopyTextureInfo from;
    from.texture = frame;
    wgpu::TexelCopyTextureInfo to;
    to.texture = target;
    const wgpu::Extent3D size{width, height, 1};
    encoder.CopyTextureToTexture(&from, &to, &size);
  }
  uploads_.copy_parts(encoder, target, copies);
  return true;
}

// The window must already hold the picture, which is read and overwritten in place, so no frame is
// read back. Calling it twice on the same picture would blend the layer twice.
bool ProcessorLay::lay_into(const Gpu& gpu, const wgpu::CommandEncoder& own, const wgpu::Texture& layer,
                            const std::vector<PixelBox>& boxes, const ProcessorWindow& window) {
  if (layer.GetWidth() != window.width || layer.GetHeight() != window.height ||
      !make_buffers(gpu.device, window.width, window.height)) {
    const wgpu::CommandBuffer commands = own.Finish();
    gpu.queue.Submit(1, &commands);
    return false;
  }
  const std::uint16_t* over = read_layer(gpu, own, layer);
  if (over == nullptr) return false;
  const std::size_t layer_row = render::padded_row_bytes(window.width * 2) / 2;
  for (const PixelBox& box : boxes) {
    const auto part = within(box, window.width, window.height);
    if (!part) continue;
    for (std::uint32_t y = part->top; y < part->bottom; ++y) {
      std::uint8_t* row = window.bytes + y * window.stride + std::size_t{part->left} * 4;
      lay_row_over(over + y * layer_row + std::size_t{part->left} * 4, row, row, window.blue_first,
                   part->right - part->left);
    }
  }
  return true;
}

}  // namespace player
