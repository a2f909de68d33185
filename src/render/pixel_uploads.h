// Pixels written into textures through buffers kept mapped between uploads. The queue's own
// write stages each large upload in a buffer it makes, zeroes and lets go of every time, which on
// a CPU driver costs page faults, a fill and an unmapping of every byte each frame; a picture sent
// every frame (a 2D canvas) is written here instead, into memory already mapped.
#pragma once

#include <webgpu/webgpu_cpp.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace render {

class PixelUploads {
 public:
  PixelUploads() = default;
  PixelUploads(wgpu::Instance instance, wgpu::Device device, wgpu::Queue queue);

  // Where to put a width × height picture of four bytes a pixel: rows `stride` bytes apart.
  struct Region {
    std::uint8_t* bytes = nullptr;
    std::size_t stride = 0;
  };
  // A region for the next upload, valid until it is sent, copied or held. Mapped memory where a
  // buffer is free, else memory of the processor's that the queue's write takes.
  Region region(std::uint32_t width, std::uint32_t height);
  // Writes what was put in the last region into `texture` at `at`, ahead of whatever is submitted
  // after it.
  void send(const wgpu::Texture& texture, wgpu::Origin3D at = {0, 0, 0});
  // Copies what was put in the last region into `texture` at `at` by a command of `encoder`, where
  // the region was a buffer's; false, leaving the region to `send`, where it wasn't. The buffer is
  // mapped again when the next region is asked for, which must come after the encoder's commands
  // are submitted (or dropped).
  bool copy(const wgpu::CommandEncoder& encoder, const wgpu::Texture& texture, wgpu::Origin3D at);
  // Whether the last region is a buffer's, to be copied from by commands.
  bool region_in_buffer() const { return filling_ != nullptr; }
  // Copies boxes of what was put in the last region, each into the same place of `texture`, by
  // commands of `encoder`, where the region was a buffer's (mapped again as after `copy`); false,
  // with nothing copied, where it wasn't.
  struct Part {
    std::uint32_t x = 0, y = 0, width = 0, height = 0;
  };
  bool copy_parts(const wgpu::CommandEncoder& encoder, const wgpu::Texture& texture, std::span<const Part> parts);
  // Puts packed rows (width × 4 bytes each) into a region, to be sent, copied or held.
  void put(const void* pixels, std::uint32_t width, std::uint32_t height);
  // Writes packed rows into `texture`, through a region.
  void write(const wgpu::Texture& texture, const void* pixels, std::uint32_t width, std::uint32_t height);

  // What was put in a region, kept in its buffer for copies decided later, until let go.
  struct Held {
    std::uint64_t id = 0;
  };
  // How many buffers are kept, mapped or in use (for tests).
  std::size_t buffers_kept() const { return kept_.size(); }
  // Holds the last region; none where it was the processor's memory (then `send` it).
  std::optional<Held> hold();
  // Copies held pixels into `texture` at `at` by a command of `encoder`.
  void copy_held(Held held, const wgpu::CommandEncoder& encoder, const wgpu::Texture& texture,
                 wgpu::Origin3D at = {0, 0, 0});
  // Writes held pixels into `texture`, ahead of whatever is submitted after it.
  void send_held(Held held, const wgpu::Texture& texture);
  // Lets held pixels go: their buffer is mapped again when a region is next asked for, which must
  // come after the commands copying from it are submitted (or dropped).
  void let_go(Held held);

 private:
  struct Kept {
    std::uint64_t id = 0;
    wgpu::Buffer buffer;
    wgpu::Future mapped{};  // the map asked after its last copy; none: mapped since it was made
    bool waiting = false;
    bool in_commands = false;  // copied from by commands maybe not yet submitted
    bool held = false;
    std::uint32_t width = 0, height = 0;  // what it holds: rows `stride` bytes apart
    std::size_t stride = 0;
  };
  // What `kept` holds (or only its box `part`) copied into `texture` at `at`.
  void copy_from(Kept& kept, const wgpu::CommandEncoder& encoder, const wgpu::Texture& texture, wgpu::Origin3D at,
                 std::optional<Part> part = std::nullopt);
  static void map_again(Kept& kept);
  // The buffer of the last region, unmapped and told what it holds.
  Kept& filled();
  // Copies the buffer's pixels into `texture` at `at` by commands submitted at once.
  void submit_copy(Kept& kept, const wgpu::Texture& texture, wgpu::Origin3D at);
  // A kept buffer that is mapped and holds `size` bytes, made when fewer than kMostKept are kept.
  Kept* free_buffer(std::uint64_t size);
  Kept* find(Held held);

  static constexpr std::size_t kMostKept = 3;
  // Larger uploads (rare, and each would keep that much mapped) go through the queue's write, and
  // the processor's memory they used is let go after them.
  static constexpr std::uint64_t kLargestKept = std::uint64_t{16} << 20;
  wgpu::Instance instance_;
  wgpu::Device device_;
  wgpu::Queue queue_;
  std::vector<Kept> kept_;
  std::uint64_t last_id_ = 0;
  Kept* filling_ = nullptr;          // the buffer of the last region, none where it is `spare_`
  std::vector<std::uint8_t> spare_;  // the region when no buffer was free
  std::uint32_t width_ = 0, height_ = 0;
  std::size_t stride_ = 0;
};

}  // namespace render
