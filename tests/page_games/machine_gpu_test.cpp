// The new-game pages with no hash, told this machine's GPU as the player tells them: the name of
// the adapter Dawn gives here. These machines have none but a CPU one, so the probe must class it
// as software and the game pick its 2D renderer, and keep running there.
#include <gtest/gtest.h>

#include "page_games/new_game_run.h"
#include "render/gpu_context.h"

namespace {

using namespace new_game_run;

// The 16 ms ticks make about 60 frames a second.
const std::string fps = "TumbleStats.fps > 50 && TumbleStats.fps < 70";
// The camera looks at the green block: the middle of the picture is its colour, shaded.
const std::string painted =
    "(() => { const c = document.getElementById('flat'); "
    "const d = c.getContext('2d').getImageData(c.width >> 1, (c.height >> 1) + 8, 1, 1).data; "
    "return d[3] === 255 && d[1] > 120 && d[1] > 2 * d[0] && d[1] > d[2]; })()";

TEST(NewGamePagesOnThisMachine, PickTheTwoDRendererForTheSoftwareAdapter) {
  auto gpu = render::GpuContext::create_offscreen(render::Backends::any);
  ASSERT_TRUE(gpu) << gpu.error();
  for (const Template& t : templates()) {
    SCOPED_TRACE(t.name);
    // The probe and its choice belong to Mur3D's game object.
    if (!t.mur3d || !can_load(t)) continue;
    TempFolder games;
    js::HostSettings settings = settings_with_hash("");
    settings.gpu = gpu->adapter_name;
    auto run = play(t, games, std::move(settings), 300, {fps, painted});
    ASSERT_TRUE(run) << run.error();
    EXPECT_TRUE(run->errors.empty()) << joined(run->errors);
    EXPECT_EQ(run->ready, "true");
    EXPECT_TRUE(run->tier.starts_with("\"2D rung ")) << run->tier << " for " << gpu->adapter_name;
    // It keeps running at the clock's pace and paints the 2D canvas, which the capture carries.
    EXPECT_EQ(run->answers[fps], "true") << run->answers[fps];
    EXPECT_EQ(run->answers[painted], "true");
    EXPECT_GT(run->frames, 250);
  }
}

}  // namespace
