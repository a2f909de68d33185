// The frame's render targets, the glow pair and the sun's picture, made when first needed and
// again only when their size changes; sizes beyond the device are refused with a text.

#include "player/labels.h"
#include "common/format.h"
#include "player/frame_renderer.h"
#include "render/gpu_objects.h"

namespace player {

// Sides come in as 64-bit numbers so that a product such as width times scale is compared before
// it is narrowed. A side equal to the limit passes, and so does zero; `what` only opens the text
// of the refusal.
Result<void> FrameRenderer::check_side(std::uint64_t width, std::uint64_t height,
                                       const std::string& what) const {
  const std::uint32_t limit = gpu_.limits.maxTextureDimension2D;
  if (width > limit || height > limit)
    return fail("{} of {}×{} is larger than the GPU allows ({} a side)", what, width, height, limit);
  return {};
}

// Reads `targets_` without checking it, so make_targets must have succeeded first. The
// brought-down texture exists only at a scale of 2 or more, so its presence alone decides which
// picture is handed on.
void FrameRenderer::frame_from_targets() {
  const Targets& t = *targets_;
  frame_.texture = t.brought_down ? t.brought_down : t.picture;
  frame_.view = t.brought_down ? t.brought_down_view : t.picture_view;
  frame_.carried = false;
}

Result<void> FrameRenderer::make_targets(std::uint32_t width, std::uint32_t height, std::uint32_t samples) {
  // A scale of 0 counts as 1, which keeps the sides from being multiplied down to nothing.
  const std::uint32_t scale = options_.scale == 0 ? 1 : options_.scale;
  // Widened before multiplying: in 32 bits a width of 1073741824 at scale 4 would wrap to 0 and
  // pass the check.
  const std::uint64_t scaled_w = std::uint64_t{width} * scale, scaled_h = std::uint64_t{height} * scale;
  if (auto checked = check_side(scaled_w, scaled_h, common::format("the canvas drawn at {}×", scale)); !checked)
    return checked;
  // Nothing is lost in narrowing, since check_side has held both sides to a 32-bit limit.
  const auto sw = static_cast<std::uint32_t>(scaled_w), sh = static_cast<std::uint32_t>(scaled_h);
  // The scaled size alone isn't enough: 800 at scale 2 and 1600 at scale 1 both give 1600, but
  // only the first needs a brought-down texture, 800 wide.
  if (targets_ && targets_->scaled_width == sw && targets_->scaled_height == sh &&
      targets_->width == width && targets_->height == height && targets_->samples == samples)
    return {};
  const wgpu::Device& device = gpu_.device;
  const wgpu::TextureFormat format = frame_format_;
  using U = wgpu::TextureUsage;
  // Built aside and moved in at the end, so a refusal above leaves the earlier targets in place.
  Targets t;
  t.scaled_width = sw;
  t.scaled_height = sh;
  t.width = width;
  t.height = height;
  t.samples = samples;
  t.picture = render::make_texture(device, label::kPicture, sw, sh, format,
                                   U::RenderAttachment | U::TextureBinding | U::CopySrc);
  t.picture_view = t.picture.CreateView();
  // Below 2 samples the multisampled texture and its view stay null.
  if (samples >= 2) {
    t.multisampled = render::make_texture(device, label::kMultisampled, sw, sh, format, U::RenderAttachment, samples);
    t.multisampled_view = t.multisampled.CreateView();
  }
  // Takes the same size and sample count as the colour target, because WebGPU requires the
  // attachments of one pass to agree in both.
  t.depth = render::make_texture(device, label::kDepth, sw, sh, wgpu::TextureFormat::Depth32Float,
                                 U::RenderAttachment, samples);
  t.depth_view = t.depth.CreateView();
  // A pass can't sample the texture it draws into, so a copy is kept that can be bound while the
  // picture is the target.
  t.copy = render::make_texture(device, label::kCopy, sw, sh, format, U::CopyDst | U::TextureBinding);
  // Made at the canvas's own size: a 400×300 canvas at scale 3 has a 1200×900 picture and a
  // 400×300 texture here.
  if (scale >= 2) {
    t.brought_down = render::make_texture(device, label::kBroughtDown, width, height, format,
                                          U::RenderAttachment | U::TextureBinding | U::CopySrc);
    t.brought_down_view = t.brought_down.CreateView();
  }
  // Bind groups hold on to particular views, so they are remade together with the textures.
  t.picture_source = source_group(t.picture_view, label::kSource);
  t.copy_source = source_group(t.copy.CreateView(), label::kSource);
  targets_ = std::move(t);
  return {};
}

Result<void> FrameRenderer::make_glow(std::uint32_t width, std::uint32_t height) {
  if (glow_ && glow_->width == width && glow_->height == height) return {};
  TRY(check_side(width, height, "the glow"));
  Glow g;
  g.width = width;
  g.height = height;
  // Two alike, each with its own source group, so one can be sampled while the other is drawn
  // into.
  for (int k = 0; k < 2; ++k) {
    g.texture[k] = render::make_texture(gpu_.device, label::kGlow, width, height, frame_format_,
                                        wgpu::TextureUsage::RenderAttachment | wgpu::TextureUsage::TextureBinding);
    g.view[k] = g.texture[k].CreateView();
    g.source[k] = source_group(g.view[k], label::kSource);
  }
  glow_ = std::move(g);
  return {};
}

Result<void> FrameRenderer::make_sun(std::uint32_t side) {
  if (sun_ && sun_->side == side) return {};
  TRY(check_side(side, side, label::kSunPicture));
  Sun s;
  s.side = side;
  s.texture = render::make_texture(gpu_.device, label::kSunPicture, side, side, wgpu::TextureFormat::RGBA8Unorm,
                                   wgpu::TextureUsage::RenderAttachment | wgpu::TextureUsage::TextureBinding);
  s.view = s.texture.CreateView();
  // Serves only as an attachment; without TextureBinding usage it can't be sampled.
  s.depth = render::make_texture(gpu_.device, label::kSunDepth, side, side,
                                 wgpu::TextureFormat::Depth16Unorm, wgpu::TextureUsage::RenderAttachment);
  s.depth_view = s.depth.CreateView();
  s.bind_group = render::picture_group(gpu_.device, sun_layout_, label::kSunPicture, s.view);
  sun_ = std::move(s);
  return {};
}

}  // namespace player
