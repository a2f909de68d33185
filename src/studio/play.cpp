// Playing the open game inside the studio: starting a run, keys for its page, its sound, ending it.
#include <cstdio>
#include <format>
#include <iostream>
#include <print>
#include <utility>

#include "common/terminal_text.h"
#include "js/host_settings.h"
#include "maker/text/blocks.h"
#include "player/play_steps.h"
#include "player/renderer_options.h"
#include "studio/kept_path.h"
#include "studio/studio.h"

namespace studio {

Result<void> Studio::play() {
  if (!games_folder || !game) return fail("open a game first");
  if (!gpu) return fail("no GPU to play the game on");
  // The game plays what the studio shows, saved or not; the file stays as it is.
  std::string page_text = TRY(text::write_blocks(game->page, game->changes));

  // Sound and controllers are tried once in the studio's life and kept from then on.
  if (!sound_tried) {
    sound_tried = true;
    if (auto opened = devices::SoundOutput::open(false, std::cerr); opened) {
      sound = std::move(*opened);
    } else {
      std::println(stderr, "no sound: {}", opened.error());
    }
    pads = devices::Pads::open(std::cerr);
  }

  js::HostSettings settings = js::HostSettings::make(games_folder->path, game->id);
  if (sound) settings.audio_rate = sound->rate();
  settings.width = window_width / window_scale;
  settings.height = window_height / window_scale;
  settings.scale = window_scale;
  settings.gpu = std::format("Kestrune ({}, {})", gpu->adapter_name, gpu->backend_name);
  settings.store = kept_store.value_or(kept_path(game->id));
  settings.html = std::move(page_text);
  js::PageHost page = TRY(js::PageHost::open(std::move(settings)));
  player::FrameRenderer game_renderer = TRY(player::FrameRenderer::create(*gpu, renderer_options()));

  play_run.reset();  // a run already there ends without "pagehide"
  const Clock::time_point began = now();
  play_run.emplace(PlayRun{.title = game->title,
                           .work_times = {},
                           .renderer = std::move(game_renderer),
                           .page = std::move(page),
                           .started = began,
                           .second_began = began});
  if (screen != StudioScreen::play) screen_before_play = screen;
  screen = StudioScreen::play;
  return {};
}

void Studio::play_key(std::string_view type, std::string_view key, std::string_view code, bool repeat) {
  if (!play_run) return;
  player::sync_sound_clock(play_run->page, sound ? &*sound : nullptr);
  if (const Result<bool> taken = play_run->page.key(type, key, code, repeat); !taken) {
    std::println(stderr, "[page error] {}", common::terminal_text(taken.error()));
  }
  pump_play_sound();
}

void Studio::stop_play() {
  play_bar.reset();
  if (play_run) {
    (void)play_run->page.event("pagehide");
    // What the page said since its last frame (a key's answer, its farewell) is still written.
    player::write_console(play_run->page, play_run->title);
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
