/*
 * Checks how marked blocks are read out of a page's text and how changed texts are written back.
 * read_blocks() takes the text from a start marker to the next end marker and gives its offsets in
 * the page. write_blocks() replaces the text of a block the page has, and inserts one it lacks
 * inside the page's own script, at the kind of place script_insert_point() finds. Writing and
 * finding the point can fail, so their results are tested before they are read. Written pages are
 * compared whole, so a stray blank or line break counts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "maker/text/blocks.h"

namespace {

using text::PageBlock;
using text::PageChange;

struct MarkerCase {
  std::string page;
  std::vector<std::string> names;  // the blocks read, in order
  // GoogleTest finds this through the argument's type and uses it to name the page, quoted, when a
  // case fails.
  friend void PrintTo(const MarkerCase& c, std::ostream* out) { *out << testing::PrintToString(c.page); }
};

class ReadBlocks : public testing::TestWithParam<MarkerCase> {};

TEST_P(ReadBlocks, FindsOnlyWellFormedMarkers) {
  std::vector<std::string> names;
  for (const PageBlock& block : text::read_blocks(GetParam().page)) names.push_back(block.name);
  EXPECT_EQ(names, GetParam().names);
}

// A start marker has one blank after the colon, a lower-case name, key=value attributes one blank
// apart and a blank before the close. One that differs is skipped and the scan goes on behind it.
// The text runs to the first end marker, so the start of b is part of a's text. Outside a block,
// an end marker reads as the start of a block named end.
INSTANTIATE_TEST_SUITE_P(
    Markers, ReadBlocks,
    testing::Values(
        MarkerCase{"/* maker: scene */X/* maker: end */", {"scene"}},
        MarkerCase{"/* maker: Scene */X/* maker: end */", {}},               // capital letter
        MarkerCase{"/* maker:  scene */X/* maker: end */", {}},              // two blanks after the colon
        MarkerCase{"/* maker: scene*/X/* maker: end */", {}},                // no blank before the star
        MarkerCase{"/* maker: bodies build= */X/* maker: end */", {}},       // nothing after "="
        MarkerCase{"/* maker: bodies build=1a */X/* maker: end */", {}},     // value starts with a digit
        MarkerCase{"/* maker: bodies build=a, b */X/* maker: end */", {}},   // blank after a comma
        MarkerCase{"/* maker: bodies build=a, */X/* maker: end */", {}},     // comma then the close
        MarkerCase{"/* maker: bodies build */X/* maker: end */", {}},        // key without "="
        MarkerCase{"/* maker: bodies  build=a */X/* maker: end */", {}},     // two blanks before a key
        MarkerCase{"/* maker: scene */X", {}},                               // no end marker
        MarkerCase{"/* maker: scene", {}},                                   // page ends in the marker
        MarkerCase{"/* maker:  scene *//* maker: poses */P/* maker: end */", {"poses"}},  // scan goes on
        MarkerCase{"/* maker: a */1/* maker: b */2/* maker: end */", {"a"}},  // a start inside a block
        MarkerCase{"x /* maker: end */ y /* maker: end */", {"end"}},          // a stray end marker
        MarkerCase{"/* maker: profile */1/* maker: end *//* maker: camera */2/* maker: end */"
                   "/* maker: profile */3/* maker: end */",
                   {"profile", "camera"}}));

TEST(ReadBlocks, GivesAttributesTextAndOffsets) {
  const std::string page = "<script>\n/* maker: bodies build=a,b looks=x build=$_9 */\nconst B = 1;\n/* maker: end */";
  const auto blocks = text::read_blocks(page);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].name, "bodies");
  // Attributes are a list, not a map: build comes twice and both values stay, in the page's order.
  const std::vector<std::pair<std::string, std::string>> attributes = {{"build", "a,b"}, {"looks", "x"}, {"build", "$_9"}};
  EXPECT_EQ(blocks[0].attributes, attributes);
  EXPECT_EQ(blocks[0].text, "\nconst B = 1;\n");
  // start and end enclose the text between the markers, with end just past its last character, so
  // neither marker is part of it.
  EXPECT_EQ(page.substr(blocks[0].start, blocks[0].end - blocks[0].start), blocks[0].text);
  EXPECT_EQ(page.substr(blocks[0].end), "/* maker: end */");
}

// profile keeps its first place in the list but takes its text and offsets from the later copy.
// Writing then changes that later copy, and the earlier one keeps its 1.
TEST(ReadBlocks, TheLaterBlockOfANameWinsInTheFirstPlace) {
  const std::string page = "/* maker: profile */1/* maker: end */ /* maker: camera */2/* maker: end */ "
                           "/* maker: profile */3/* maker: end */";
  const auto blocks = text::read_blocks(page);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].name, "profile");
  EXPECT_EQ(blocks[0].text, "3");
  EXPECT_EQ(blocks[0].start, page.rfind("3"));

  const std::vector<PageChange> change = {{"profile", "new"}};
  const auto written = text::write_blocks(page, change);
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(*written, "/* maker: profile */1/* maker: end */ /* maker: camera */2/* maker: end */ "
                      "/* maker: profile */new/* maker: end */");
}

// The first script has a src and must be passed over. "use strict" works only ahead of a
// function's other statements, so new blocks have to go in after it.
const std::string strict_page =
    "<script src=\"../pad.js\"></script>\n<script>\n(function () {\n\"use strict\";\nconst A = 1;\n"
    "/* maker: camera */\nconst CAMERA = {};\n/* maker: end */\n})();\n</script>\n";

// scene and poses are new and go in behind the directive, in the order of the changes. camera,
// listed between them, is replaced where it stands.
TEST(WriteBlocks, ReplacesAndInsertsInTheChangesOrder) {
  const std::vector<PageChange> changes = {
      {"scene", "\nconst SCENE = [];\n"}, {"camera", "\nconst CAMERA = { way: \"top\" };\n"}, {"poses", "P"}};
  const auto written = text::write_blocks(strict_page, changes);
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(*written,
            "<script src=\"../pad.js\"></script>\n<script>\n(function () {\n\"use strict\";\n"
            "/* maker: scene */\nconst SCENE = [];\n/* maker: end */\n/* maker: poses */P/* maker: end */\n"
            "const A = 1;\n/* maker: camera */\nconst CAMERA = { way: \"top\" };\n/* maker: end */\n})();\n"
            "</script>\n");
  const auto blocks = text::read_blocks(*written);
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0].name, "scene");
  EXPECT_EQ(blocks[1].name, "poses");
  EXPECT_EQ(blocks[2].text, "\nconst CAMERA = { way: \"top\" };\n");
}

TEST(WriteBlocks, NoChangesGiveThePageBack) {
  const auto written = text::write_blocks(strict_page, {});
  ASSERT_TRUE(written);
  EXPECT_EQ(*written, strict_page);
}

struct ConflictCase {
  std::string page_script;  // what the page's script declares
  bool conflicts;
};

class InsertConflict : public testing::TestWithParam<ConflictCase> {};

// The page has no profile block, so the change is an insertion. A second declaration of the
// constant it brings would be a syntax error, and none of the script would run.
TEST_P(InsertConflict, RefusesAConstantThePageDeclares) {
  const std::string page = "<script>\n" + GetParam().page_script + "\n</script>\n";
  const std::vector<PageChange> change = {{"profile", "\nconst PROFILE = { a: 1 };\n"}};
  const auto written = text::write_blocks(page, change);
  if (GetParam().conflicts) {
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), "the page already has a PROFILE of its own: mark it as the profile block, or rename it");
  } else {
    EXPECT_TRUE(written) << written.error();
  }
}

// Keyword and name have to match as whole words: PROFILES and PROFILE$ are other names, and outlet
// merely ends in let. A declaration inside another block counts too.
INSTANTIATE_TEST_SUITE_P(
    Declarations, InsertConflict,
    testing::Values(ConflictCase{"let PROFILE = 1;", true}, ConflictCase{"var\tPROFILE;", true},
                    ConflictCase{"function PROFILE() {}", true}, ConflictCase{"class PROFILE {}", true},
                    ConflictCase{"/* maker: other */let PROFILE = 2;/* maker: end */", true},
                    ConflictCase{"const PROFILE", true},  // the page ends right after the name
                    ConflictCase{"let PROFILES = 1;", false}, ConflictCase{"let MY_PROFILE = 1;", false},
                    ConflictCase{"let PROFILE_2 = 1;", false}, ConflictCase{"let PROFILE$ = 1;", false},
                    ConflictCase{"outlet PROFILE = 1;", false}, ConflictCase{"letPROFILE = 1;", false}));

// JavaScript allows $ in names, so A$ and A$b are two constants, and $ can't be taken for the end
// of a name.
TEST(WriteBlocks, AConstantEndingInADollarConflictsOnlyWithItself) {
  const std::vector<PageChange> change = {{"money", "const A$ = 1;"}};
  EXPECT_FALSE(text::write_blocks("<script>\nconst A$ = 2;\n</script>", change));
  EXPECT_TRUE(text::write_blocks("<script>\nconst A$b = 2;\n</script>", change));
}

// Replacing needs just the block's markers, while inserting needs a script to put the new block
// in.
TEST(WriteBlocks, APageWithOnlySrcScriptsTakesReplacementsButNoInsertions) {
  const std::string page = "<script src=\"a.js\"></script>/* maker: scene */1/* maker: end */";
  const std::vector<PageChange> insert = {{"poses", "P"}};
  const auto refused = text::write_blocks(page, insert);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "this page has no script of its own");
  const std::vector<PageChange> replace = {{"scene", "2"}};
  const auto written = text::write_blocks(page, replace);
  ASSERT_TRUE(written);
  EXPECT_EQ(*written, "<script src=\"a.js\"></script>/* maker: scene */2/* maker: end */");
}

// Reading stops at the first end marker, even one inside a string, so the block would come back
// cut short.
TEST(WriteBlocks, RefusesATextHoldingTheEndMarker) {
  const std::vector<PageChange> change = {{"scene", "const SCENE = \"/* maker: end */\";"}};
  const auto written = text::write_blocks(strict_page, change);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "the scene block's text holds \"/* maker: end */\", which would end the block early");
}

// A browser ends a script at its closing tag, in capitals or not, before JavaScript sees the text,
// and an opened HTML comment followed by a script tag can hide the real closing tag. A backslash
// breaks up both. Inside a JavaScript string, an escaped slash or exclamation mark is still the
// same character, so the value doesn't change.
TEST(WriteBlocks, DefusesTextsThatWouldEndTheScriptElement) {
  const std::vector<PageChange> change = {{"camera", "const CAMERA = \"</SCRIPT><!--<script>\";"}};
  const auto written = text::write_blocks(strict_page, change);
  ASSERT_TRUE(written);
  EXPECT_EQ(text::read_blocks(*written)[0].text, "const CAMERA = \"<\\/SCRIPT><\\!--<script>\";");
}

struct InsertPointCase {
  std::string page;
  std::string before;  // the page's text before the point
};

class InsertPoint : public testing::TestWithParam<InsertPointCase> {};

TEST_P(InsertPoint, IsInsideTheLastBareScript) {
  const auto point = text::script_insert_point(GetParam().page);
  ASSERT_TRUE(point) << point.error();
  EXPECT_EQ(GetParam().page.substr(0, *point), GetParam().before);
}

// The point comes after the directive if the script has one, otherwise after the tag, and past the
// line break where one follows directly. A script that is never closed still gets a point.
INSTANTIATE_TEST_SUITE_P(
    Pages, InsertPoint,
    testing::Values(
        InsertPointCase{"<script>\na();\n</script>", "<script>\n"},
        InsertPointCase{"<script>\n\"use strict\";\na();\n</script>", "<script>\n\"use strict\";\n"},
        InsertPointCase{"<script>\nx\n</script>\n<script>\n(function () {\n\"use strict\";\n})();\n</script>",
                        "<script>\nx\n</script>\n<script>\n(function () {\n\"use strict\";\n"},
        // The directive counts only before the script's end.
        InsertPointCase{"<script>\na();\n</script>\n\"use strict\";\n", "<script>\n"},
        // One line from the tag on: right after the tag, never after the script's end.
        InsertPointCase{"<script>a();</script>\n", "<script>"},
        InsertPointCase{"<script>\"use strict\"; a();</script>\n", "<script>\"use strict\";"},
        InsertPointCase{"<script>a();", "<script>"}));

// The tag has to be in small letters with no attributes; a src, a type or capitals rule it out.
TEST(InsertPoint, NeedsABareScriptTag) {
  for (const char* page : {"", "<script src=\"x.js\"></script>", "<SCRIPT>\na\n</SCRIPT>", "<script type=module>\n"}) {
    const auto point = text::script_insert_point(page);
    ASSERT_FALSE(point) << page;
    EXPECT_EQ(point.error(), "this page has no script of its own");
  }
}

}  // namespace
