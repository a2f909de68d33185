// The window's picture handed to its surface: the one step by which the player and the studio
// present, whether a frame or the last picture shown again while a page runs, and the GPU layer's
// errors read as the window's failure.
#pragma once

#include <webgpu/webgpu_cpp.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "render/gpu_context.h"

namespace kestrune {

// What a present came to.
enum class Presented {
  shown,           // drawn into the surface's texture and presented
  not_now,         // the surface had no texture in time; nothing drawn
  surface_remade,  // the surface was out of date or lost and is configured again; nothing drawn
};

// Records the window's picture into `encoder`, into the surface's texture (and its view).
using DrawPicture = std::function<void(const wgpu::CommandEncoder& encoder, const wgpu::Texture& texture,
                                       const wgpu::TextureView& view)>;

// Takes the surface's current texture and, when it has one, lets `draw` record into an encoder
// labelled `label`, submits it and presents. A surface out of date or lost is configured again
// with `configuration`. Fails with "the window's picture: the surface gave no texture (status {})"
// for any other status.
Result<Presented> present_to_surface(const render::GpuContext& gpu, const wgpu::SurfaceConfiguration& configuration,
                                     std::string_view label, const DrawPicture& draw);

// Lets the GPU layer run its callbacks, then gives the first error it reported since the last
// look as "the window's picture: {}"; none when it reported none.
std::optional<std::string> picture_error(const render::GpuContext& gpu);

// The failure of a window SDL couldn't make: "no window: {}" with SDL's reason.
std::unexpected<std::string> no_window();

}  // namespace kestrune
