/*
 * Checks how a named block of a game page becomes a value, and how a profile is read from such a
 * block. Most cases inject a fake evaluator that turns the block's text into a value, nothing or
 * an error, and that records its calls. The last test goes through the real evaluator. An
 * evaluator's error ends as a warning for a plain block and as default values for a profile.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "maker/block_value.h"
#include "val/read.h"
#include "val/write.h"

namespace {

using val::JsonValue;

// Stands in for the page-block evaluator: a block's text is "ok:" and a JSON value, "null",
// "undefined", or "throw:" and a message; it records what it was asked.
struct FakeEvaluator {
  // Filled before the outcome is decided, so blocks that throw or give nothing count as asked too.
  std::vector<std::string> asked;
  maker::BlockEvaluator get() {
    // The returned function holds `this`, so the FakeEvaluator has to outlive it.
    return [this](std::string_view block, std::string_view constant) -> Result<std::optional<JsonValue>> {
      asked.push_back(std::string(block) + "|" + std::string(constant));
      if (block.starts_with("throw:")) return std::unexpected(std::string(block.substr(6)));
      if (block == "undefined") return std::optional<JsonValue>();
      // Without "ok:" the whole text is parsed, so "null" becomes a JSON null. That is a value,
      // unlike "undefined", which gives an empty optional.
      auto value = val::parse(block.substr(block.starts_with("ok:") ? 3 : 0));
      if (!value) return std::unexpected(value.error());
      return std::optional<JsonValue>(*value);
    };
  }
};

// One block for each outcome of the fake, and no profile block, so that name can stand for a
// missing one.
const std::string kBlocksPage =
    "<script>\n/* maker: camera */ok:{\"way\":\"top\"}/* maker: end */\n/* maker: scene */null/* maker: end */\n"
    "/* maker: poses */undefined/* maker: end */\n/* maker: bodies */throw:boom at 1/* maker: end */\n</script>";

TEST(BlockValue, RunsTheFirstBlockOfThatName) {
  FakeEvaluator fake;
  const auto blocks = text::read_blocks(kBlocksPage);
  std::string warning = "before";
  const auto camera = maker::block_value_by(fake.get(), blocks, warning, "camera", "CAMERA");
  ASSERT_TRUE(camera);
  EXPECT_EQ(val::to_script(*camera), "{ way: \"top\" }");
  EXPECT_EQ(fake.asked, std::vector<std::string>{"ok:{\"way\":\"top\"}|CAMERA"});
  // JSON null, undefined and a missing block all come back as nothing and leave the warning as it
  // was.
  EXPECT_FALSE(maker::block_value_by(fake.get(), blocks, warning, "scene", "SCENE"));
  EXPECT_FALSE(maker::block_value_by(fake.get(), blocks, warning, "poses", "POSES"));
  EXPECT_FALSE(maker::block_value_by(fake.get(), blocks, warning, "profile", "PROFILE"));
  EXPECT_EQ(warning, "before");
  EXPECT_EQ(fake.asked.size(), 3u);  // no block, no run
  // An error from the evaluator is what replaces the warning, with the block's name and the
  // message put into it.
  EXPECT_FALSE(maker::block_value_by(fake.get(), blocks, warning, "bodies", "BODIES"));
  EXPECT_EQ(warning, "This game's bodies block doesn't run on its own: boom at 1");
}

TEST(ReadProfile, FromTheProfileBlockOrTheDefaults) {
  FakeEvaluator fake;
  const auto made = maker::read_profile_by(
      fake.get(), "kova", "KOVA",
      "<script>/* maker: profile */ok:{\"type\":\"racer\",\"players\":2}/* maker: end */</script>");
  EXPECT_EQ(made.kind, "Racer");
  EXPECT_EQ(made.players, "1 to 2");
  const auto broken = maker::read_profile_by(fake.get(), "kova", "KOVA",
                                             "<script>/* maker: profile */throw:no/* maker: end */</script>");
  // A block that throws gives no error to the caller: the profile falls back to its defaults.
  EXPECT_EQ(broken.kind, "a game");
  EXPECT_EQ(broken.version, "1.0.0");
}

TEST(ReadProfile, ThroughThePageBlockEvaluator) {
  // The real evaluator runs the block as script: the profile's values come back as written.
  const auto made = maker::read_profile(
      "kova", "KOVA",
      "<script>\n/* maker: profile */\nconst PROFILE = { type: \"racer\", players: 1 + 1 };\n"
      "/* maker: end */\n</script>");
  EXPECT_EQ(made.kind, "Racer");
  // `1 + 1` is not JSON, so a result of 2 players needs the block to be run as script.
  EXPECT_EQ(made.players, "1 to 2");
  std::string warning;
  const auto blocks = text::read_blocks("<script>/* maker: camera */const CAMERA = nope;/* maker: end */</script>");
  EXPECT_FALSE(maker::block_value(blocks, warning, "camera", "CAMERA"));
  EXPECT_EQ(warning, "This game's camera block doesn't run on its own: nope is not defined");
}

}  // namespace
