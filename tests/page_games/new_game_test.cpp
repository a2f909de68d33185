// The new-game pages with WebGL forced by the page hash, as tests and the demo run them.
#include <gtest/gtest.h>

#include "page_games/new_game_run.h"

namespace {

using namespace new_game_run;

const std::string built = "window.krSceneBuilt";

TEST(NewGamePages, DrawWithWebGLForcedByTheHash) {
  for (const Template& t : templates()) {
    SCOPED_TRACE(t.name);
    if (!can_load(t)) continue;
    TempFolder games;
    auto run = play(t, games, settings_with_hash("gl"), 400, {built});
    ASSERT_TRUE(run) << run.error();
    EXPECT_TRUE(run->errors.empty()) << joined(run->errors);
    // WebGL frames go into the draw stream, and so does a Mur2D page's canvas: nearly every
    // frame after the start carries words.
    EXPECT_GT(run->frames, 300);
    EXPECT_GT(run->drawn, 300);
    EXPECT_EQ(run->ready, "true");
    EXPECT_TRUE(run->tier.starts_with(t.mur3d ? "\"3D rung " : "\"2D ")) << run->tier;
    // The scene page built its one thing when it prepared the WebGL renderer.
    if (t.name == "3d-scene") {
      EXPECT_EQ(run->answers[built], "1");
    }
  }
}

}  // namespace
