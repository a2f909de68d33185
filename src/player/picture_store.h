// Inside the renderer: the pictures a page sent, kept by name within a bound on their number and
// bytes. The host's own pictures (stream::kHostPictures: few, and one picture each) are kept
// whatever the page holds, and don't count against its bound. Only the renderer's own files and
// tests include this.
#pragma once

#include <webgpu/webgpu_cpp.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/result.h"
#include "render/pixel_uploads.h"
#include "stream/draw_record.h"

namespace player {

// The most a page's pictures may hold at once, in number and in texture bytes (0: the renderer's
// defaults, renderer_options.h).
struct PictureBound {
  std::uint32_t count = 0;
  std::uint64_t bytes = 0;
};

struct UploadedPicture {
  wgpu::Texture texture;
  // Made when the picture is first drawn: a CPU driver gives each bind group a memory map of its
  // own, so a picture never drawn takes none.
  wgpu::BindGroup bind_group;
  // What it was made with: a picture sent again with the same is written into the same texture.
  std::uint32_t width = 0, height = 0;
  bool repeat_across = false, repeat_down = false, nearest = false;
  std::uint64_t bytes = 0;  // the texture's
  bool host = false;        // one of the host's own, outside the page's bound
  // RGBA8Unorm, or BGRA8Unorm for a picture kept in a window's byte order (sampled alike).
  wgpu::TextureFormat format = wgpu::TextureFormat::RGBA8Unorm;
};

class PictureStore {
 public:
  PictureStore() = default;
  PictureStore(wgpu::Device device, wgpu::Queue queue, wgpu::BindGroupLayout layout, PictureBound bound);
  // The host's pictures (a carried canvas, sent every frame) written through buffers kept mapped
  // rather than the queue's write.
  void upload_host_pictures_through(render::PixelUploads uploads) { host_uploads_ = std::move(uploads); }

  // Keeps the picture under its name, in place of what the name held. Fails, and then keeps
  // nothing under the name, when it is the page's and the page would hold more pictures or bytes
  // than the bound:
  // "picture {} refused: the page keeps {} pictures, the most a game may" or "picture {} of {}×{}
  // refused: the page's pictures would take {} bytes, more than a game may ({})".
  // `format`: RGBA8Unorm, or BGRA8Unorm to keep its bytes in that order (a window's), so that
  // a texture of that format takes them by a copy. A picture already in the texture's order is
  // handed to the queue as it is; another is reordered first. `as_kept`, when given, is set to the
  // pixels as the texture holds them (BGRA8Unorm only; emptied otherwise): the picture's own bytes,
  // shared, when they were in that order.
  // `held`: a host's picture written through the kept buffers is held for the present to copy
  // from (copy_held), and written into its texture only once something else asks for it (settle,
  // a bind group, letting it go) or another picture is held. Pixels the store shares (the
  // picture's own bytes, or its reordered copy) wait where they are until a copy or its texture
  // needs them, so that a present on the processor reads them with no upload at all.
  Result<void> keep(const stream::Picture& picture,
                    wgpu::TextureFormat format = wgpu::TextureFormat::RGBA8Unorm,
                    stream::SharedBytes* as_kept = nullptr, bool held = false);
  // Copies the named picture's held pixels into `target` at `at` by a command of `encoder`; false
  // where its pixels aren't held, or no upload buffer was free for them (its texture holds them).
  bool copy_held(const std::string& name, const wgpu::CommandEncoder& encoder, const wgpu::Texture& target,
                 wgpu::Origin3D at = {0, 0, 0});
  // Writes the named picture's held pixels, if any, into its texture.
  void settle(const std::string& name);
  void forget(const std::string& name) { take_out(name); }
  bool holds(const std::string& name) const { return pictures_.contains(name); }
  // The named picture; none when the name is not kept.
  const UploadedPicture* find(const std::string& name) const {
    const auto found = pictures_.find(name);
    return found == pictures_.end() ? nullptr : &found->second;
  }
  // The named picture's bind group, made at its first draw; none when the name is not kept.
  wgpu::BindGroup group(const std::string& name);

  std::size_t count() const { return pictures_.size(); }

 private:
  void take_out(const std::string& name);
  // The pixels held for the named picture: left where they are when `shared` (they live as long as
  // `pixels` does), else written into an upload buffer and held there.
  void hold(const std::string& name, const wgpu::Texture& texture, const stream::SharedBytes& pixels,
            std::uint32_t width, std::uint32_t height, bool shared);
  // One sampler for each way a picture is sampled, made when first needed and shared.
  const wgpu::Sampler& sampler(bool nearest, bool repeat_across, bool repeat_down);

  wgpu::Device device_;
  wgpu::Queue queue_;
  wgpu::BindGroupLayout layout_;
  PictureBound bound_;
  std::unordered_map<std::string, UploadedPicture> pictures_;
  // The page's own pictures among them, and their bytes.
  std::size_t page_count_ = 0;
  std::uint64_t page_bytes_ = 0;
  std::array<wgpu::Sampler, 8> samplers_;
  std::optional<render::PixelUploads> host_uploads_;
  // The picture whose latest pixels wait, not yet in its texture: where they were handed over
  // (`waiting`), or in an upload buffer (`pixels`).
  struct HeldPicture {
    std::string name;
    stream::SharedBytes waiting;
    std::uint32_t width = 0, height = 0;
    std::optional<render::PixelUploads::Held> pixels;
  };
  // The held picture's waiting pixels put into an upload buffer; false where none was free: then
  // they are written into `texture`, its texture, and no longer held.
  bool upload_held(const wgpu::Texture& texture);
  std::optional<HeldPicture> held_;
  std::vector<std::uint8_t> reordered_;  // a picture's pixels in the other order, kept for its room
};

}  // namespace player
