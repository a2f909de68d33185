/*
 * Hands out memory for a picture, then gets it into a texture either by a copy from a mapped
 * buffer or, where none is free, by the queue's write from processor memory. region() picks the
 * memory and leaves the choice in filling_; send, copy, copy_parts and hold act on that last
 * choice. A buffer then goes round a cycle: mapped and filled, unmapped by filled(), copied from,
 * and mapped again by map_again, at once after send or at the next region() otherwise. Holding a
 * buffer takes it out of that cycle until let_go.
 */
#include "render/pixel_uploads.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "render/read_back.h"

namespace render {

PixelUploads::PixelUploads(wgpu::Instance instance, wgpu::Device device, wgpu::Queue queue)
    : instance_(std::move(instance)), device_(std::move(device)), queue_(std::move(queue)) {}

// Must follow the submission of the copy: WebGPU rejects submitted commands that use a buffer
// whose map is pending. The callback can be empty, as free_buffer asks the future and then reads
// the map state.
void PixelUploads::map_again(Kept& kept) {
  kept.mapped = kept.buffer.MapAsync(wgpu::MapMode::Write, 0, static_cast<std::size_t>(kept.buffer.GetSize()),
                                     wgpu::CallbackMode::WaitAnyOnly, [](wgpu::MapAsyncStatus, wgpu::StringView) {});
  kept.waiting = true;
  kept.in_commands = false;
}

PixelUploads::Kept* PixelUploads::free_buffer(std::uint64_t size) {
  for (Kept& kept : kept_) {
    if (kept.in_commands && !kept.held) map_again(kept);
  }
  for (Kept& kept : kept_) {
    if (kept.held) continue;
    if (kept.waiting) {
      // Mapped again once the copy out of it is done; a wait of no time only asks.
      if (instance_.WaitAny(kept.mapped, 0) != wgpu::WaitStatus::Success) continue;
      kept.waiting = false;
    }
    // A finished wait doesn't mean a successful map, so the state itself decides.
    if (kept.buffer.GetMapState() != wgpu::BufferMapState::Mapped) continue;
    if (kept.buffer.GetSize() >= size) return &kept;
  }
  // A picture larger than those before: the smaller free buffers make room for it.
  std::erase_if(kept_, [&](const Kept& kept) { return !kept.held && !kept.waiting && kept.buffer.GetSize() < size; });
  if (kept_.size() >= kMostKept) return nullptr;
  wgpu::BufferDescriptor described;
  described.label = "pixel upload";
  described.size = size;
  described.usage = wgpu::BufferUsage::MapWrite | wgpu::BufferUsage::CopySrc;
  described.mappedAtCreation = true;
  wgpu::Buffer buffer = device_.CreateBuffer(&described);
  if (!buffer || buffer.GetMapState() != wgpu::BufferMapState::Mapped) return nullptr;
  kept_.push_back({.id = ++last_id_, .buffer = std::move(buffer)});
  return &kept_.back();
}

PixelUploads::Kept* PixelUploads::find(Held held) {
  // Handles carry ids because growing or erasing kept_ moves its elements. Ids start at 1, so a
  // default Held matches nothing, and one already let go gives null, which makes the calls taking
  // it do nothing.
  const auto found = std::ranges::find(kept_, held.id, &Kept::id);
  return found == kept_.end() || !found->held ? nullptr : &*found;
}

PixelUploads::Region PixelUploads::region(std::uint32_t width, std::uint32_t height) {
  width_ = width;
  height_ = height;
  stride_ = static_cast<std::size_t>(padded_row_bytes(width));
  const std::uint64_t size = std::uint64_t{stride_} * height;
  // At width 100 a row is 400 bytes, padded to 512. A picture of 2048×2048 is exactly 16 MiB and
  // may still get a buffer; one row more may not.
  filling_ = size > 0 && size <= kLargestKept && device_ ? free_buffer(size) : nullptr;
  if (filling_ != nullptr) {
    void* mapped = filling_->buffer.GetMappedRange(0, static_cast<std::size_t>(size));
    if (mapped != nullptr) return {static_cast<std::uint8_t*>(mapped), stride_};
    filling_ = nullptr;
  }
  spare_.resize(static_cast<std::size_t>(size));
  return {spare_.data(), stride_};
}

void PixelUploads::send(const wgpu::Texture& texture, wgpu::Origin3D at) {
  if (filling_ == nullptr) {
    const wgpu::Extent3D size{width_, height_, 1};
    wgpu::TexelCopyTextureInfo to;
    to.texture = texture;
    to.origin = at;
    wgpu::TexelCopyBufferLayout layout;
    layout.bytesPerRow = static_cast<std::uint32_t>(stride_);
    layout.rowsPerImage = height_;
    queue_.WriteTexture(&to, spare_.data(), spare_.size(), &layout, &size);
    // WriteTexture has taken its copy by now; swapping with an empty vector gives the capacity
    // back, which a resize wouldn't.
    if (spare_.capacity() > kLargestKept) std::vector<std::uint8_t>().swap(spare_);
    return;
  }
  Kept& kept = filled();
  submit_copy(kept, texture, at);
  map_again(kept);
}

bool PixelUploads::copy(const wgpu::CommandEncoder& encoder, const wgpu::Texture& texture, wgpu::Origin3D at) {
  const std::optional<Held> held = hold();
  if (!held) return false;
  copy_held(*held, encoder, texture, at);
  let_go(*held);
  return true;
}

bool PixelUploads::copy_parts(const wgpu::CommandEncoder& encoder, const wgpu::Texture& texture,
                              std::span<const Part> parts) {
  const std::optional<Held> held = hold();
  if (!held) return false;
  Kept& kept = *find(*held);
  for (const Part& part : parts) copy_from(kept, encoder, texture, {part.x, part.y, 0}, part);
  let_go(*held);
  return true;
}

std::optional<PixelUploads::Held> PixelUploads::hold() {
  if (filling_ == nullptr) return std::nullopt;
  Kept& kept = filled();
  kept.held = true;
  return Held{kept.id};
}

PixelUploads::Kept& PixelUploads::filled() {
  Kept& kept = *std::exchange(filling_, nullptr);
  // Commands can't be submitted while the buffer they read is mapped, so the unmapping comes
  // first; the pointer from region() ends here.
  kept.buffer.Unmap();
  kept.width = width_;
  kept.height = height_;
  kept.stride = stride_;
  return kept;
}

void PixelUploads::submit_copy(Kept& kept, const wgpu::Texture& texture, wgpu::Origin3D at) {
  const wgpu::CommandEncoder encoder = device_.CreateCommandEncoder();
  copy_from(kept, encoder, texture, at);
  const wgpu::CommandBuffer commands = encoder.Finish();
  queue_.Submit(1, &commands);
}

void PixelUploads::copy_held(Held held, const wgpu::CommandEncoder& encoder, const wgpu::Texture& texture,
                             wgpu::Origin3D at) {
  if (Kept* kept = find(held)) copy_from(*kept, encoder, texture, at);
}

void PixelUploads::send_held(Held held, const wgpu::Texture& texture) {
  if (Kept* kept = find(held)) submit_copy(*kept, texture, {0, 0, 0});
}

void PixelUploads::let_go(Held held) {
  Kept* kept = find(held);
  if (kept == nullptr) return;
  kept->held = false;
  // Set even if nothing was copied: filled() left the buffer unmapped, and this flag is what has
  // free_buffer map it again.
  kept->in_commands = true;
}

void PixelUploads::copy_from(Kept& kept, const wgpu::CommandEncoder& encoder, const wgpu::Texture& texture,
                             wgpu::Origin3D at, std::optional<Part> part) {
  const Part box = part.value_or(Part{0, 0, kept.width, kept.height});
  wgpu::TexelCopyBufferInfo from;
  from.buffer = kept.buffer;
  // With a stride of 512, a box at x 10, y 2 starts at 2 * 512 + 10 * 4 = 1064. Keeping the whole
  // picture's stride steps over the pixels beside the box.
  from.layout.offset = std::uint64_t{box.y} * kept.stride + std::uint64_t{box.x} * 4;
  from.layout.bytesPerRow = static_cast<std::uint32_t>(kept.stride);
  from.layout.rowsPerImage = box.height;
  wgpu::TexelCopyTextureInfo to;
  to.texture = texture;
  to.origin = at;
  const wgpu::Extent3D size{box.width, box.height, 1};
  encoder.CopyBufferToTexture(&from, &to, &size);
  kept.in_commands = true;
}

void PixelUploads::write(const wgpu::Texture& texture, const void* pixels, std::uint32_t width,
                         std::uint32_t height) {
  put(pixels, width, height);
  send(texture, {0, 0, 0});
}

void PixelUploads::put(const void* pixels, std::uint32_t width, std::uint32_t height) {
  const Region into = region(width, height);
  const std::size_t row = std::size_t{width} * 4;
  const auto* from = static_cast<const std::uint8_t*>(pixels);
  // Width 64 gives rows of 256 bytes with no gap, copied in one go; width 100 leaves 112 bytes of
  // padding after each row, which stay unwritten.
  if (into.stride == row) {
    std::memcpy(into.bytes, from, row * height);
  } else {
    for (std::uint32_t y = 0; y < height; ++y) std::memcpy(into.bytes + y * into.stride, from + y * row, row);
  }
}

}  // namespace render
