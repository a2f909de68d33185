// The bench's script in a bench page: the kit view, the view's sizing and the poses view, read
// through the same calls the studio makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "common/format.h"
#include "games_folder.h"
#include "maker/text/blocks.h"
#include "val/write.h"
#include "studio/bench.h"
#include "studio/bench_calls.h"
#include "val/read.h"
#include "browser_frames/frame_compare.h"
#include "player/frame_renderer.h"
#include "player/renderer_options.h"
#include "png/png.h"
#include "render/gpu_context.h"
#include "stream/decode.h"
#include "support/ppm.h"
#include "support/command_output.h"
#include "support/files.h"

namespace {

using studio_test::kBodiesGame;

namespace fs = std::filesystem;

// A bench on a games folder without engines of its own (it runs the carried Mur3D).
class BenchScript : public testing::Test {
 protected:
  // The bench runs on a thread of its own: the calls are made from the test's.
  void SetUp() override {
    // The runner is kept in an optional because it exists once the start has succeeded. A failed
    // start ends the test here, before a helper can use the empty optional.
    Result<js::PageRunner> started = studio::bench_start(temp_.path());
    ASSERT_TRUE(started) << started.error();
    bench_.emplace(std::move(*started));
  }
  // Ends the bench while the rest of the fixture, its folder included, still stands.
  void TearDown() override { bench_.reset(); }

  // The answer as script text, or the error text.
  std::string ask(std::string_view expression) {
    // A text answer begins with a quote, so a result that begins with "error: " can't be mistaken
    // for something the script said. Tests can therefore compare failures in the same way as
    // answers.
    Result<val::JsonValue> answer = studio::bench_ask(*bench_, expression);
    return answer ? val::to_script(*answer) : "error: " + answer.error();
  }
  // The answer itself; null with a test failure when the question fails.
  val::JsonValue answer(std::string_view expression) {
    // The failure is recorded without stopping the test, so a caller that goes into the value must
    // allow for null or be ready for the test to end badly.
    Result<val::JsonValue> answered = studio::bench_ask(*bench_, expression);
    EXPECT_TRUE(answered) << answered.error();
    return answered ? std::move(*answered) : val::JsonValue();
  }
  // The assertion returns from this helper and not from the test, which goes on after a failed
  // tick with the failure recorded.
  void tick(double now) { ASSERT_TRUE(bench_->tick(now)); }
  // Opens the page's blocks on the bench as the studio does; the poses state as script text.
  std::string open(const std::string& page, bool keep = false, std::string_view name = "Bodies") {
    // The floor is "laptop" for each page opened this way; tests that need another floor call
    // KRBench.open themselves.
    Result<val::JsonValue> answer = studio::bench_open_game(*bench_, name, page, keep, "laptop");
    return answer ? val::to_script(*answer) : "error: " + answer.error();
  }

  TempFolder temp_;
  std::optional<js::PageRunner> bench_;
};

TEST_F(BenchScript, KitSetsClampTheSeedAndRebuildOnlyOnAChange) {
  // Every upload is counted, so a set that changes nothing shows it built nothing.
  ask("(() => { const up = Mur3D.GL.prototype.upload; globalThis.ups = 0;"
      " Mur3D.GL.prototype.upload = function () { ups++; return up.apply(this, arguments); }; })()");
  // Seed 0 is raised to 1, the least seed. This call also builds the oak, so the count read next
  // already includes its uploads.
  EXPECT_EQ(ask("KRBench.kit.set({ thing: 'oak', detail: 2, seed: 0 }).seed"), "1");
  const std::string before = ask("ups");
  // It asks for seed 1, which the clamp has already stored, and for the single thing already
  // shown. Were the raw 0 kept, this would count as a change and upload again.
  EXPECT_EQ(ask("KRBench.kit.set({ thing: 'oak', detail: 2, seed: 1, row: false }).count"), "1");
  EXPECT_EQ(ask("ups"), before);
  EXPECT_EQ(ask("KRBench.kit.set({ row: true }).count"), "5");
  // The row of five does need building, which shows that the counter works and that the equal
  // count above isn't just a dead hook.
  EXPECT_NE(ask("ups"), before);
}

TEST_F(BenchScript, AThingWithoutDetailsHasNoneAndBuildsAtOne) {
  // The comma runs both calls in one question, the view shown first and then sized; the answer is
  // that of the last.
  ask("KRBench.show('kit'), KRBench.view(640, 360, 360)");
  ask("KRBench.kit.set({ thing: 'pine', seed: 3 })");
  tick(1000);
  EXPECT_EQ(ask("KRBench.kit.state().detail"), "null");
  EXPECT_EQ(ask("KRBench.kit.state().details"), "[]");
  // A thing without details reads "plain" where others would name their detail, and its state
  // gives null and an empty list instead of a made-up 1.
  EXPECT_EQ(ask("KRBench.kit.state().hud"), R"("pine, plain · seed 3 · day · 360 lines")");
  EXPECT_EQ(ask("KRBench.kit.state().code"), R"("M3.Kit.pine(m, x, y, z, 1, 0x4a3426, 0x2e5a3a);")");
  ask("KRBench.kit.set({ thing: 'crate' })");
  // The seed of 3 was set for the pine, yet the crate's line leaves it out: the seed is written
  // for things that vary by it.
  EXPECT_EQ(ask("KRBench.kit.state().seeded"), "false");
  EXPECT_EQ(ask("KRBench.kit.state().hud"), R"("crate · day · 360 lines")");
  ask("KRBench.kit.set({ thing: 'house-stone', detail: 7, seed: 4 })");
  // The 7 sent is not kept, and the code copied below carries the 2, so what is shown and what is
  // copied agree.
  EXPECT_EQ(ask("KRBench.kit.state().detail"), "2");  // a detail it lacks: its last
  EXPECT_EQ(ask("KRBench.kit.state().code"),
            R"("M3.Kit.house(m, glow, x, y, z, yaw, 1, { seed: 4, detail: 2, walls: \"stone\" });")");
}

TEST_F(BenchScript, EveryThingOfTheKitBuildsWithItsCosts) {
  EXPECT_EQ(ask("KRBench.kitIds().length"), "25");
  // The filter sets each thing in turn and counts those that give no error and stand alone. One
  // failure makes it 24 without naming the thing, so run the ids singly to find it.
  EXPECT_EQ(ask("KRBench.kitIds().filter((r) => !KRBench.kit.set({ thing: r[0] }).error && "
                "KRBench.kit.state().count === 1).length"),
            "25");
  // An unknown id answers null instead of raising a script error.
  EXPECT_EQ(ask("KRBench.kitCode('nope', 1, 1)"), "null");
  EXPECT_EQ(ask("KRBench.kitCode('tower-shed', 2, 0)"),
            R"("M3.Kit.tower(m, glow, x, y, z, yaw, 30, 20, 9, { seed: 2, detail: 0, kind: \"shed\", sign: 0xff2e88 });")");
  // A game without blocks is enough here: opening it is how the bench learns its floor, and the
  // costs are weighed against that floor.
  ask("KRBench.open({ name: 'x', floor: 'pi3', models: null, poses: null, bodies: null })");
  // The exact costs would change with each touch to the model, so the script checks their shape: a
  // share above 0 and at most 1, and a text that names the limit.
  const std::string fit = ask("(() => { const s = KRBench.kit.set({ thing: 'fir', detail: 1 });"
                              " return [s.fitH, s.fit > 0 && s.fit <= 1, s.fitN.includes(' of ~15,000: '), s.bytes]; })()");
  // The raw string needs a delimiter of its own, since the text holds a bracket followed by a
  // quote, which would otherwise end it early.
  EXPECT_TRUE(fit.starts_with(R"j(["in a frame on the floor (pi3)", true, true, ")j")) << fit;
  EXPECT_TRUE(fit.ends_with(R"( KB"])")) << fit;
  ask("KRBench.open({ name: 'x', floor: 'laptop', models: null, poses: null, bodies: null })");
  EXPECT_EQ(ask("KRBench.kit.state().note"), R"("No budget is measured for this floor yet: the bench on that hardware sets it.")");
  // Without a measured budget the share is 0, so a reader of the state must look at the note to
  // tell "unknown" from "costs nothing".
  EXPECT_EQ(ask("KRBench.kit.state().fit"), "0");
}

TEST_F(BenchScript, TheCanvasFollowsTheViewAndTheFloorsLines) {
  const struct {
    const char* view;
    const char* screen;
    const char* canvas;
  } cases[] = {
      {"KRBench.view(0, 0, 0)", "kit", "[16, 16]"},               // lines kept, the least view
      {"KRBench.view(1600, 900, 360)", "kit", "[640, 360]"},      // pixels on: the floor's lines
      {"KRBench.view(1600, 900, 360)", "scene", "[1600, 900]"},   // the scene fills its view
      {"KRBench.view(300, 200, 1080)", "kit", "[300, 200]"},      // a view under the lines
  };
  // The scene gets a thing to draw before its own case comes up; the kit's state is asked for just
  // to have run once.
  ask("KRBench.kit.state(), KRBench.scene.set({ things: [{ id: 1, kit: 'rock' }] })");
  double now = 1000;
  for (const auto& c : cases) {
    // The screen is shown before the view is sized, and the canvas is read after the tick below.
    // In the second case 900 lines come down to 360 and the width follows the view's shape: 1600 *
    // 360 / 900 = 640.
    ask(common::format("KRBench.show('{}'), {}", c.screen, c.view));
    // The clock moves on by 16 ms for each case, so no two frames share a time.
    tick(now += 16);
    EXPECT_EQ(ask(common::format("KRBench.{}.state().canvas", c.screen)), c.canvas) << c.view << " " << c.screen;
  }
}

TEST_F(BenchScript, NumbersAsText) {
  // What Intl.NumberFormat("en-US") writes for whole numbers; halves round up as Math.round does.
  const struct {
    const char* call;
    const char* text;
  } cases[] = {
      {"KRBench.commas(0)", "0"},           {"KRBench.commas(999)", "999"},
      {"KRBench.commas(1000)", "1,000"},    {"KRBench.commas(-1234567)", "-1,234,567"},
      {"KRBench.commas(1234.5)", "1,235"},  {"KRBench.commas(123456789012)", "123,456,789,012"},
      {"KRBench.commas(-0.4)", "0"},
  };
  // The answer is script text, so the expected words are quoted before they are compared.
  for (const auto& c : cases) EXPECT_EQ(ask(c.call), val::quote(c.text)) << c.call;
  // The unit is picked before rounding: 1048575 bytes is under a megabyte and so stays in KB,
  // though it rounds to 1024.0. The function is handed to map bare, so it must work without its
  // object and ignore the index map adds.
  EXPECT_EQ(ask("[1048575, 1048576, 0].map(KRBench.poses.kb)"), R"(["1024.0 KB", "1.00 MB", "0.0 KB"])");
  // Three decimals at most, with no trailing zeros. A value that rounds to minus zero, as -0.0004
  // does, is written "0", so no stray minus gets into a copied pose.
  EXPECT_EQ(ask("[KRBench.poses.num(0.12345), KRBench.poses.num(-0), KRBench.poses.num(-0.0004), KRBench.poses.num(2)]"),
            R"(["0.123", "0", "0", "2"])");
}

TEST_F(BenchScript, TheBodiesGameOpensOnItsWalk) {
  const std::string page = read_file_text(kBodiesGame);
  // The state comes back as script text and is put into a new question. The brackets make it an
  // object whose field can be read.
  EXPECT_EQ(ask(common::format("({}).ok", open(page))), "true");
  // Poses whose names differ in their closing number form one clip, named without it: walk1, walk2
  // and walk10 give "walk", and $up1 gives "$up".
  EXPECT_EQ(ask("KRBench.poses.state().clips.map((c) => c.name)"), R"(["walk", "idle", "wide", "jump", "$up"])");
  // Frames follow their number and not the alphabet, which would put walk10 before walk2 and spoil
  // the walk.
  EXPECT_EQ(ask("KRBench.poses.state().frames.map((f) => f.name)"), R"(["walk1", "walk2", "walk10"])");
  // A fresh open picks the first clip's first frame and the first look, with armR as the joint
  // where the rig has one.
  EXPECT_EQ(ask("[KRBench.poses.state().pose, KRBench.poses.state().joint, KRBench.poses.state().look]"),
            R"(["walk1", "armR", "PEOPLE.ann"])");
  EXPECT_EQ(ask("KRBench.poses.state().looks.map((l) => l.id)"),
            R"(["PEOPLE.ann", "PEOPLE.bob", "ROBOTS.tin", "ROBOTS.cog", "ROBOTS.nut"])");
  // The page is opened for the laptop, yet the budget named is that of the pi5.
  EXPECT_EQ(ask("KRBench.poses.state().mh"), R"j("a frame on the floor (pi5)")j");
  // Places in a line-up fan out from the middle, one side and then the other, so the first stands
  // at 0 and five reach from -2 to 2.
  EXPECT_EQ(ask("KRBench.poses.arc(5).map((a) => a.side)"), "[0, -1, 1, -2, 2]");
  // Seven is the three walk frames and one pose for each of the other four clips.
  EXPECT_EQ(ask("KRBench.poses.state().sBody.startsWith('7 poses · ')"), "true");
}

TEST_F(BenchScript, EditsAreWrittenBackOnlyWhereAPoseHasALineOfItsOwn) {
  const std::string page = read_file_text(kBodiesGame);
  open(page);
  // The root's two values, then a joint's, rounded to thousandths.
  ask("KRBench.poses.set({ joint: 'hips' })");
  // The root has two sliders of its own kind in place of a joint's turns. Below, index 0 is
  // written as the pose's y and index 1 as its lean.
  EXPECT_EQ(ask("KRBench.poses.state().sliders.map((s) => s[0])"), R"(["down", "lean"])");
  ask("KRBench.poses.setVal('walk10', 'hips', 0, -0.25)");
  ask("KRBench.poses.setVal('walk10', 'hips', 1, 0.5)");
  // Rounding happens on the way out: 0.12345 becomes 0.123 in the line, and the minus zero set
  // next becomes a plain 0. The 0.3 at index 0 comes from the page and is left alone.
  ask("KRBench.poses.setVal('walk10', 'armR', 1, 0.12345)");
  ask("KRBench.poses.setVal('walk10', 'armR', 2, -0)");
  // Values can be set on a pose that isn't chosen; it is chosen here because the line and the
  // joint's name describe the chosen pose.
  ask("KRBench.poses.set({ pose: 'walk10' })");
  EXPECT_EQ(ask("KRBench.poses.state().out"), R"("walk10: { y: -0.25, armR: [0.3, 0.123, 0], lean: 0.5 },")");
  EXPECT_EQ(ask("KRBench.poses.state().jname"), R"("walk10 · hips · changed")");
  EXPECT_EQ(ask("KRBench.poses.state().playing"), "false");

  // A pose over two lines stays as it is: with only it edited, nothing changed.
  EXPECT_EQ(ask("(KRBench.poses.revert(), KRBench.poses.state().changed)"), "null");
  ask("KRBench.poses.setVal('wide1', 'armR', 0, 2)");
  // The pose is still listed as edited, so the two answers must be read apart: "edited" tells what
  // the view shows differently, "changed" what could be written to the page.
  EXPECT_EQ(ask("KRBench.poses.state().changed"), "null");
  EXPECT_EQ(ask("KRBench.poses.state().edited"), R"(["wide1"])");

  // A quoted name keeps its quotes; a name with "$" is found as written.
  ask("KRBench.poses.setVal('jump1', 'hips', 0, 0.3)");
  ask("KRBench.poses.setVal('$up1', 'head', 0, 0.25)");
  // Taken while wide1 is still edited, so the comparison below also shows that its edit leaves the
  // block's text untouched.
  const std::string changed = ask("KRBench.poses.state().changed");
  // The poses block is the third in the page. A block put before it in the game's file would shift
  // this index.
  std::string block = text::read_blocks(page)[2].text;
  const auto replace = [&](std::string_view from, std::string_view to) {
    // Takes the first match. If the text isn't in the block, find gives npos and replace throws,
    // so a changed game file fails loudly here instead of comparing an unedited block.
    block.replace(block.find(from), from.size(), to);
  };
  replace(R"("jump1": { y: 0.2 },)", R"("jump1": { y: 0.3 },)");
  replace("$up1: { head: [0.2, 0, 0] },", "$up1: { head: [0.25, 0, 0] },");
  // The whole block is compared, not just the two lines, so spacing, comments and the other poses
  // must come through as they were.
  EXPECT_EQ(changed, val::quote(block));

  // Reverting the edited poses leaves nothing changed.
  ask("KRBench.poses.set({ pose: 'jump1' })");
  ask("KRBench.poses.revert()");
  ask("KRBench.poses.set({ pose: '$up1' })");
  ask("KRBench.poses.revert()");
  // Null again although wide1 keeps its edit, since that edit can't be written back.
  EXPECT_EQ(ask("KRBench.poses.state().changed"), "null");

  // A mirrored pose swaps its sides.
  ask("KRBench.poses.set({ pose: 'walk1' })");
  ask("KRBench.poses.mirror()");
  // The names swap sides and the values stay in their places: what legR had, 0.4, is now legL's.
  // The line is asked for directly, with the mirrored pose still unsaved.
  EXPECT_EQ(ask("KRBench.poses.poseLine()"), R"("walk1: { legL: [0.4, 0, 0], legR: [-0.4, 0, 0] },")");
  EXPECT_TRUE(ask("KRBench.poses.blockAll()").starts_with(R"("/* maker: poses */)"));
  // A pose the game lacks is a script error and not a silent new entry.
  EXPECT_TRUE(ask("KRBench.poses.setVal('nope', 'armR', 0, 1)").starts_with("error: the game has no pose \"nope\""));
}

TEST_F(BenchScript, SavedEditsBecomeTheOriginalsAndAKeptOpenKeepsTheView) {
  const std::string page = read_file_text(kBodiesGame);
  open(page);
  // Look, pose and joint are all moved off what a fresh open picks, so that keeping them can be
  // told from choosing them anew.
  ask("KRBench.poses.set({ look: 'ROBOTS.cog', pose: 'idle1', joint: 'head' })");
  ask("KRBench.poses.setVal('idle1', 'head', 0, 1)");
  // After this the edited values count as the starting point, so nothing is left to write or to
  // revert, although the page's text in this test is the old one.
  ask("KRBench.poses.saved()");
  EXPECT_EQ(ask("KRBench.poses.state().changed"), "null");
  EXPECT_EQ(ask("KRBench.poses.state().edited"), "[]");
  // The page is opened with the keep flag, which holds on to the chosen look, pose and joint; the
  // same page without it, below, goes back to the first look.
  open(page, true);
  EXPECT_EQ(ask("[KRBench.poses.state().look, KRBench.poses.state().pose, KRBench.poses.state().joint]"),
            R"(["ROBOTS.cog", "idle1", "head"])");
  open(page, false);
  EXPECT_EQ(ask("KRBench.poses.state().look"), R"("PEOPLE.ann")");
}

TEST_F(BenchScript, EveryReasonForNoBodies) {
  // The least poses block that can be read: one pose with no joints turned. It is joined to the
  // bodies blocks below, so each case fails for the reason it names.
  const std::string poses = "/* maker: poses */\nconst POSES = { walk1: {} };\n/* maker: end */\n";
  // The mark brings its own leading space, so an empty one gives a plain bodies line without a
  // gap.
  const auto bodies = [](std::string_view mark, std::string_view text) {
    return common::format("/* maker: bodies{} */\n{}\n/* maker: end */\n", mark, text);
  };
  // Defines the names the marks point to: b for the build and A for the looks. The cases that swap
  // this text for another fail when the block is run, those with a short mark before that.
  const std::string body = "const RIG = new M3.Rig(); const A = { a: {} }; function b(m) { m.box(0, 0, 0, 1, 1, 1, 1); }";
  const struct {
    std::string page;
    const char* none;
  } cases[] = {
      {poses, "Kova has no bodies marked for the maker yet (a poses block and a bodies block)."},
      {bodies(" build=b looks=A", body), "Kova has no bodies marked for the maker yet (a poses block and a bodies block)."},
      {poses + bodies("", body),
       "Couldn't read Kova's bodies: the bodies mark needs build=… and looks=… (names in the block)"},
      {poses + bodies(" build=b", body),
       "Couldn't read Kova's bodies: the bodies mark needs build=… and looks=… (names in the block)"},
      {poses + bodies(" build=b looks=A", "throw new Error('boom');"), "Couldn't read Kova's bodies: boom"},
      {poses + bodies(" build=b looks=A", "const A = { a: {} };"), "Couldn't read Kova's bodies: b is not defined"},
  };
  for (const auto& c : cases) {
    const std::string state = open(c.page, false, "Kova");
    // The whole answer is compared: a failed open gives these three fields and no others. The
    // game's name is in both the reason and its own field, so a wrong name shows as well.
    EXPECT_EQ(state, common::format("{{ ok: false, none: {}, name: \"Kova\" }}", val::quote(c.none))) << c.page;
  }
  // A rig without armR starts on its second joint.
  open(poses + bodies(" build=b looks=A rig=R",
                      "const R = new M3.Rig([['root', -1, 0, 1, 0, ''], ['spine', 0, 0, 0.5, 0, 'spine']]);"
                      " const A = { a: {} }; function b(m) { m.box(0, 0, 0, 1, 1, 1, 1); }"),
       false, "Kova");
  // The first row is the root, with -1 for its parent, so the second is the first joint that can
  // be turned in the usual way.
  EXPECT_EQ(ask("KRBench.poses.state().joint"), R"("spine")");
}

// A set only asks for the models its things need: the view's frames build them.
TEST_F(BenchScript, TheSceneViewBuildsEachModelOnceAndKeepsFailures) {
  // Things 1 and 2 differ in place alone and share one model, thing 3 names a kit that doesn't
  // exist, and thing 4 has no kit. That makes two models to build from four things, and none is
  // built yet when the set returns.
  ask("KRBench.scene.set({ things: [{ id: 1, kit: 'fir', seed: 2 }, { id: 2, kit: 'fir', seed: 2, at: [3, 0, 0] },"
      " { id: 3, kit: 'nothing-such' }, { id: 4, name: 'group' }] })");
  EXPECT_EQ(ask("[KRBench.scene.state().building, Object.keys(KRBench.scene.boxes()).length]"), "[2, 0]");
  // Steps until nothing waits, but 100 times at most, so a model that never finishes fails the
  // test instead of hanging it.
  EXPECT_EQ(ask("(() => { for (let n = 0; n < 100 && KRBench.scene.state().building; n++) KRBench.scene.step(0);"
                " return KRBench.scene.state().building; })()"),
            "0");
  // A key ends in the seed: 2 for the firs, 1 for the thing that gave none. The firs share one
  // key.
  EXPECT_EQ(ask("Object.keys(KRBench.scene.boxes())"), R"(["fir|1|2", "nothing-such|1|1"])");
  // The failure stays in the table as null beside the built ones, so it counts as dealt with and
  // the number still building can reach 0.
  EXPECT_EQ(ask("KRBench.scene.boxes()['nothing-such|1|1']"), "null");
  EXPECT_EQ(ask("KRBench.scene.state().things"), "4");
  EXPECT_EQ(ask("KRBench.scene.models('const MODELS = { a: 1, b: 2 };')"), R"(["a", "b"])");
  // A block that throws gives no names and leaves its reason in the state. The names read before
  // it are gone too, as the last question shows.
  EXPECT_EQ(ask("KRBench.scene.models('throw new Error(\"no\")')"), "[]");
  EXPECT_EQ(ask("KRBench.scene.state().err"), R"("the models block: no")");
  EXPECT_EQ(ask("KRBench.scene.names()"), "[]");
}

// Every call text of the studio's typed face (studio/bench_calls.h) against this script, in the
// order a studio makes them: each answers without a script error, and those that read something
// answer with a value, so a call renamed on either side shows here, not only through the screen
// that makes it.
TEST_F(BenchScript, EveryCallOfTheStudiosFaceAnswers) {
  using studio::StudioScreen;
  namespace krbench = studio::krbench;
  const std::string page = read_file_text(kBodiesGame);
  const std::vector<text::PageBlock> blocks = text::read_blocks(page);
  // Gives a pointer into the list above, or null when the page has no such block, which the open
  // call takes as "none". The list must outlive the game built from these pointers.
  const auto block = [&](std::string_view name) -> const text::PageBlock* {
    const auto found = std::ranges::find(blocks, name, &text::PageBlock::name);
    return found == blocks.end() ? nullptr : &*found;
  };
  const krbench::GameBlocks game{
      .name = "Bodies", .floor = "pi5", .models = block("models"), .poses = block("poses"), .bodies = block("bodies")};
  // Without bodies the open would answer with a reason instead of a game, and the poses calls
  // further down would have nothing to work on.
  ASSERT_NE(game.bodies, nullptr);
  // The detail and the light are read from the script itself, so the calls send back values it is
  // known to offer and no list is kept here.
  const val::JsonValue detail = answer("KRBench.kit.state().details.at(-1)");
  const val::JsonValue light = answer("KRBench.kit.state().lights.at(-1).id");
  ASSERT_TRUE(light.as_string());
  const editor::OrbitCamera camera;
  std::vector<editor::Thing> things(2);
  things[0].id = 1;
  things[0].kit = "fir";
  things[1].id = 2;
  things[1].parent = 1;
  // Remembers between the two calls what the bench has been given. That makes the first change a
  // whole list and the second just the moved thing, which the assertion below confirms.
  editor::BenchSent sent;
  const std::optional<editor::BenchChange> whole = editor::bench_scene_change(things, sent);
  // Moved between the two, so the second change has something to carry. Both texts are made later
  // from this same list, so even the whole one has the new place.
  things[1].at = {1, 0, 0};
  const std::optional<editor::BenchChange> moved = editor::bench_scene_change(things, sent);
  ASSERT_TRUE(whole && whole->whole && moved && !moved->whole);
  // The rows run in order on one bench and lean on each other: poses calls need the game opened at
  // the top, and a scene change needs the whole list sent just before it.
  const struct {
    const char* what;
    std::optional<std::string> call;
    bool reads;  // answers with a value, not null
  } calls[] = {
      {"ok", krbench::ok(), true},
      {"open", krbench::open(game, false), true},
      {"open keeping the edits", krbench::open(game, true), true},
      {"show the kit", krbench::show(StudioScreen::kit, 320, 180, 360), false},
      {"show no view", krbench::show(std::nullopt, 320, 180, 360), false},
      {"kit ids", krbench::kit_ids(), true},
      {"kit thing", krbench::kit_thing("fir"), false},
      {"kit detail", krbench::kit_detail(detail), false},
      {"kit seed", krbench::kit_seed(3), false},
      {"kit row", krbench::kit_row(true), false},
      {"kit pixels", krbench::kit_pixels(false), false},
      {"kit light", krbench::kit_light(*light.as_string()), false},
      {"kit turn", krbench::turn(StudioScreen::kit, 0.25), false},
      {"kit state", krbench::state(StudioScreen::kit), true},
      {"state of no view", krbench::state(std::nullopt), true},
      {"show the poses", krbench::show(StudioScreen::poses, 320, 180, 360), false},
      {"poses look", krbench::poses_look("ROBOTS.tin"), false},
      {"poses clip", krbench::poses_clip("idle"), false},
      {"poses pose", krbench::poses_pose("walk2"), false},
      {"poses joint", krbench::poses_joint("armR"), false},
      {"poses playing", krbench::poses_playing(true), false},
      {"poses line-up", krbench::poses_lineup(true), false},
      {"poses pixels", krbench::poses_pixels(true), false},
      {"poses rate", krbench::poses_rate(8), false},
      {"poses value", krbench::poses_value("walk2", "armR", 0, 0.5), false},
      {"poses mirror", krbench::poses_mirror(), false},
      {"poses turn", krbench::turn(StudioScreen::poses, -0.5), false},
      {"poses state", krbench::state(StudioScreen::poses), true},
      {"poses block", krbench::poses_block_all(), false},
      {"poses saved", krbench::poses_saved(), false},
      {"poses revert", krbench::poses_revert(), false},
      {"show the scene", krbench::show(StudioScreen::scene, 320, 180, 360), false},
      {"scene names", krbench::scene_names(), true},
      {"scene boxes", krbench::scene_boxes(), true},
      {"scene view", krbench::scene_view(camera, std::nullopt), false},
      {"scene view with a selection", krbench::scene_view(camera, 1), false},
      {"scene things, whole", krbench::scene_things(*whole, things), false},
      {"scene things changed", krbench::scene_things(*moved, things), true},
      {"scene turn", krbench::turn(StudioScreen::scene, 1), false},
      {"scene state", krbench::state(StudioScreen::scene), true},
  };
  for (const auto& c : calls) {
    // A call can come back empty when there is nothing to ask. For these arguments each must give
    // a text, even those made for no view.
    ASSERT_TRUE(c.call) << c.what;
    const std::string answered = ask(*c.call);
    EXPECT_FALSE(answered.starts_with("error: ")) << c.what << ": " << *c.call << "\n" << answered;
    if (c.reads) {
      // Rows marked false may answer with null or with anything else that isn't an error, so this
      // catches a reading call that finds nothing under its name.
      EXPECT_NE(answered, "null") << c.what << ": " << *c.call;
    }
  }
}

// The view keeps each thing's place between sets and changes: after every step it draws each
// kit thing where krScene.world puts it in the list as it now stands, to the bit, whichever
// things the step touched (a parent moved under its children, a thing put under another, one
// taken away or its missing parent brought in, loops and repeated ids of hand-made lists).
TEST_F(BenchScript, TheSceneViewDrawsEachThingWhereKrSceneWorldPutsIt) {
  // Sets up two globals. L is the list the steps edit; T.set and T.change send copies of it, so an
  // edit can't reach the bench without a call. The wrapped lit notes each draw's matrix and then
  // draws as before. T.check leaves out the first two draws of a frame, which aren't things of the
  // list, and compares the rest in list order by Object.is, which also tells 0 from -0.
  ASSERT_EQ(ask(R"((() => {
  globalThis.T = {
    drawn: [],
    // What the view draws, against krScene.world of L, the list as the steps left it.
    check() {
      const want = [];
      for (const t of L.things) if (t && t.kit) want.push(Array.from(krScene.world(L, t.id)));
      const got = T.drawn.slice(2);
      if (got.length !== want.length) return "drew " + got.length + " things, not " + want.length;
      for (let i = 0; i < want.length; i++) {
        if (want[i].some((v, j) => !Object.is(v, got[i][j]))) return "thing " + i + " at " + got[i] + ", not " + want[i];
      }
      return "";
    },
    // The bench gets its own copies, as it does from the studio.
    set: () => KRBench.scene.set(JSON.parse(JSON.stringify(L))),
    thing: (id) => L.things.find((t) => t.id === id),
    change: (...ids) => KRBench.scene.change(ids.map((id) => JSON.parse(JSON.stringify(T.thing(id))))),
  };
  const lit = Mur3D.GL.prototype.lit;
  Mur3D.GL.prototype.lit = function (h, M, ...rest) {
    T.drawn.push(Array.from(M));
    return lit.call(this, h, M, ...rest);
  };
  globalThis.L = { things: [
    { id: 1, name: "yard", at: [1, 0, 0], turn: [0, 30, 0] },
    { id: 2, kit: "cube", at: [2, 0, 0], turn: [10, 0, 0], parent: 1 },
    { id: 3, kit: "cube", at: [0, 1, 0], size: [2, 1, 1], parent: 2 },
    { id: 4, kit: "cube", at: [-3, 0, 0] },
    { id: 5, kit: "cube", at: [0, 0, 2], parent: 9 },
  ] };
  KRBench.show("scene");
  T.set();
  return true;
})())"),
            "true");
  struct Step {
    const char* name;
    const char* edit;  // its last value is the bench's answer
    const char* answer;
  };
  // Each step starts from the list the one before left, so they can't be reordered or dropped
  // singly. T.change sends just the things named: when thing 1 moves alone, things 2 and 3 aren't
  // sent, and the view itself must carry them along. The change with the unknown id 12 must be
  // refused whole: it also holds a thing 4 without a place, while L keeps the old one, so a
  // half-applied change would show in the check.
  const Step steps[] = {
      {"the first set", "true", "true"},
      {"a parent moved alone", "T.thing(1).at = [4, 0, -1], T.change(1)", "true"},
      {"a middle one turned", "T.thing(2).turn = [10, 45, 0], T.change(2)", "true"},
      {"a child put under another", "T.thing(3).parent = 4, T.change(3)", "true"},
      {"its new parent moved alone", "T.thing(4).at = [0, 2, 0], T.change(4)", "true"},
      {"a parent and its child moved at once", "T.thing(4).turn = [0, 0, 20], T.thing(3).size = [1, 3, 1], T.change(3, 4)",
       "true"},
      {"the same list set again", "T.set(), true", "true"},
      {"a parent taken away from under its child", "L.things.splice(0, 1), T.set(), true", "true"},
      {"a missing parent brought in", "L.things.push({ id: 9, name: 'g', at: [0, 5, 0], size: [2, 2, 2] }), T.set(), true",
       "true"},
      {"the new parent moved", "T.thing(9).at = [0, 6, 0], T.change(9)", "true"},
      {"a loop of parents", "T.thing(9).parent = 5, T.set(), true", "true"},
      {"a thing in the loop moved", "T.thing(5).at = [1, 1, 1], T.change(5)", "true"},
      {"the loop opened", "T.thing(9).parent = 0, T.change(9)", "true"},
      {"a top thing put under another as it stands", "T.thing(4).parent = 9, T.change(4)", "true"},
      {"and that one moved", "T.thing(9).at = [1, 6, 0], T.change(9)", "true"},
      {"an id met twice", "L.things.push({ id: 4, kit: 'cube', at: [7, 7, 7] }), T.set(), true", "true"},
      {"its first moved", "T.thing(4).at = [0, 3, 0], T.change(4)", "true"},
      {"a thing the list hasn't", "KRBench.scene.change([{ id: 12, kit: 'cube' }, { id: 4, kit: 'cube' }])", "false"},
      {"nothing", "L = { things: [] }, T.set(), true", "true"},
  };
  double now = 1000;
  for (const Step& step : steps) {
    EXPECT_EQ(ask(step.edit), step.answer) << step.name;
    // Cleared after the edit and before the tick, so the list holds the draws of one frame alone.
    ask("T.drawn = []");
    tick(now += 16);
    // An empty text means agreement, and as script text it is a pair of quotes. Otherwise the
    // answer names the first thing out of place with both matrices.
    EXPECT_EQ(ask("T.check()"), "\"\"") << step.name;
  }
}

// Where two states differ: texts exactly, numbers within 1e-6; empty when they agree.
std::string difference(const val::JsonValue& a, const val::JsonValue& b, const std::string& where) {
  // Kinds are tried in turn, and a pair of different kinds falls through to the plain comparison
  // at the end. A NaN on either side counts as a difference, since no comparison with it holds.
  if (a.as_number() && b.as_number()) {
    return std::abs(*a.as_number() - *b.as_number()) <= 1e-6 ? "" : where;
  }
  if (a.as_array() && b.as_array()) {
    if (a.as_array()->size() != b.as_array()->size()) return where + " (length)";
    for (std::size_t i = 0; i < a.as_array()->size(); ++i) {
      // The path grows on the way down, so a mismatch reads like "state.size[1]". The first one
      // found is returned and the rest aren't looked at.
      const std::string d = difference((*a.as_array())[i], (*b.as_array())[i], common::format("{}[{}]", where, i));
      if (!d.empty()) return d;
    }
    return "";
  }
  if (a.as_object() && b.as_object()) {
    // With equal counts, finding each key of one in the other is enough to show that the keys are
    // the same; their order doesn't matter.
    if (a.as_object()->size() != b.as_object()->size()) return where + " (keys)";
    for (const auto& [key, value] : *a.as_object()) {
      const val::JsonValue* other = b.get(key);
      if (other == nullptr) return where + "." + key + " (missing)";
      const std::string d = difference(value, *other, where + "." + key);
      if (!d.empty()) return d;
    }
    return "";
  }
  return val::JsonValue::eq(a, b) ? "" : where;
}

// Draws every take of the bench's ticks with the renderer the studio gives it, off-screen.
class BenchPictures {
 public:
  // A fatal assertion can't be used in a constructor, so a failure is kept as text and the test
  // checks it before the first tick. After a failure one or both members are empty and mustn't be
  // used.
  BenchPictures() {
    auto gpu = render::GpuContext::create_offscreen(render::Backends::any);
    if (!gpu) {
      error_ = gpu.error();
      return;
    }
    gpu_.emplace(std::move(*gpu));
    // Made from the context in its member and not from the local one, which has been moved from by
    // now.
    auto renderer = player::FrameRenderer::create(*gpu_, player::options_for_rung(0));
    if (!renderer) {
      error_ = renderer.error();
      return;
    }
    renderer_.emplace(std::move(*renderer));
  }
  const std::string& error() const { return error_; }

  void tick(js::PageRunner& bench, double now) {
    Result<js::PageTake> take = bench.tick(now);
    ASSERT_TRUE(take) << take.error();
    auto records = stream::decode(take->words, take->blobs, take->buffer);
    ASSERT_TRUE(records) << records.error();
    // A tick may give nothing to draw; the renderer is then left alone.
    if (!records->empty()) {
      auto drawn = renderer_->draw_frame(*records);
      ASSERT_TRUE(drawn) << drawn.error();
    }
  }
  RgbPicture read() {
    auto frame = renderer_->read_frame();
    EXPECT_TRUE(frame) << frame.error();
    // Errors are gathered after the read, so those of the drawing and of the read itself both
    // count. The message is built when the check fails, so front() isn't called on an empty list.
    const auto errors = gpu_->errors->take();
    EXPECT_TRUE(errors.empty()) << errors.front();
    return frame ? RgbPicture{frame->width, frame->height, std::move(frame->pixels)} : RgbPicture{};
  }

 private:
  std::string error_;
  // Declared before the renderer, so that the renderer, which was made from it, is destroyed
  // first.
  std::optional<render::GpuContext> gpu_;
  std::optional<player::FrameRenderer> renderer_;
};

// Chromium's picture of a case against ours: the two rasterisers may round coverage differently
// on silhouette edges, a few pixels; a wrong light, colour or place shifts whole surfaces.
void expect_same_picture(const std::string& name, const RgbPicture& ours, const fs::path& pictures) {
  const RgbPicture chromium = read_ppm(pictures / (name + ".ppm"));
  ASSERT_FALSE(chromium.rgb.empty()) << name << ": no picture from Chromium";
  // The comparison below takes bare pixels without a width, so pictures of another shape must be
  // stopped here; otherwise their rows would be matched out of step.
  ASSERT_EQ(ours.width, chromium.width) << name;
  ASSERT_EQ(ours.height, chromium.height) << name;
  const browser_frames::Difference d = browser_frames::compare_rgb(ours.rgb, chromium.rgb, 3);
  // The two limits cover different faults: the ratio falls when a few pixels are far off, the
  // share rises when many are slightly off. Both are reported, as neither check stops the
  // function.
  EXPECT_GE(d.psnr, 40.0) << name;
  EXPECT_LE(d.off_share, 0.005) << name;
  if (d.psnr < 40.0 || d.off_share > 0.005) {
    // Both pictures kept under the build folder to look at.
    const fs::path looks = fs::path(KESTRUNE_BINARY_DIR) / "bench_pictures";
    fs::create_directories(looks);
    // The pairs hold pointers, so the pictures aren't copied. A picture that can't be encoded is
    // just left out, as the test has failed by then anyway.
    for (const auto& [suffix, picture] : {std::pair{"_chromium", &chromium}, std::pair{"_ours", &ours}}) {
      auto file = png::encode_rgb(picture->width, picture->height, picture->rgb);
      if (file) {
        std::ofstream(looks / (name + suffix + ".png"), std::ios::binary)
            .write(reinterpret_cast<const char*>(file->data()), static_cast<std::streamsize>(file->size()));
      }
    }
  }
  // Printed for cases that pass too, so a slow drift towards the limits can be seen before one
  // fails.
  std::printf("%-28s PSNR %6.2f dB, off by more than 3 levels %5.2f %%\n", name.c_str(), d.psnr, 100 * d.off_share);
}

// The same script with the same Mur3D in Chromium gives the same bench, in one Chromium run: every
// thing at each of its details builds the same triangles, sizes, costs and code, sizes its canvas
// alike and draws the same picture; a game's body and its line-up give the same poses state and
// picture.
TEST_F(BenchScript, TheBenchMatchesChromium) {
  // The shell's answer is nonzero when either program is missing, and the test is then skipped,
  // not failed.
  if (std::system("command -v chromium >/dev/null && command -v node >/dev/null") != 0) {
    GTEST_SKIP() << "no chromium or node here";
  }
  BenchPictures pictures;
  ASSERT_EQ(pictures.error(), "");
  const std::string page = read_file_text(kBodiesGame);
  const fs::path opening = temp_.path() / "open.js", shots = temp_.path() / "chromium";
  // The very expression the studio would run is written to a file, so both sides open the same
  // page on the same floor through the same call.
  temp_.write("open.js", studio::bench_open_expression("Bodies", page, false, "laptop"));
  // Error output is joined to the answer. If the run fails, the text no longer parses or lacks its
  // parts, and the assertion below prints what was said.
  const std::string said = command_output(common::format("node {}/tests/studio/bench_in_chromium.cjs '{}' '{}' '{}' 2>&1",
                                                      KESTRUNE_SOURCE_DIR, KESTRUNE_SOURCE_DIR, opening.string(),
                                                      shots.string()));
  Result<val::JsonValue> chromium = val::parse(said);
  ASSERT_TRUE(chromium && chromium->get("kit") && chromium->get("poses")) << said;
  // These refer into the parsed answer, which has to stay alive to the end of the test.
  const val::JsonValue::Array& kit = *chromium->get("kit")->as_array();
  const val::JsonValue::Array& poses = *chromium->get("poses")->as_array();

  ask("KRBench.show('kit'), KRBench.view(640, 360, 360)");
  const val::JsonValue ids = answer("KRBench.kitIds()");
  // Walks Chromium's list in step with the loops below. The script run by node must therefore
  // visit things and details in this same order, or each state is compared with another thing's.
  std::size_t at_state = 0;
  double now = 1000;
  for (const val::JsonValue& row : *ids.as_array()) {
    const std::string id = *(*row.as_array())[0].as_string(), details = *(*row.as_array())[5].as_string();
    std::vector<std::string> each;
    // Splits the details at their commas. For "0,1,2" the start goes 0, 2, 4; at the last piece no
    // comma is found, so the rest is taken and the start becomes npos, which ends the loop. An
    // empty text skips it.
    for (size_t at = 0; !details.empty() && at != std::string::npos;) {
      const size_t comma = details.find(',', at);
      each.push_back(details.substr(at, comma == std::string::npos ? comma : comma - at));
      at = comma == std::string::npos ? comma : comma + 1;
    }
    // A thing without details is still built once, at 1, as the kit does.
    if (each.empty()) each.push_back("1");
    for (const std::string& detail : each) {
      // Each setting that shapes the picture is given, so nothing left from the thing before can
      // slip into this one.
      ask(common::format("KRBench.kit.set({{ thing: {}, detail: {}, seed: 1, row: false, light: 'day', yaw: 0.6 }})",
                      val::quote(id), detail));
      pictures.tick(*bench_, now += 16);
      // State and picture are both taken after this second frame of the new thing, so they
      // describe the same moment.
      pictures.tick(*bench_, now += 16);
      const val::JsonValue here = answer("KRBench.kit.state()");
      // Checked before the index is used: if the kit here has more to show than Chromium gave, the
      // test ends instead of reading past the list.
      ASSERT_LT(at_state, kit.size());
      EXPECT_EQ(difference(here, kit[at_state], "state"), "") << val::to_script(here) << "\n"
                                                              << val::to_script(kit[at_state]);
      ++at_state;
      expect_same_picture(common::format("kit-{}-{}", id, detail), pictures.read(), shots);
    }
  }
  // The check in the loop finds too few states from Chromium; this one finds too many.
  EXPECT_EQ(at_state, kit.size());

  // Opened on "laptop" like the expression in the file, and with no edits kept.
  open(page);
  ask("KRBench.show('poses')");
  ASSERT_EQ(poses.size(), 2u);
  // The index follows Chromium's order, the single body first and then the line-up. The name
  // serves both as the picture's file name and as the start of a mismatch's path.
  for (const auto& [name, lineup, index] : {std::tuple{"body", false, 0}, std::tuple{"lineup", true, 1}}) {
    ask(common::format("KRBench.poses.set({{ look: 'bob', pose: 'walk1', joint: 'armR', lineup: {}, yaw: 0.6 }})", lineup));
    // The clock goes on from the kit's last frame, so time doesn't run backwards on the one bench
    // that serves both halves.
    pictures.tick(*bench_, now += 16);
    pictures.tick(*bench_, now += 16);
    const val::JsonValue here = answer("KRBench.poses.state()");
    EXPECT_EQ(difference(here, poses[index], name), "") << val::to_script(here) << "\n" << val::to_script(poses[index]);
    expect_same_picture(name, pictures.read(), shots);
  }
}

}  // namespace
