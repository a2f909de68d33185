/*
 * Draws one picture into a window's surface and reports how that went, leaving any retry to the
 * caller. GPU errors are not part of that result: they wait in gpu.errors until picture_error
 * takes them.
 */
#include "bin/window_surface.h"

#include <SDL3/SDL_error.h>

#include <cstdint>
#include <vector>

#include "common/format.h"

namespace kestrune {
namespace {

std::string picture_failure(std::string_view why) { return common::format("the window's picture: {}", why); }

}  // namespace

Result<Presented> present_to_surface(const render::GpuContext& gpu, const wgpu::SurfaceConfiguration& configuration,
                                     std::string_view label, const DrawPicture& draw) {
  wgpu::SurfaceTexture texture;
  gpu.surface.GetCurrentTexture(&texture);
  switch (texture.status) {
    case wgpu::SurfaceGetCurrentTextureStatus::SuccessOptimal:
    case wgpu::SurfaceGetCurrentTextureStatus::SuccessSuboptimal: {
      wgpu::CommandEncoderDescriptor described;
      described.label = label;
      const wgpu::CommandEncoder encoder = gpu.device.CreateCommandEncoder(&described);
      draw(encoder, texture.texture, texture.texture.CreateView());
      const wgpu::CommandBuffer commands = encoder.Finish();
      // Until here the commands are only recorded. Submitting has to come before Present, or the
      // texture would be shown without them.
      gpu.queue.Submit(1, &commands);
      gpu.surface.Present();
      return Presented::shown;
    }
    case wgpu::SurfaceGetCurrentTextureStatus::Timeout:
      return Presented::not_now;
    case wgpu::SurfaceGetCurrentTextureStatus::Outdated:
    case wgpu::SurfaceGetCurrentTextureStatus::Lost:
      // No second try is made here: the picture appears only once the caller presents again.
      gpu.surface.Configure(&configuration);
      return Presented::surface_remade;
    default:
      return std::unexpected(picture_failure(common::format("the surface gave no texture (status {})",
                                                            static_cast<std::uint32_t>(texture.status))));
  }
}

std::optional<std::string> picture_error(const render::GpuContext& gpu) {
  gpu.instance.ProcessEvents();
  const std::vector<std::string> errors = gpu.errors->take();
  if (errors.empty()) return std::nullopt;
  // When several errors were taken, only the first is reported and the rest go with the vector.
  return picture_failure(errors.front());
}

// SDL keeps only the latest error, so this must be called before another SDL call can replace it.
std::unexpected<std::string> no_window() { return fail("no window: {}", SDL_GetError()); }

}  // namespace kestrune
