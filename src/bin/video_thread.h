// The one way a window road runs: SDL's video started on a thread with a big stack (a page played
// in the window needs it, and SDL's video stays on the thread that started it), the window's loop
// run there, and SDL let go of afterwards.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "common/result.h"

namespace kestrune {

// Runs `window` (which makes, runs and drops its window, and gives its error if any) on the
// video thread. Fails with "no event loop: {}" when SDL's video doesn't start.
Result<void> run_on_video_thread(const std::function<std::optional<std::string>()>& window);

}  // namespace kestrune
