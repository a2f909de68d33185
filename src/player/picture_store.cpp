#include "player/picture_store.h"

#include <algorithm>
#include <utility>

#include "player/labels.h"
#include "raster/raster.h"
#include "render/gpu_objects.h"

namespace player {
PictureStore::PictureStore(wgpu::Device device, wgpu::Queue queue, wgpu::BindGroupLayout layout, PictureBound bound)
    : device_(std::move(device)), queue_(std::move(queue)), layout_(std::move(layout)), bound_(bound) {}

Result<void> PictureStore::keep(const stream::Picture& picture, wgpu::TextureFormat format,
                                stream::SharedBytes* as_kept, bool held) {
  if (as_kept != nullptr) *as_kept = {};
  // A picture sent again as it was made (a 2D canvas carried each time it changes) keeps its
  // texture and bind group; only its pixels are written.
  const auto kept = pictures_.find(picture.name);
  const bool same = kept != pictures_.end() && kept->second.width == picture.width &&
                    kept->second.height == picture.height && kept->second.repeat_across == picture.repeat_across &&
                    kept->second.repeat_down == picture.repeat_down &&
                    kept->second.nearest == picture.nearest_magnification && kept->second.format == format;
  if (!same) {
    // What the name held goes first: a picture sent again in another size counts once.
    take_out(picture.name);
    const std::uint64_t bytes =
        std::uint64_t{std::max(picture.width, 1u)} * std::max(picture.height, 1u) * 4;  // a side of 0 is made 1
    if (!picture.host) {
      if (page_count_ >= bound_.count)
        return fail("picture {} refused: the page keeps {} pictures, the most a game may", picture.name, page_count_);
      if (bytes > bound_.bytes - page_bytes_)
        return fail("picture {} of {}×{} refused: the page's pictures would take {} bytes, more than a game may ({})",
                    picture.name, picture.width, picture.height, page_bytes_ + bytes, bound_.bytes);
    }
    // A host's picture may be copied from (the carried canvas into the window).
    const wgpu::TextureUsage usage = wgpu::TextureUsage::CopyDst | wgpu::TextureUsage::TextureBinding |
                                     (picture.host ? wgpu::TextureUsage::CopySrc : wgpu::TextureUsage::None);
    const wgpu::Texture texture =
        render::make_texture(device_, label::kPicture, picture.width, picture.height, format, usage);
    pictures_[picture.name] = UploadedPicture{.texture = texture,
                                              .bind_group = nullptr,
                                              .width = picture.width,
                                              .height = picture.height,
                                              .repeat_across = picture.repeat_across,
                                              .repeat_down = picture.repeat_down,
                                              .nearest = picture.nearest_magnification,
                                              .bytes = bytes,
                                              .host = picture.host,
                                              .format = format};
    if (!picture.host) {
      ++page_count_;
      page_bytes_ += bytes;
    }
  }
  const UploadedPicture& entry = pictures_.at(picture.name);
  const std::uint64_t bytes = std::uint64_t{picture.width} * 4 * picture.height;
  if (bytes > 0 && bytes <= picture.pixels.size()) {
    // The pixels as the texture takes them: the picture's own where it was filled in that order
    // (a carried canvas filled in the window's), else reordered here.
    const bool blue_first = format == wgpu::TextureFormat::BGRA8Unorm;
    stream::SharedBytes pixels = picture.pixels.first(static_cast<std::size_t>(bytes));
    bool shared = true;  // (not the store's room for reordering, written over by the next picture)
    if (picture.blue_first != blue_first) {
      if (as_kept != nullptr && blue_first) {
        stream::Bytes reordered(pixels.size());
        raster::trade_red_and_blue(pixels.view(), reordered);
        pixels = stream::SharedBytes(std::move(reordered));
      } else {
        reordered_.resize(pixels.size());
        raster::trade_red_and_blue(pixels.view(), reordered_);
        pixels = stream::SharedBytes(nullptr, reordered_);
        shared = false;
      }
    }
    if (as_kept != nullptr && blue_first) *as_kept = pixels;
    if (entry.host && host_uploads_ && held)
      hold(picture.name, entry.texture, pixels, picture.width, picture.height, shared);
    else if (entry.host && host_uploads_)
      host_uploads_->write(entry.texture, pixels.data(), picture.width, picture.height);
    else
      render::write_pixels(queue_, entry.texture, pixels.data(), picture.width, picture.height);
  }
  return {};
}

void PictureStore::hold(const std::string& name, const wgpu::Texture& texture, const stream::SharedBytes& pixels,
                        std::uint32_t width, std::uint32_t height, bool shared) {
  // What was held before: the same picture's pixels are written over, another's settle first.
  if (held_ && held_->name != name) settle(held_->name);
  if (held_ && held_->pixels) host_uploads_->let_go(*held_->pixels);
  held_.reset();
  if (shared) {
    held_ = HeldPicture{.name = name, .waiting = pixels, .width = width, .height = height, .pixels = std::nullopt};
    return;
  }
  host_uploads_->put(pixels.data(), width, height);
  if (const auto pixels_held = host_uploads_->hold())
    held_ = HeldPicture{.name = name, .waiting = {}, .width = width, .height = height, .pixels = *pixels_held};
  else
    host_uploads_->send(texture);
}

bool PictureStore::upload_held(const wgpu::Texture& texture) {
  if (held_->pixels) return true;
  host_uploads_->put(held_->waiting.data(), held_->width, held_->height);
  if (const auto pixels_held = host_uploads_->hold()) {
    held_->pixels = *pixels_held;
    held_->waiting = {};
    return true;
  }
  // No buffer was free: put in the processor's memory, they go into the texture.
  host_uploads_->send(texture);
  held_.reset();
  return false;
}

bool PictureStore::copy_held(const std::string& name, const wgpu::CommandEncoder& encoder,
                             const wgpu::Texture& target, wgpu::Origin3D at) {
  if (!held_ || held_->name != name) return false;
  const auto found = pictures_.find(name);
  if (found == pictures_.end() || !upload_held(found->second.texture)) return false;
  host_uploads_->copy_held(*held_->pixels, encoder, target, at);
  return true;
}

void PictureStore::settle(const std::string& name) {
  if (!held_ || held_->name != name) return;
  const auto found = pictures_.find(name);
  HeldPicture held = *std::exchange(held_, std::nullopt);
  if (held.pixels) {
    if (found != pictures_.end()) host_uploads_->send_held(*held.pixels, found->second.texture);
    host_uploads_->let_go(*held.pixels);
  } else if (found != pictures_.end()) {
    host_uploads_->write(found->second.texture, held.waiting.data(), held.width, held.height);
  }
}

void PictureStore::take_out(const std::string& name) {
  const auto found = pictures_.find(name);
  if (found == pictures_.end()) return;
  // A texture the last frame may still show holds its last pixels as it goes.
  settle(name);
  if (!found->second.host) {
    --page_count_;
    page_bytes_ -= found->second.bytes;
  }
  pictures_.erase(found);
}

wgpu::BindGroup PictureStore::group(const std::string& name) {
  const auto found = pictures_.find(name);
  if (found == pictures_.end()) return nullptr;
  settle(name);
  UploadedPicture& picture = found->second;
  if (!picture.bind_group) {
    picture.bind_group =
        render::picture_group(device_, layout_, label::kPicture, picture.texture.CreateView(),
                              sampler(picture.nearest, picture.repeat_across, picture.repeat_down));
  }
  return picture.bind_group;
}

const wgpu::Sampler& PictureStore::sampler(bool nearest, bool repeat_across, bool repeat_down) {
  wgpu::Sampler& made = samplers_[(nearest ? 4 : 0) + (repeat_across ? 2 : 0) + (repeat_down ? 1 : 0)];
  if (!made) {
    // Pictures have one level: a mipmapped minification is sampled like the magnification.
    const auto filter = nearest ? wgpu::FilterMode::Nearest : wgpu::FilterMode::Linear;
    const auto edge = [](bool repeat) { return repeat ? wgpu::AddressMode::Repeat : wgpu::AddressMode::ClampToEdge; };
    made = render::make_sampler(device_, label::kPicture, filter, edge(repeat_across), edge(repeat_down));
  }
  return made;
}

}  // namespace player
