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

}  // namespace kestrune
