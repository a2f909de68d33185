// The scene block's text and the bench's scene text, byte for byte, and the block read back by
// this program's page-block reader and by node, alone and without a window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "common/format.h"
#include "editor/block.h"
#include "embedded/embedded.h"
#include "js/block_value.h"
#include "maker/text/blocks.h"
#include "maker/text/templates.h"
#include "support/command_output.h"
#include "support/temp_folder.h"
#include "val/write.h"

namespace {

using editor::Thing;

// Starts with a line break and ends inside the open array, so an expected block is this, one line
// per thing, the closing "] };" and then the script.
const std::string heading =
    "\n// (made in Kestrune's scene editor: the things placed, and what builds them into the game's world)\n"
    "const SCENE = { things: [\n";

std::string script() {
  // A file that isn't embedded gives empty text here, so the comparisons fail rather than the
  // read. The trailing space is cut and one line break put back, so the expected block ends in
  // exactly one however the file ends.
  std::string text(embedded::text("host/scene.js").value_or(""));
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text + "\n";
}

// One thing with a kit and one without: the writer leaves out kit, detail and seed for the second,
// so both forms of a line are covered. The fir keeps the default detail and seed, written as 1.
std::vector<Thing> sample() {
  Thing fir;
  fir.id = 3;
  fir.name = "fir";
  fir.kit = "fir";
  fir.at = {2.5, 0, -1};
  fir.turn = {0, 45, 0};
  Thing yard;
  yard.id = 4;
  yard.name = "yard";
  return {fir, yard};
}

TEST(SceneBlock, TextsByteForByte) {
  EXPECT_EQ(editor::scene_block_text({}), heading + "] };\n" + script());
  EXPECT_EQ(editor::scene_block_text(sample()),
            heading +
                "  { id: 3, name: \"fir\", kit: \"fir\", detail: 1, seed: 1, at: [2.5, 0, -1], turn: [0, 45, 0], "
                "size: [1, 1, 1], parent: 0 },\n"
                "  { id: 4, name: \"yard\", at: [0, 0, 0], turn: [0, 0, 0], size: [1, 1, 1], parent: 0 },\n"
                "] };\n" +
                script());
  // The bench gets one expression on a single line, with neither the heading nor the script, and
  // no comma after the last thing.
  EXPECT_EQ(editor::bench_scene_text({}), "{ things: [] }");
  EXPECT_EQ(editor::bench_scene_text(sample()),
            "{ things: [{ id: 3, name: \"fir\", kit: \"fir\", detail: 1, seed: 1, at: [2.5, 0, -1], turn: [0, 45, 0], "
            "size: [1, 1, 1], parent: 0 }, { id: 4, name: \"yard\", at: [0, 0, 0], turn: [0, 0, 0], size: [1, 1, 1], "
            "parent: 0 }] }");
}

TEST(SceneBlock, NamesThatCouldEndTheScriptOrACommentAreWrittenSafely) {
  struct Case {
    std::string name;
    std::string in_block;  // the name as the block writes it
    std::string in_bench;  // as the bench text writes it
  };
  const Case cases[] = {
      {"a</script>", R"("a\u003c\/script>")", R"("a<\/script>")"},
      {"x */ y", R"("x *\/ y")", R"("x */ y")"},
      {"line\xE2\x80\xA8" "end", "\"line\xE2\x80\xA8" "end\"", "\"line\xE2\x80\xA8" "end\""},
  };
  for (const Case& c : cases) {
    std::vector<Thing> things = sample();
    things[0].name = c.name;
    const std::string block = editor::scene_block_text(things);
    EXPECT_NE(block.find("name: " + c.in_block + ","), std::string::npos) << c.name;
    EXPECT_NE(editor::bench_scene_text(things).find("name: " + c.in_bench + ","), std::string::npos) << c.name;
    // Only the part before the first "] };" line holds names, so the searches stop there and say
    // nothing of the script that follows.
    const size_t script_start = block.find("] };\n");
    EXPECT_EQ(block.substr(0, script_start).find("</"), std::string::npos);
    EXPECT_EQ(block.substr(0, script_start).find("*/"), std::string::npos);
    // Read back alone, the names are the names.
    auto value = js::eval_block_value(block, "SCENE");
    // Two layers are checked before the double dereference below: evaluation can fail with an
    // error, or succeed and still hold no value.
    ASSERT_TRUE(value && *value) << (value ? "null" : value.error());
    EXPECT_EQ(*(**value).get("things")->as_array()->at(0).get("name")->as_string(), c.name);
  }
}

// node runs each block alone in a new context, without window, and prints SCENE's things as JSON
// and what krScene offers.
TEST(SceneBlock, NodeReadsTheSameThingsBack) {
  if (std::system("command -v node >/dev/null 2>&1") != 0) GTEST_SKIP() << "no node here";
  TempFolder folder;
  std::vector<Thing> things = sample();
  // All three awkward sequences in one name, and a parent other than 0, so that the way back
  // through node covers both.
  things[0].name = "a</script> */ \xE2\x80\xA8";
  things[1].parent = 3;
  const std::filesystem::path block = folder.path() / "block.js";
  {
    // Binary mode keeps the bytes as written, and the enclosing braces close the file before node
    // opens it.
    std::ofstream out(block, std::ios::binary);
    out << editor::scene_block_text(things);
  }
  // With -e, process.argv[1] is the first argument after the code. A top-level const doesn't
  // become a property of the context object, so the line that reads SCENE is joined to the block's
  // source and hands its result out through this.out. The shell quotes the code with single
  // quotes, so the JavaScript uses double ones only.
  const std::string run =
      "node -e 'const vm = require(\"vm\"), fs = require(\"fs\");"
      "const box = {}; vm.runInNewContext(fs.readFileSync(process.argv[1], \"utf8\") +"
      "\";this.out = JSON.stringify({ things: SCENE.things, kits: krScene.kits.length,"
      " members: Object.keys(krScene).sort(), window: typeof window });\", box);"
      "process.stdout.write(box.out);' " +
      block.string();
  const std::string out = command_output(run);
  std::string expected = "{\"things\":[";
  // JSON.stringify escapes neither the slash nor U+2028, so the name comes back as it was set.
  expected += "{\"id\":3,\"name\":\"a</script> */ \xE2\x80\xA8\",\"kit\":\"fir\",\"detail\":1,\"seed\":1,";
  expected += "\"at\":[2.5,0,-1],\"turn\":[0,45,0],\"size\":[1,1,1],\"parent\":0},";
  expected += "{\"id\":4,\"name\":\"yard\",\"at\":[0,0,0],\"turn\":[0,0,0],\"size\":[1,1,1],\"parent\":3}],";
  // The number of kits and the sorted member names are pinned: a kit added to the script, or a
  // member added to krScene, needs this line changed too.
  expected += "\"kits\":26,\"members\":[\"bake\",\"build\",\"kits\",\"local\",\"make\",\"world\"],";
  expected += "\"window\":\"undefined\"}";
  EXPECT_EQ(out, expected);
}

// parse5, an HTML parser as browsers parse, finds the scene block whole inside one script of a
// page the maker wrote, whatever the things are named.
TEST(SceneBlock, ABrowsersParserFindsItWholeInThePage) {
  if (std::system("node -e 'require(\"parse5\")' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no node with parse5 here";
  TempFolder folder;
  std::vector<Thing> things = sample();
  // This name tries to close the script, open another and start an HTML comment. The second name
  // uses capitals and a space before ">", which HTML also accepts as an end tag.
  things[0].name = "a</script><script>alert(1)</script> <!-- */ \xE2\x80\xA8";
  things[1].name = "</SCRIPT >";
  const text::NewPage page{.id = "kova", .title = "Kova", .profile = val::JsonValue(val::JsonValue::Object{}),
                           .camera = val::JsonValue(val::JsonValue::Object{})};
  const std::string html = text::page_3d_with_scene(page, editor::scene_block_text(things));
  const std::vector<text::PageBlock> blocks = text::read_blocks(html);
  const auto scene = std::ranges::find(blocks, "scene", &text::PageBlock::name);
  ASSERT_NE(scene, blocks.end());
  {
    std::ofstream(folder.path() / "index.html", std::ios::binary) << html;
    // The end offset is exclusive. Each stream is a temporary, closed at the end of its statement,
    // so both files are complete when node reads them.
    std::ofstream(folder.path() / "block.txt", std::ios::binary) << html.substr(scene->start, scene->end - scene->start);
  }
  // The walk gathers every script element and prints two numbers: how many there are, and how many
  // contain the block's exact text. Script text is serialized without escaping, so a plain
  // includes is enough.
  const std::string run =
      "node -e 'const parse5 = require(\"parse5\"), fs = require(\"fs\");"
      "const html = fs.readFileSync(process.argv[1], \"utf8\"), block = fs.readFileSync(process.argv[2], \"utf8\");"
      "const scripts = [], walk = (n) => { if (n.nodeName === \"script\") scripts.push(parse5.serializeOuter(n));"
      " (n.childNodes || []).forEach(walk); }; walk(parse5.parse(html));"
      "process.stdout.write(scripts.length + \" \" + scripts.filter((s) => s.includes(block)).length);' " +
      (folder.path() / "index.html").string() + " " + (folder.path() / "block.txt").string();
  const std::string out = command_output(run);
  // The parser sees the page's own scripts and no more, and one of them holds the whole block.
  size_t written_scripts = 0;
  for (size_t at = html.find("<script"); at != std::string::npos; at = html.find("<script", at + 1)) ++written_scripts;
  // With three scripts written, the output must be "3 1". A name that broke out of its string
  // would split the block between elements, and the second number would be 0.
  EXPECT_EQ(out, common::format("{} 1", written_scripts));
}

}  // namespace
