// Making a page from each new-game template with the game maker and running it in the page host
// as a player would: made by maker::new_game into a fresh games folder (which holds no engines, so
// the carried ones are served), ticked by a fixed clock, and judged by what it draws, what it says
// and the tier it reports through window.TumbleStats.
#pragma once

#include <format>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "editor/block.h"
#include "embedded/embedded.h"
#include "js/page_host.h"
#include "js/test_page.h"
#include "maker/games.h"
#include "maker/page.h"
#include "support/temp_folder.h"
#include "maker/text/templates.h"

namespace new_game_run {

struct Template {
  std::string name;
  std::function<std::string(const text::NewPage&)> make;
  std::string needs;  // a carried text the page needs beyond pad.js and mur3d.js, or nothing
  bool mur3d = true;  // a game of Mur3D's game object (TumbleStats, the probe, WebGL drawing)
};

// A scene block as the studio writes one, placing one cube of the kit beside the starting block.
inline std::string scene_block() {
  editor::Thing cube;
  cube.id = 1;
  cube.name = "cube";
  cube.kit = "cube";
  cube.at = {3, 0.5, 0};
  return editor::scene_block_text(std::vector{cube});
}

inline std::vector<Template> templates() {
  return {{"3d", text::page_3d, ""},
          {"3d-scene", [](const text::NewPage& p) { return text::page_3d_with_scene(p, scene_block()); }, ""},
          {"2d", text::page_2d, "engines/mur2d.js", false}};
}

// Whether the page can load yet: a page whose carried text is not built yet is left out.
inline bool can_load(const Template& t) {
  if (t.needs.empty() || embedded::text(t.needs)) return true;
  std::cout << "left out the " << t.name << " page: no carried " << t.needs << " yet\n";
  return false;
}

// What a run of the page showed.
struct Run {
  int frames = 0;       // takes that began a frame
  int drawn = 0;        // takes with words in them
  std::vector<std::string> errors;  // "error" console lines
  std::string tier;     // JSON of TumbleStats.tier after the run
  std::string ready;    // JSON of TumbleStats.ready after the run
  std::map<std::string, std::string> answers;  // the page's answers to the caller's questions
};

// The settings a player gives a page, with the page hash `hash`.
inline js::HostSettings settings_with_hash(std::string hash) {
  js::HostSettings settings = js::HostSettings::make("", "");
  settings.hash = std::move(hash);
  return settings;
}

// Makes a new game from the template in `games` and runs it `ticks` ticks, 16 ms apart.
// Afterwards asks the page each of `questions`, then hands the page to `also` before it closes.
inline Result<Run> play(const Template& t, const TempFolder& games, js::HostSettings base, int ticks,
                        const std::vector<std::string>& questions = {},
                        const std::function<void(js::PageHost&)>& also = {}) {
  auto folder = maker::list_games(games.path());
  if (!folder) return fail("listing: {}", folder.error());
  const std::string id = "new-" + t.name;
  const text::NewPage page{id, "A new " + t.name + " game",
                           val::JsonValue(val::JsonValue::Object{{"type", "rpg3d"}, {"players", 1}}),
                           val::JsonValue(val::JsonValue::Object{{"way", "follow-action"}})};
  if (auto made = maker::new_game(*folder, id, t.make(page)); !made) return fail("new game: {}", made.error());

  Result<Run> result = fail("not run");
  test_page::on_page_thread([&] {
    base.games = games.path();
    base.page = id;
    base.real_clock = false;
    auto host = js::PageHost::open(std::move(base));
    if (!host) {
      result = fail("open: {}", host.error());
      return;
    }
    Run run;
    for (int n = 1; n <= ticks; ++n) {
      auto take = host->tick(1000 + 16.0 * n);
      if (!take) {
        result = fail("tick {}: {}", n, take.error());
        return;
      }
      run.frames += take->frame ? 1 : 0;
      run.drawn += take->words.empty() ? 0 : 1;
    }
    for (const auto& line : host->state().log) {
      if (line.kind == "error") run.errors.push_back(line.text);
    }
    run.tier = host->ask("window.TumbleStats && window.TumbleStats.tier").value_or("no answer");
    run.ready = host->ask("window.TumbleStats && window.TumbleStats.ready").value_or("no answer");
    for (const auto& question : questions) run.answers[question] = host->ask(question).value_or("no answer");
    if (also) also(*host);
    result = run;
  });
  return result;
}

inline std::string joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const auto& line : lines) all += line + "\n";
  return all;
}

}  // namespace new_game_run
