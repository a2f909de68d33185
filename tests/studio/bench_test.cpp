// The native bench: starting it, sending it a game's blocks, its frames' states and the poses
// change they make, and what of its console reaches standard error.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <thread>

#include "common/format.h"
#include "engines/engines.h"
#include "games_folder.h"
#include "js/big_stack.h"
#include "js/leaving.h"
#include "studio/bench.h"
#include "support/files.h"
#include "val/write.h"

namespace {

using studio_test::kBodiesGame;

namespace fs = std::filesystem;
using studio_test::add_game;
using studio_test::block;
using studio_test::make_studio;
using studio_test::page;

// Folds both outcomes into text: an answer comes back as script text, a failure as "error: " and
// its message. A caller that drops the result goes on even when the expression threw, so a failed
// edit shows only in the checks that follow.
std::string ask(studio::Studio& studio, std::string_view expression) {
  Result<val::JsonValue> answer = studio::bench_ask(studio, expression);
  return answer ? val::to_script(*answer) : "error: " + answer.error();
}

TEST(Bench, AnEngineWithoutGlOrUnreadableRefusesTheBench) {
  TempFolder temp;
  // The real engine's text comes first, so Mur3D is defined when the added last line replaces its
  // GL with a function that throws.
  temp.write("games/mur3d.js", std::string(engines::builtin_engine("mur3d.js").value_or("")) +
                                   "\nMur3D.GL = function () { throw new Error('no GL for you'); };\n");
  // A failed ASSERT in this lambda leaves only the lambda, so the folder and link cases below
  // still run.
  js::run_on_big_stack([&] {
    const Result<js::PageRunner> started = studio::bench_start(temp.path() / "games");
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error(), "Mur3D gave the bench no GL");
  });
  // A mur3d.js that is a folder, or a link, is no engine the page may read: no bench, no folder.
  add_game(temp, "games", "kova", page("Kova"));
  // A real engine outside the games folder gives the link of the second pass a readable target:
  // the refusal is then for being a link, not for leading nowhere.
  studio_test::write_engine(temp, "engines");
  for (const bool link : {false, true}) {
    // Clears what stands under that name: the overriding script in the first pass, the folder in
    // the second. Neither the folder nor the link could be made over it.
    fs::remove_all(temp.path() / "games/mur3d.js");
    if (link) {
      fs::create_symlink(temp.path() / "engines/mur3d.js", temp.path() / "games/mur3d.js");
    } else {
      fs::create_directories(temp.path() / "games/mur3d.js");
    }
    // A new studio for each pass, so the empty games_folder checked below is the work of this
    // failed open alone.
    studio::Studio studio = make_studio(temp.path() / "app");
    const Result<void> opened = studio.open_games_folder(temp.path() / "games");
    ASSERT_FALSE(opened) << link;
    EXPECT_TRUE(opened.error().starts_with("the maker's bench wouldn't start: ")) << opened.error();
    EXPECT_FALSE(studio.games_folder.has_value());
  }
}

// The profile's floor wins only when it is a string; otherwise the "laptop" handed to
// bench_open_game stands. So floor: 3 reads "laptop", as does a profile with no floor, and a null
// profile stands for a page without the block.
TEST(Bench, TheFloorComesFromTheProfileWhenItIsText) {
  const struct {
    const char* profile;
    const char* floor;
  } cases[] = {
      {"const PROFILE = { floor: \"pi4\" };", "pi4"},
      {"const PROFILE = { floor: 3 };", "laptop"},
      {"const PROFILE = { look: \"night\" };", "laptop"},
      {nullptr, "laptop"},
  };
  TempFolder temp;
  js::run_on_big_stack([&] {
    Result<js::PageRunner> bench = studio::bench_start(temp.path());
    ASSERT_TRUE(bench) << bench.error();
    // One bench opens all four pages in turn, so a floor must not outlive its game: if "pi4"
    // stayed from the first case, the second would fail.
    for (const auto& c : cases) {
      const std::string text = page("Kova", c.profile ? block("profile", c.profile) : "");
      ASSERT_TRUE(studio::bench_open_game(*bench, "Kova", text, false, "laptop"));
      Result<val::JsonValue> fit = studio::bench_ask(*bench, "KRBench.kit.state().fitH");
      ASSERT_TRUE(fit);
      EXPECT_EQ(*fit->as_string(), common::format("in a frame on the floor ({})", c.floor)) << c.floor;
    }
  });
}

TEST(Bench, TheBodiesMarksAttributesReachTheScriptAsWritten) {
  TempFolder temp;
  js::run_on_big_stack([&] {
    Result<js::PageRunner> bench = studio::bench_start(temp.path());
    ASSERT_TRUE(bench) << bench.error();
    // Puts a wrapper round KRBench.open that keeps its first argument in globalThis.sent and then
    // calls the real function. The old function is passed in as a parameter, so the wrapper
    // doesn't call itself. The closing true makes the expression answer a plain value instead of
    // the function just assigned.
    ASSERT_TRUE(studio::bench_ask(*bench, "KRBench.open = ((open) => (b, keep) => (globalThis.sent = b, open(b, keep)))"
                                          "(KRBench.open), true"));
    // Attribute values stay strings as written: looks=A,B arrives as "A,B", not as a list. A mark
    // with no attributes gives an empty object, which prints with two spaces between its braces.
    const struct {
      const char* mark;
      const char* attrs;
    } cases[] = {
        {"/* maker: bodies build=b looks=A,B rig=R */", R"({ build: "b", looks: "A,B", rig: "R" })"},
        {"/* maker: bodies */", "{  }"},
    };
    for (const auto& c : cases) {
      const std::string text = page("Kova", common::format("{}\nconst x = 1;\n/* maker: end */\n", c.mark));
      ASSERT_TRUE(studio::bench_open_game(*bench, "Kova", text, false, "laptop"));
      // The block's text runs from right after the opening mark to right before the closing one,
      // so it keeps the line break at each end. The page has no poses block, and that arrives as
      // null.
      Result<val::JsonValue> sent = studio::bench_ask(*bench, "[sent.bodies.attrs, sent.bodies.text, sent.poses]");
      ASSERT_TRUE(sent) << sent.error();
      EXPECT_EQ(val::to_script(*sent), common::format("[{}, \"\\nconst x = 1;\\n\", null]", c.attrs)) << c.mark;
    }
  });
}

// A games folder holding the bodies game, opened in a studio without a GPU.
class BenchFrames : public testing::Test {
 protected:
  void SetUp() override {
    add_game(temp_, "games", "bodies", read_file_text(kBodiesGame));
    ASSERT_TRUE(studio_.open_games_folder(temp_.path() / "games"));
  }

  // Declared before the studio, which is built from its path: members are made in this order and
  // destroyed in reverse, so the folder outlives the studio.
  TempFolder temp_;
  studio::Studio studio_ = make_studio(temp_.path() / "app");
};

// What a game's blocks say on the bench can't drive the terminal: its control characters are
// written out visibly.
TEST_F(BenchFrames, ItsConsoleErrorsReachTheTerminalWrittenOutVisibly) {
  // The doubled backslashes leave the escapes to the script, whose string then holds the real
  // control characters U+001B and U+009B. The call comes before the capture because the console's
  // text is passed on by bench_frame, not by the question.
  ASSERT_TRUE(studio::bench_ask(studio_, "(console.error('built \\u001b[2J\\u009b2J'), true)"));
  testing::internal::CaptureStderr();
  studio::bench_frame(studio_, studio::StudioScreen::poses, 320, 180);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[bench] built \\x1b[2J\\u009b2J\n");
}

TEST_F(BenchFrames, OpeningTheGameFillsTheStatesAndTheModelNames) {
  EXPECT_EQ(studio_.screen, studio::StudioScreen::poses);
  EXPECT_EQ(studio_.scene.model_names, std::vector<std::string>{"hut"});
  EXPECT_EQ(val::to_script(*studio_.kit_state.get("thing")), R"("fir")");
  EXPECT_EQ(val::to_script(*studio_.poses_state.get("name")), R"("Bodies")");
}

TEST_F(BenchFrames, ThePosesFrameKeepsThePosesChangeInStepWithTheBench) {
  // Gives the text of the poses entry, or "none" when the list has no such entry. It reads the
  // open game without a check, so it can't be called once the game is reset.
  const auto change = [&]() -> std::string {
    for (const auto& c : studio_.game->changes) {
      if (c.name == "poses") return c.text;
    }
    return "none";
  };
  // Sets the first of armR's three numbers, which the written line shows as armR: [0.5, 0, 0]. The
  // edit stays in the bench until the next frame carries it into the change list.
  ask(studio_, "KRBench.poses.setVal('walk2', 'armR', 0, 0.5)");
  studio::bench_frame(studio_, studio::StudioScreen::poses, 320, 180);
  EXPECT_NE(change().find("walk2: { legR: [-0.4, 0, 0], legL: [0.4, 0, 0], armR: [0.5, 0, 0] },"), std::string::npos);
  EXPECT_EQ(val::to_script(*studio_.poses_state.get("canvas")), "[320, 180]");

  // A question that fails keeps the edits in the change list; its state is null.
  ask(studio_, "(globalThis.keptState = KRBench.poses.state, KRBench.poses.state = () => { throw new Error('x'); }, true)");
  studio::bench_frame(studio_, studio::StudioScreen::poses, 320, 180);
  EXPECT_TRUE(studio_.poses_state.is_null());
  EXPECT_NE(change(), "none");

  // The real state function must be back before the next frame can ask it anything. The pose is
  // selected before revert, and as walk2 held the only edit, the frame then has to take the poses
  // entry out of the list.
  ask(studio_, "(KRBench.poses.state = keptState, KRBench.poses.set({ pose: 'walk2' }), KRBench.poses.revert())");
  studio::bench_frame(studio_, studio::StudioScreen::poses, 320, 180);
  EXPECT_EQ(change(), "none");

  // With no game open nothing is recorded.
  ask(studio_, "KRBench.poses.setVal('walk2', 'armR', 0, 0.5)");
  // Only the studio's game goes; the bench's page still has its game and a new edit. The frame
  // must still fetch a state, but has no change list to write to.
  studio_.game.reset();
  studio::bench_frame(studio_, studio::StudioScreen::poses, 320, 180);
  EXPECT_FALSE(studio_.poses_state.is_null());
}

TEST_F(BenchFrames, ASaveWritesExactlyTheEditedPoseLine) {
  // Copied first, as a save also updates the held page. Replacing one line in this copy and
  // comparing the whole file shows that nothing else on the page moved.
  const std::string before = studio_.game->page;
  ask(studio_, "KRBench.poses.setVal('walk1', 'legR', 0, 0.3)");
  studio::bench_frame(studio_, studio::StudioScreen::poses, 320, 180);
  ASSERT_TRUE(studio_.save());
  std::string expected = before;
  const std::string line = "walk1: { legR: [0.4, 0, 0], legL: [-0.4, 0, 0] },";
  expected.replace(expected.find(line), line.size(), "walk1: { legR: [0.3, 0, 0], legL: [-0.4, 0, 0] },");
  EXPECT_EQ(temp_.read("games/bodies/index.html"), expected);
  // The bench took the save: nothing is changed any more, and the view stayed on its game.
  EXPECT_TRUE(studio_.poses_state.get("changed")->is_null());
  // A further frame asks the bench again, and would put the poses entry back if the bench still
  // counted the saved edit as unsaved.
  studio::bench_frame(studio_, studio::StudioScreen::poses, 320, 180);
  EXPECT_TRUE(studio_.game->changes.empty());
}

TEST_F(BenchFrames, OnlyTheBenchsErrorsReachStandardError) {
  ask(studio_, "(console.log('quiet'), console.warn('still quiet'), console.error('loud'))");
  testing::internal::CaptureStderr();
  // The exact match below also proves that the log and the warning are dropped. This frame is of
  // the kit screen, so errors are passed on there as well as on the poses screen.
  studio::bench_frame(studio_, studio::StudioScreen::kit, 320, 180);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[bench] loud\n");
}

TEST_F(BenchFrames, TheBenchDoSaysWhatFailed) {
  // bench_do hands back no error for the test to read: a script that throws ends up in the status
  // line, marked as a warning.
  studio_.bench_do("KRBench.poses.setVal('nope', 'armR', 0, 1)");
  ASSERT_TRUE(studio_.status.has_value());
  EXPECT_TRUE(studio_.status->starts_with("the bench: the game has no pose \"nope\"")) << *studio_.status;
  EXPECT_TRUE(studio_.status_warning);
  // The number is written in its short decimal form, ready to go into a script expression.
  // Infinity has no such form, so there is no text at all.
  EXPECT_EQ(studio::bench_number(0.03), "0.03");
  EXPECT_EQ(studio::bench_number(-0.015), "-0.015");
  EXPECT_EQ(studio::bench_number(std::numeric_limits<double>::infinity()), std::nullopt);
}

// A close stops the bench's call under way (a signal while a frame of the bench runs): the
// studio, closing, says nothing of the bench. In a process of its own, as the close is the
// program's.
TEST_F(BenchFrames, ACloseStopsTheBenchWithoutAWord) {
  // This style starts the test program afresh for the child instead of only forking it, which
  // suits a test with threads. The child therefore runs SetUp too and has a temporary folder of
  // its own.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const std::optional<std::string> before = studio_.status;
        std::thread close([] {
          // The wait lets the endless loop get under way, so the close arrives in the middle of
          // the call. The loop can't end by itself: that bench_do returns at all shows that it was
          // stopped. The frame after it must leave the status alone too, or the child exits with
          // 1.
          std::this_thread::sleep_for(std::chrono::milliseconds(300));
          js::program_closing().ask();
        });
        studio_.bench_do("(() => { for (;;) {} })()");
        close.join();
        studio::bench_frame(studio_, studio::StudioScreen::poses, 320, 180);
        if (studio_.status != before) std::fputs(studio_.status.value_or("no status").c_str(), stderr);
        // The exit runs no destructor: the child's own folder goes first.
        std::error_code ignored;
        std::filesystem::remove_all(temp_.path(), ignored);
        std::exit(studio_.status == before ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
