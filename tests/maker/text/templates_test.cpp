/*
 * Checks whole generated game pages, and the helpers that build and read them, against exact lines
 * and counts. new_page gives one fixed setup with a title of the test's choice; a page function
 * turns it into text, and lines_of, has_line and count look at that text by position, by whole
 * line or by occurrence. Later tests hand pages to read_blocks and script_insert_point, which must
 * find the setup again. One title lands in HTML, in a JavaScript comment and in a drawn string, so
 * its escaping is checked for each place.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "maker/text/blocks.h"
#include "maker/text/setup_text.h"
#include "maker/text/templates.h"

namespace {

using val::JsonValue;

// Only the title varies, and it takes no part in setup_blocks, so a page's blocks can be worked
// out from any other title.
text::NewPage new_page(std::string title) {
  return {"kova-2", std::move(title),
          JsonValue(JsonValue::Object{{"type", "rpg3d"}, {"players", 1}, {"targets", JsonValue::Array{"web"}}}),
          JsonValue(JsonValue::Object{{"way", "follow-action"}})};
}

// Keeps the piece after the last newline even when it is empty: "a\n" gives "a" and "". The line
// count of a page that ends in a newline therefore includes one empty string.
std::vector<std::string> lines_of(const std::string& page) {
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t end = page.find('\n'); end != std::string::npos; at = end + 1, end = page.find('\n', at)) {
    lines.push_back(page.substr(at, end - at));
  }
  lines.push_back(page.substr(at));
  return lines;
}

// Searching on from at + 1 counts overlapping matches too: "aa" is found twice in "aaa".
size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Compares full lines, indentation included, so a fragment of a longer line does not pass.
bool has_line(const std::string& page, const std::string& line) {
  const auto lines = lines_of(page);
  return std::ranges::find(lines, line) != lines.end();
}

TEST(PageHead, IsElevenLinesWithTheStyleInside) {
  const auto head = text::page_head("A <b> & \"c\" 'd'", "  x\n  y");
  // The style is one element however many lines it holds, so these eleven elements would make
  // twelve lines of text.
  ASSERT_EQ(head.size(), 11u);
  EXPECT_EQ(head[0], "<!doctype html>");
  EXPECT_EQ(head[4], "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">");
  EXPECT_EQ(head[5], "<title>A &lt;b&gt; &amp; &quot;c&quot; 'd'</title>");
  EXPECT_EQ(head[7], "  x\n  y");
  EXPECT_EQ(head[10], "<body>");
}

TEST(Templates, The2DPageHasItsLinesInOrder) {
  const std::string page = text::page_2d(new_page("Moss & <Ivy> \"2\""));
  const auto lines = lines_of(page);
  const auto blocks = text::setup_blocks(new_page(""));
  const size_t block_lines = static_cast<size_t>(std::ranges::count(blocks, '\n')) + 1;
  // The blocks take nine lines in place of one of the 30 body entries: 11 + 1 + 30 + 9 - 1 gives
  // 50, with the empty string after the last newline counted.
  ASSERT_EQ(lines.size(), 11 + 1 + 30 + block_lines - 1);  // the style is two lines
  EXPECT_EQ(lines[5], "<title>Moss &amp; &lt;Ivy&gt; &quot;2&quot;</title>");
  EXPECT_EQ(lines[7], "  html, body { margin: 0; height: 100%; background: #000; overflow: hidden; user-select: none; }");
  EXPECT_EQ(lines[8], "  canvas { position: absolute; image-rendering: pixelated; }");
  EXPECT_EQ(lines[12], "<canvas id=\"c\"></canvas>");
  EXPECT_EQ(lines[15],
            "/* Moss & <Ivy> \"2\": started in the maker, a 2D game on Mur2D (../ENGINE.md, \"Mur2D: the 2D engine\")."
            " An empty");
  EXPECT_EQ(lines[18], "\"use strict\";");
  EXPECT_EQ(lines[19], "/* maker: profile */");
  EXPECT_TRUE(has_line(page, "const G = M2.game({ id: \"kova-2\", canvas: document.getElementById(\"c\"),"));
  // The font title loses &, <, > and the quotes; the spaces on both sides of & stay, hence two in
  // a row.
  EXPECT_TRUE(has_line(page, "  hud(g) { if (!playing) font.center(g, \"MOSS  IVY 2\", 240, 60, 2, 3); } });"));
  EXPECT_TRUE(page.ends_with("})();\n</script>\n</body>\n</html>\n"));
  EXPECT_EQ(count(page, "\r"), 0u);
  EXPECT_EQ(count(page, "<script>"), 1u);
}

TEST(Templates, The3DPageShowsTheEscapedTitleInItsHeading) {
  const std::string page = text::page_3d(new_page("A & B"));
  const auto lines = lines_of(page);
  EXPECT_EQ(lines[7].substr(0, 21), "  html, body { margin");
  EXPECT_EQ(lines[18], "  #fps { position: absolute; left: 8px; top: 8px; font: 12px monospace; color: #39ff88; }");
  EXPECT_EQ(lines[19], "</style>");
  EXPECT_EQ(lines[24],
            "  <div id=\"title\" class=\"screen hidden\"><h1>A &amp; B</h1><div class=\"menu\"><div class=\"item\" "
            "data-do=\"play\">Play</div></div></div>");
  EXPECT_TRUE(has_line(page, "/* A & B: started in the maker, a 3D game on Mur3D (../ENGINE.md, \"A new game, from the "
                             "start\"). An empty"));
  EXPECT_TRUE(has_line(page, "const E = M3.game({ id: \"kova-2\", view: $(\"view\"), gl: $(\"gl\"), flat: $(\"flat\"), "
                             "fps: $(\"fps\"), input,"));
  EXPECT_TRUE(page.ends_with("E.start();\n})();\n</script>\n</body>\n</html>\n"));
  EXPECT_EQ(count(page, "<script>"), 1u);
}

TEST(Templates, TheSceneVersionMakesItsFiveChanges) {
  // This title repeats the start of the code line that the scene block must precede. It needs no
  // escaping and comes earlier in the page, so a plain search for that text would stop in the
  // title element.
  const std::string plain = text::page_3d(new_page("const M3 = window.Mur3D, cam = M3.camera(),"));
  const std::string page = text::page_3d_with_scene(new_page("const M3 = window.Mur3D, cam = M3.camera(),"),
                                                    "\nconst SCENE = [];\n");
  EXPECT_NE(plain, page);
  EXPECT_TRUE(has_line(page, "/* maker: end */const M3 = window.Mur3D, cam = M3.camera(), synth = new M3.Synth(), "
                             "$ = id => document.getElementById(id);") == false);
  // One string spans the camera block's end marker, the scene block and the first code line, so
  // their order and the line breaks between them are checked together.
  EXPECT_NE(page.find("/* maker: end */\n/* maker: scene */\nconst SCENE = [];\n/* maker: end */\n"
                      "const M3 = window.Mur3D, cam = M3.camera(), synth"),
            std::string::npos);
  EXPECT_TRUE(has_line(page, "let playing = false, ground = null, block = null, sprite = null, scene = null, lamps = null;"));
  EXPECT_TRUE(has_line(page, "    const sm = new M3.Mesh(), sl = new M3.Mesh(); window.krSceneBuilt = krScene.build(M3, "
                             "SCENE, sm, sl);   // (the scene editor's things, baked)"));
  // A mesh whose n is 0 leaves its variable null, and the drawing code checked next skips null.
  EXPECT_NE(page.find("block = E.g3.upload(b); scene = sm.n ? E.g3.upload(sm) : null; lamps = sl.n ? "
                      "E.g3.upload(sl) : null; }"),
            std::string::npos);
  EXPECT_NE(page.find("E.g3.lit(block, M, 1, 1, 1, 0); if (scene) E.g3.lit(scene, null, 1, 1, 1, 0); if (lamps) "
                      "E.g3.lit(lamps, null, 1, 1, 1, 1); }"),
            std::string::npos);
  // A title holding the first line's text stays only in the comment and the title element.
  EXPECT_EQ(count(page, "/* maker: scene */"), 1u);
  // The scene block brings three lines and the krScene.build call one; the other three changes
  // must stay within existing lines.
  EXPECT_EQ(lines_of(page).size(), lines_of(plain).size() + 4);
}

TEST(Templates, PagesReadBackTheirBlocksAfterTheDirective) {
  const text::NewPage made = new_page("Caves");
  for (const std::string& page : {text::page_2d(made), text::page_3d_with_scene(made, "\nconst SCENE = [1];\n")}) {
    const auto blocks = text::read_blocks(page);
    // An assertion that ends the test, since blocks[0] and blocks[1] are read next.
    ASSERT_GE(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].name, "profile");
    EXPECT_EQ(blocks[0].text, text::profile_block(*made.profile.as_object()));
    EXPECT_EQ(blocks[1].name, "camera");
    EXPECT_EQ(blocks[1].text, "\nconst CAMERA = { way: \"follow-action\" };\n");
    if (blocks.size() == 3) {
      EXPECT_EQ(blocks[2].text, "\nconst SCENE = [1];\n");
    }
    const auto point = text::script_insert_point(page);
    ASSERT_TRUE(point);
    // JavaScript honours "use strict" only ahead of other statements, so a block inserted before
    // it would switch strict mode off.
    EXPECT_TRUE(page.substr(0, *point).ends_with("\"use strict\";\n"));
  }
}

TEST(Templates, NoTitleOrValuePassesForABlock) {
  // Reads as a complete block named poses. It is put in the title, in a profile key and value, and
  // in the camera value, and read_blocks must not report it from any of them.
  const std::string sneaky = "/* maker: poses */X/* maker: end */";
  text::NewPage made = new_page(sneaky);
  made.profile = JsonValue(JsonValue::Object{{"name", sneaky}, {sneaky, 1}});
  made.camera = JsonValue(JsonValue::Object{{"way", sneaky}});
  for (const std::string& page : {text::page_2d(made), text::page_3d_with_scene(made, "\nconst SCENE = [];\n")}) {
    std::vector<std::string> names;
    for (const auto& block : text::read_blocks(page)) names.push_back(block.name);
    EXPECT_EQ(names.front(), "profile");
    EXPECT_EQ(names[1], "camera");
    // The heading tells the 3D page, whose scene is a third block; a poses block found in either
    // page would raise the count.
    EXPECT_EQ(names.size(), page.find("<h1>") == std::string::npos ? 2u : 3u);
    // The browser shows &#47; as a slash, but the page text no longer holds an opening comment
    // mark there.
    EXPECT_EQ(count(page, "<title>&#47;* maker: poses */X&#47;* maker: end */</title>"), 1u);
  }
  // In a JavaScript string \/ means /, so the value stays the same while its text has no closing
  // comment mark.
  EXPECT_EQ(text::camera_block({{"way", sneaky}}), "\nconst CAMERA = { way: \"/* maker: poses *\\/X/* maker: end *\\/\" };\n");
}

TEST(SetupBlocks, EachMarkerStandsOnItsOwnLine) {
  // No newline follows the last marker, so the page has to add one before its own code.
  EXPECT_EQ(text::setup_blocks(new_page("x")),
            "/* maker: profile */\nconst PROFILE = {\n  type: \"rpg3d\", players: 1,\n  targets: [\"web\"]\n};\n"
            "/* maker: end */\n/* maker: camera */\nconst CAMERA = { way: \"follow-action\" };\n/* maker: end */");
}

struct TemplateTitleCase {
  std::string title;
  std::string comment;
  std::string font;
  // GoogleTest finds this function through the argument's type and shows the title for a case;
  // without it the struct would be printed as raw bytes.
  friend void PrintTo(const TemplateTitleCase& c, std::ostream* out) { *out << testing::PrintToString(c.title); }
};

class Titles : public testing::TestWithParam<TemplateTitleCase> {};

// The comment lies inside a script element, where the HTML parser acts on </script and <!-- even
// within a JavaScript comment; the added backslash breaks up both.
TEST_P(Titles, StandSafelyInTheCommentAndTheFont) {
  EXPECT_EQ(text::comment_title(GetParam().title), GetParam().comment);
  EXPECT_EQ(text::font_title(GetParam().title), GetParam().font);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Titles,
    testing::Values(TemplateTitleCase{"Caves", "Caves", "CAVES"},
                    TemplateTitleCase{"ends */ here", "ends  here", "ENDS  HERE"},
                    TemplateTitleCase{"**//", "", "NEW GAME"},
                    TemplateTitleCase{"*/*/x*/", "x", "X"},
                    TemplateTitleCase{"a</script>b", "a<\\/script>b", "ASCRIPTB"},
                    TemplateTitleCase{"<!--<script>", "<\\!--<script>", "!--SCRIPT"},
                    TemplateTitleCase{"café & crème", "café & crème", "CAF  CRME"},
                    TemplateTitleCase{"straße", "straße", "STRASSE"},
                    TemplateTitleCase{"Wait, what? 'Yes!' - no: 3.", "Wait, what? 'Yes!' - no: 3.", "WAIT, WHAT? 'YES!' - NO: 3."},
                    TemplateTitleCase{"é&ü", "é&ü", "NEW GAME"}, TemplateTitleCase{"", "", "NEW GAME"},
                    TemplateTitleCase{"宽 ゲーム", "宽 ゲーム", " "}));

// The apostrophe is left alone, so the result fits element text and attributes in double quotes,
// not in single ones. escape_char takes one code point and gives it back as UTF-8 when it has no
// entity.
TEST(Escape, WritesTheFourCharactersAsEntities) {
  EXPECT_EQ(text::escape_html("a&b\"c<d>e'f é"), "a&amp;b&quot;c&lt;d&gt;e'f é");
  EXPECT_EQ(text::escape_char(U'&'), "&amp;");
  EXPECT_EQ(text::escape_char(U'é'), "é");
  EXPECT_EQ(text::escape_char(U'\U0001F3AE'), "\U0001F3AE");
}

}  // namespace
