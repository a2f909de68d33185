#include "bin/window_framebuffer.h"

#include <SDL3/SDL_hints.h>
#include <SDL3/SDL_properties.h>
#include <SDL3/SDL_video.h>

#include <cstring>

namespace kestrune {
namespace {

// The number the player gave a window's picture, kept with the picture: SDL makes a picture anew,
// with none, when the window's size changes.
constexpr const char* kPictureNumber = "kestrune.picture_number";

}  // namespace

std::optional<WindowFramebuffer> WindowFramebuffer::open(SDL_Window* window) {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (window == nullptr || driver == nullptr || std::strcmp(driver, "x11") != 0) return std::nullopt;
  // The driver's own image, not one SDL would draw through a renderer of its own on the window
  // the GPU's swap chain presents to.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  WindowFramebuffer framebuffer(window);
  if (!framebuffer.picture()) return std::nullopt;
  return framebuffer;
}

std::optional<player::ProcessorWindow> WindowFramebuffer::picture() {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr || surface->pixels == nullptr || surface->w <= 0 || surface->h <= 0) return std::nullopt;
  bool blue_first = false;
  switch (surface->format) {
    case SDL_PIXELFORMAT_XRGB8888:
    case SDL_PIXELFORMAT_ARGB8888:
      blue_first = true;
      break;
    case SDL_PIXELFORMAT_XBGR8888:
    case SDL_PIXELFORMAT_ABGR8888:
      break;
    default:
      return std::nullopt;
  }
  std::uint64_t number = 0;
  if (const SDL_PropertiesID properties = SDL_GetSurfaceProperties(surface); properties != 0) {
    const Sint64 kept = SDL_GetNumberProperty(properties, kPictureNumber, 0);
    if (kept > 0) {
      number = static_cast<std::uint64_t>(kept);
    } else if (SDL_SetNumberProperty(properties, kPictureNumber, static_cast<Sint64>(numbered_ + 1))) {
      number = ++numbered_;
    }
  }
  return player::ProcessorWindow{.bytes = static_cast<std::uint8_t*>(surface->pixels),
                                 .stride = static_cast<std::size_t>(surface->pitch),
                                 .width = static_cast<std::uint32_t>(surface->w),
                                 .height = static_cast<std::uint32_t>(surface->h),
                                 .blue_first = blue_first,
                                 .number = number};
}

bool WindowFramebuffer::show() { return SDL_UpdateWindowSurface(window_); }

}  // namespace kestrune
