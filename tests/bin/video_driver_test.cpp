// The video driver SDL is told to use: X where the Wayland library would only complain of a
// missing runtime folder, and SDL's own choice wherever a Wayland display can be reached.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "bin/video_thread.h"
#include "support/temp_folder.h"

namespace {

TEST(VideoDriver, XWhereNoWaylandDisplayCanBeReached) {
  TempFolder runtime;
  const std::string folder = runtime.path().string();
  const struct {
    std::map<std::string, std::string> environment;
    std::optional<std::string> driver;
  } cases[] = {
      {{{"DISPLAY", ":0"}}, "x11"},
      {{{"DISPLAY", ":0"}, {"XDG_RUNTIME_DIR", ""}}, "x11"},
      {{{"DISPLAY", ":0"}, {"XDG_RUNTIME_DIR", folder + "/none"}}, "x11"},
      {{{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}}, "x11"},
      {{{"DISPLAY", ":0"}, {"XDG_RUNTIME_DIR", folder}}, std::nullopt},
      {{{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", folder + "/wayland-0"}}, std::nullopt},
      {{{"DISPLAY", ":0"}, {"SDL_VIDEO_DRIVER", "wayland"}}, std::nullopt},
      {{}, std::nullopt},
      {{{"DISPLAY", ""}}, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto variable = [&](const char* name) -> std::optional<std::string> {
      const auto found = c.environment.find(name);
      return found != c.environment.end() ? std::optional<std::string>(found->second) : std::nullopt;
    };
    std::string shown;
    for (const auto& [name, value] : c.environment) shown += name + "=" + value + " ";
    EXPECT_EQ(kestrune::video_driver_to_use(variable), c.driver) << shown;
  }
}

}  // namespace
