// The window's own picture in the processor's memory, where the video driver keeps one the
// display reads straight from (X11's shared-memory image). A software GPU driver copies a frame
// into its swap chain's image and hands that image to the display through a socket; a 2D canvas
// the processor drew goes into this picture once and is shown from there.
#pragma once

#include <cstdint>
#include <optional>

#include "player/processor_window.h"

struct SDL_Window;

namespace kestrune {

class WindowFramebuffer {
 public:
  // None where the video driver isn't X11's (elsewhere the window's surface belongs to the GPU's
  // swap chain alone) or keeps no picture of four bytes a pixel for the window.
  static std::optional<WindowFramebuffer> open(SDL_Window* window);

  // The picture to write, of the window's size now (made again after a resize), numbered: the
  // same number while SDL keeps the same picture, a new one for each it makes; none where SDL
  // couldn't make it.
  std::optional<player::ProcessorWindow> picture();
  // Shows what was written; false where SDL couldn't.
  bool show();

 private:
  explicit WindowFramebuffer(SDL_Window* window) : window_(window) {}
  SDL_Window* window_;
  std::uint64_t numbered_ = 0;  // the pictures numbered so far
};

}  // namespace kestrune
