// The one way a window road runs: SDL's video started on a thread with a big stack (a page played
// in the window needs it, and SDL's video stays on the thread that started it), the window's loop
// run there, and SDL let go of afterwards.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "bin/after_road.h"
#include "common/result.h"

namespace kestrune {

// Runs `window` (which makes, runs and drops its window, and gives its error if any) on the
// video thread. Fails with "no event loop: {}" when SDL's video doesn't start. When the process
// ends after the road, SDL is left to the exit as well.
Result<void> run_on_video_thread(AfterRoad after, const std::function<std::optional<std::string>()>& window);

// The video driver SDL is told to use, from the environment (`variable` gives a variable's value,
// none when unset): "x11" where there is an X display but no Wayland display to reach (no
// WAYLAND_DISPLAY that is a path, and no runtime folder to find one in), where SDL would ask the
// Wayland library anyway and it would complain of XDG_RUNTIME_DIR; none otherwise, or where the
// user chose one (SDL_VIDEO_DRIVER).
std::optional<std::string> video_driver_to_use(const std::function<std::optional<std::string>(const char*)>& variable);

}  // namespace kestrune
