// Playing the open game inside the studio: starting a run, keys for its page, its sound, ending it.
#include <array>
#include <iostream>
#include <memory>
#include <utility>

#include "js/host_settings.h"
#include "maker/text/blocks.h"
#include "player/page_opening.h"
#include "player/play_steps.h"
#include "player/renderer_options.h"
#include "render/gpu_context.h"
#include "studio/kept_path.h"
#include "studio/studio.h"

namespace studio {

namespace {

// The studio draws its scene view with Mur3D's WebGL on its adapter, so what it shows plays the
// same way: on a CPU adapter, where Mur3D would pick its 2D renderer (which leaves out a scene's
// things), the page's hash puts Mur3D on WebGL.
std::string played_hash(const render::GpuContext& gpu) { return render::on_a_cpu(gpu) ? "gl" : ""; }

}  // namespace

Result<void> Studio::play() {
  TRY(game_is_open());
  if (!gpu) return fail("no GPU to play the game on");
  if (play_opening) return {};
  // The game plays what the studio shows, saved or not; the file stays as it is.
  std::string page_text = TRY(text::write_blocks(game->page, game->changes));

  // Sound and controllers are tried once in the studio's life and kept from then on.
  if (!sound_tried) {
    sound_tried = true;
    if (auto opened = devices::SoundOutput::open(false); opened) {
      sound = std::move(*opened);
    } else {
      player::say_no_sound(opened.error());
    }
    pads = devices::Pads::open(std::cerr);
  }

  devices::SoundOutput* output = sound ? &*sound : nullptr;
  auto stop = std::make_shared<js::Closing>();
  js::HostSettings settings = player::played_page_settings({.games = games_folder->path,
                                                            .game = game->id,
                                                            .html = std::move(page_text),
                                                            .hash = played_hash(*gpu),
                                                            .store = kept_store.value_or(kept_path(game->id)),
                                                            .width = static_cast<double>(window_width),
                                                            .height = static_cast<double>(window_height),
                                                            .scale = window_scale,
                                                            .closing = stop,
                                                            .memory_bound = page_memory_bound},
                                                           *gpu, output);
  const std::array<double, 3> opened_screen{settings.width, settings.height, settings.scale};
  // The page opens, and ticks once with the controllers as they are now, while the renderer is
  // made here. The page's first tick waits for a timer the page set as it opened (a second at
  // most), so a game that readies itself on a short timer shows its picture from the first frame.
  player::FirstTickPads polled;
  if (pads) polled = pads->poll();
  auto page = std::make_unique<player::PageOpening>(std::move(settings), std::move(polled), output);
  // Into the window's format: its present pipelines are begun with the others while the page opens.
  player::RendererOptions drawing = renderer_options();
  if (!gpu->caps.formats.empty()) drawing.present_format = render::surface_configuration(*gpu, 1, 1).format;
  player::FrameRenderer game_renderer = TRY(player::FrameRenderer::create(*gpu, drawing));
  play_opening.emplace(PlayOpening{
      .title = game->title, .page = std::move(page), .renderer = std::move(game_renderer), .screen = opened_screen,
      .stop = std::move(stop)});
  return {};
}

Result<void> Studio::finish_play(bool wait) {
  if (!play_opening || (!wait && !play_opening->page->done())) return {};
  PlayOpening opened = std::move(*play_opening);
  play_opening.reset();
  js::PageRunner page = TRY(opened.page->take());
  std::optional<player::FirstTick> first = opened.page->take_first_tick();
  page.while_waiting(while_game_runs);
  // The window may have changed while the page opened.
  const std::array<double, 3> now_screen{window_width / window_scale, window_height / window_scale, window_scale};
  if (now_screen != opened.screen) {
    page.state().screen = now_screen;
    (void)page.event("resize");
  }

  play_run.reset();  // a run already there ends without "pagehide"
  const Clock::time_point began = now();
  play_run.emplace(PlayRun{.title = std::move(opened.title),
                           .work_times = {},
                           .renderer = std::move(opened.renderer),
                           .page = std::move(page),
                           .started = began,
                           .second_began = began,
                           .first_tick = std::move(first),
                           .stop = std::move(opened.stop)});
  if (screen != StudioScreen::play) screen_before_play = screen;
  screen = StudioScreen::play;
  return {};
}

void Studio::play_key(std::string_view type, std::string_view key, std::string_view code, bool repeat) {
  if (!play_run) return;
  player::sync_sound_clock(play_run->page, sound ? &*sound : nullptr);
  if (const Result<bool> taken = play_run->page.key(type, key, code, repeat); !taken) {
    player::say_page_error(taken.error());
  }
  pump_play_sound();
}

void Studio::stop_play() {
  play_bar.reset();
  if (play_opening) {
    // A page still opening is stopped (within moments, whatever it is doing), waited for and dropped.
    play_opening->stop->ask();
    play_opening.reset();
  }
  if (play_run) {
    // The farewell may not hold the stop: a call that doesn't let go within moments is left
    // behind, as at the program's close.
    play_run->stop->leave();
    (void)play_run->page.event("pagehide");
    // What the page said since its last frame (a key's answer, its farewell) is still written.
    player::write_console(play_run->page, play_run->title);
    // A farewell left behind is stopped at its script's next check, which ends its thread.
    play_run->stop->ask();
    play_run.reset();
  }
  // Each run ends with a fresh, silent mixer; the output plays on.
  if (sound) sound->restart_mixer();
  screen = screen_before_play == StudioScreen::folders ? StudioScreen::setup : screen_before_play;
}

void Studio::pump_play_sound() {
  if (play_run) player::feed_sound(play_run->page, sound ? &*sound : nullptr);
}

}  // namespace studio
