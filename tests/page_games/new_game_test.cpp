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
    // A Mur2D page draws into 2D canvases, which the stream does not carry; it only has to run.
    if (!t.mur3d) continue;
    EXPECT_GT(run->frames, 300);
    // WebGL frames go into the draw stream: nearly every frame after the start carries words.
    EXPECT_GT(run->drawn, 300);
    EXPECT_EQ(run->ready, "true");
    EXPECT_TRUE(run->tier.starts_with("\"3D rung ")) << run->tier;
    // The scene page built its one thing when it prepared the WebGL renderer.
    if (t.name == "3d-scene") {
      EXPECT_EQ(run->answers[built], "1");
    }
  }
}

}  // namespace
