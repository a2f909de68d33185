#include "bin/video_thread.h"

#include <SDL3/SDL.h>

#include "bin/step_times.h"
#include "js/big_stack.h"

namespace kestrune {

Result<void> run_on_video_thread(AfterRoad after, const std::function<std::optional<std::string>()>& window) {
  Result<void> outcome;
  js::run_on_big_stack([&] {
    if (!SDL_Init(SDL_INIT_VIDEO)) {
      outcome = fail("no event loop: {}", SDL_GetError());
      return;
    }
    mark_step("video");
    if (std::optional<std::string> error = window()) outcome = std::unexpected(std::move(*error));
    if (after == AfterRoad::caller_goes_on) SDL_Quit();
  });
  return outcome;
}

}  // namespace kestrune
