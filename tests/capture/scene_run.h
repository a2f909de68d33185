// Running the fixture scene page: a small Mur3D scene under an HTML menu (fixtures/capture/scene),
// ticked with a fixed clock, each take kept with its decoded records.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "js/big_stack.h"
#include "js/page_host.h"
#include "stream/decode.h"

namespace capture_test {

// What the fixture page's run gave.
struct SceneRun {
  std::vector<js::PageTake> takes;
  std::vector<std::vector<stream::DrawRecord>> frames;
  std::vector<js::ConsoleLine> console;
};

inline std::filesystem::path games() { return std::filesystem::path(KESTRUNE_FIXTURES) / "capture"; }

// Opens the scene page and ticks it `ticks` times, 16 ms apart from 1016, decoding each take.
inline SceneRun run_scene(int ticks) {
  SceneRun run;
  js::run_on_big_stack([&] {
    js::HostSettings settings = js::HostSettings::make(games(), "scene");
    settings.real_clock = false;
    Result<js::PageHost> host = js::PageHost::open(std::move(settings));
    ASSERT_TRUE(host) << host.error();
    for (int t = 1; t <= ticks; ++t) {
      Result<js::PageTake> take = host->tick(1000 + 16 * t);
      ASSERT_TRUE(take) << "tick " << t << ": " << take.error();
      auto records = stream::decode(take->words, take->blobs, take->buffer);
      ASSERT_TRUE(records) << "tick " << t << ": " << records.error();
      run.frames.push_back(std::move(*records));
      run.takes.push_back(std::move(*take));
    }
    run.console = host->state().log;
  });
  return run;
}

}  // namespace capture_test
