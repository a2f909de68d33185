/*
 * Sets up the studio's state and keeps its window size, status line and default answers. create
 * fills a Studio field by field and hands it over by value, or fails with the renderer's error;
 * after that the small methods read and change those fields. game_is_open gives callers one test
 * to make before they use the folder and the game, and window_title takes the screen's name from
 * screen_name.
 */
#include "studio/studio.h"

#include <utility>

#include "common/format.h"
#include "player/renderer_options.h"

namespace studio {

std::string_view screen_name(StudioScreen screen) {
  switch (screen) {
    case StudioScreen::folders: return "folders";
    case StudioScreen::scene: return "scene";
    case StudioScreen::setup: return "setup";
    case StudioScreen::poses: return "poses";
    case StudioScreen::kit: return "kit";
    case StudioScreen::play: return "play";
  }
  // Reached only by a value outside the enumerators listed above.
  return "folders";
}

Result<Studio> Studio::create(std::shared_ptr<render::GpuContext> gpu, std::filesystem::path app_folder,
                              bool pipelines_ahead) {
  Studio studio;
  studio.pipelines_ahead = pipelines_ahead;
  studio.setup = studio_default_setup();
  // Read before the next line moves app_folder away.
  studio.recent = read_recent(app_folder);
  studio.app_folder = std::move(app_folder);
  studio.start = Clock::now();
  // Without a gpu the studio is made with no renderer and still succeeds.
  if (gpu) studio.renderer = TRY(player::FrameRenderer::create(*gpu, studio.renderer_options()));
  studio.gpu = std::move(gpu);
  return studio;
}

void Studio::resize(std::uint32_t width, std::uint32_t height, double scale) {
  window_width = width;
  window_height = height;
  window_scale = scale;
  if (!play_run) return;
  // The page gets its size divided by the scale, 1600 by 900 at scale 2 as 800 by 450, and before
  // the event, so a handler reads the new size.
  play_run->page.state().screen = {width / scale, height / scale, scale};
  (void)play_run->page.event("resize");
}

void Studio::set_status(std::string text, bool warning) {
  // An empty text also drops the warning flag.
  if (text.empty()) {
    clear_status();
    return;
  }
  status = std::move(text);
  status_warning = warning;
}

void Studio::clear_status() {
  status.reset();
  status_warning = false;
}

Result<void> Studio::game_is_open() const {
  if (!games_folder || !game) return fail("open a game first");
  return {};
}

std::string Studio::change_names() const {
  std::string names;
  if (!game) return names;
  for (const text::PageChange& change : game->changes) {
    if (!names.empty()) names += ", ";
    names += change.name;
  }
  return names;
}

setup::GameSetup studio_default_setup() {
  setup::GameSetup answers = setup::GameSetup::defaults();
  // Taken in as a profile, each answer keeps its place among the keys.
  val::JsonValue::Object own{
      {std::string(setup::key::kFloor), "laptop"},
      {std::string(setup::key::kCeiling), "gaming"},
      {std::string(setup::key::kTargets), val::JsonValue::Array{"desktop", "web"}},
  };
  answers.absorb(val::JsonValue(std::move(own)), std::nullopt);
  return answers;
}

std::string window_title(const Studio& studio) {
  if (!studio.game) return "Kestrune";
  if (studio.screen == StudioScreen::play) return common::format("{} · Kestrune", studio.game->title);
  return common::format("Kestrune · {} · {}", studio.game->title, screen_name(studio.screen));
}

}  // namespace studio
