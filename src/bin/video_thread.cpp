/*
 * Chooses a driver hint on the calling thread, then starts SDL's video, runs the window function
 * and closes the road on the big-stack thread, which writes the result into the caller's local
 * outcome.
 */
#include "bin/video_thread.h"

#include <SDL3/SDL.h>

#include <cstdlib>
#include <filesystem>

#include "bin/close_signals.h"
#include "bin/step_times.h"
#include "js/big_stack.h"

namespace kestrune {

std::optional<std::string> video_driver_to_use(const std::function<std::optional<std::string>(const char*)>& variable) {
  const auto set = [&](const char* name) {
    const std::optional<std::string> value = variable(name);
    return value && !value->empty();
  };
  // An empty variable counts as unset here, so DISPLAY="" gives no hint.
  if (set("SDL_VIDEO_DRIVER") || !set("DISPLAY")) return std::nullopt;
  const std::optional<std::string> wayland = variable("WAYLAND_DISPLAY");
  if (wayland && wayland->starts_with('/')) return std::nullopt;
  const std::optional<std::string> runtime = variable("XDG_RUNTIME_DIR");
  std::error_code error;
  // The error_code overload returns false for an unreadable path instead of throwing. With
  // DISPLAY=":0", WAYLAND_DISPLAY="wayland-0" and no runtime folder, the result is "x11".
  if (runtime && runtime->starts_with('/') && std::filesystem::is_directory(*runtime, error)) return std::nullopt;
  return "x11";
}

Result<void> run_on_video_thread(AfterRoad after, const std::function<std::optional<std::string>()>& window) {
  Result<void> outcome;
  const auto from_environment = [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
  };
  if (const std::optional<std::string> driver = video_driver_to_use(from_environment)) {
    // Must come before SDL_Init, which picks the driver.
    SDL_SetHint(SDL_HINT_VIDEO_DRIVER, driver->c_str());
  }
  js::run_on_big_stack([&] {
    if (!SDL_Init(SDL_INIT_VIDEO)) {
      // SDL keeps its error text per thread, so it is read here.
      outcome = fail("no event loop: {}", SDL_GetError());
      return;
    }
    mark_step("video");
    if (std::optional<std::string> error = window()) outcome = std::unexpected(std::move(*error));
    // Reached after a window error too.
    if (after == AfterRoad::caller_goes_on) SDL_Quit();
    window_road_over();
  });
  return outcome;
}

}  // namespace kestrune
