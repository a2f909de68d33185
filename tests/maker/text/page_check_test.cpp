// The new-game pages and their blocks checked where they will run. The reference is a real
// browser and a real script engine from the build root: Debian's Chromium parses each page
// (headless, the pages loaded in frames of one harness page) and runs its script against
// stand-in engines; Node runs each generated block alone as the page runs it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/format.h"
#include "maker/text/blocks.h"
#include "maker/text/templates.h"
#include "val/read.h"

namespace {

namespace fs = std::filesystem;
using val::JsonValue;

struct PageTitleCase {
  std::string title;
  std::string font;  // what the 2D page draws as its title, worked out by hand
};

// The drawn title is in capitals and leaves out characters the font lacks, but keeps the blanks
// around them: without its &, the second title has two blanks in a row. é is dropped while ß
// becomes SS. A title of stars and slashes has nothing left and becomes NEW GAME, yet one with two
// blanks left stays two blanks. Others hold pieces of HTML, comments or block markers that could
// break out of their place in the page.
const std::vector<PageTitleCase>& title_cases() {
  static const std::vector<PageTitleCase> kCases = {
      {"Plain Title", "PLAIN TITLE"},
      {"Say \"hi\" & 'bye'", "SAY HI  'BYE'"},
      {"ends */ here", "ENDS  HERE"},
      {"**//", "NEW GAME"},
      {"</script><script>window.__errors.push(\"injected\")</script>", "SCRIPTSCRIPTWINDOW.ERRORS.PUSHINJECTEDSCRIPT"},
      {"<!--<script>", "!--SCRIPT"},
      {"Café Ünïcödé straße", "CAF NCD STRASSE"},
      {"宽字符 ゲーム 🎮", "  "},
      {"{id} {title} &amp; \\ back", "ID TITLE AMP  BACK"},
      {"/* maker: poses */X/* maker: end */", " MAKER: POSES X MAKER: END "},
  };
  return kCases;
}

bool on_path(const char* program) {
  return std::system(common::format("command -v {} >/dev/null 2>&1", program).c_str()) == 0;
}

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Gives an empty text if the command can't be started. The exit status isn't looked at, so callers
// judge the command by what it printed.
std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  std::array<char, 65536> buffer{};
  size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
  ::pclose(pipe);
  return out;
}

const fs::path stubs = fs::path(KESTRUNE_SOURCE_DIR) / "tests/maker/text/browser";

class PageCheck : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps runs side by side apart; clearing the folder first removes what an
    // earlier process with the same id left.
    folder_ = fs::temp_directory_path() / common::format("kestrune-page-check-{}", ::getpid());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // The setup a case's page carries: the title as a value and as a key of PROFILE and CAMERA.
  static text::NewPage page_for(size_t index, const std::string& title) {
    // As a key, a title may need quotes that names such as type do without, so it is tried in both
    // roles.
    JsonValue::Object profile = {{"type", "rpg3d"}, {"players", 2}, {"controls", JsonValue::Array{"pad", title}},
                                 {"name", title}, {title, 1}};
    JsonValue::Object camera = {{"way", "follow-action"}, {"label", title}};
    return {common::format("game-{}", index), title, JsonValue(std::move(profile)), JsonValue(std::move(camera))};
  }

  fs::path folder_;
};

TEST_F(PageCheck, EveryPageParsesRunsAndShowsItsTitleInChromium) {
  if (!on_path("chromium")) GTEST_SKIP() << "chromium is not installed";
  write(folder_ / "pad.js", slurp(stubs / "errors_stub.js"));
  write(folder_ / "mur3d.js", slurp(stubs / "engine_stub.js"));
  write(folder_ / "mur2d.js", "// the stand-in engines are all in mur3d.js\n");
  write(folder_ / "harness.js", slurp(stubs / "harness.js"));
  std::string harness = "<!doctype html>\n<html><body><pre id=\"out\"></pre>\n";
  for (size_t i = 0; i < title_cases().size(); ++i) {
    const text::NewPage page = page_for(i, title_cases()[i].title);
    write(folder_ / common::format("c{}-2d/index.html", i), text::page_2d(page));
    write(folder_ / common::format("c{}-3d/index.html", i), text::page_3d_with_scene(page, "\nconst SCENE = [];\n"));
    // The 2D frame goes before the 3D one, and results are matched to titles by this order.
    harness += common::format("<iframe src=\"c{0}-2d/index.html\"></iframe><iframe src=\"c{0}-3d/index.html\"></iframe>\n", i);
  }
  harness += "<script src=\"harness.js\"></script>\n</body></html>\n";
  write(folder_ / "harness.html", harness);

  // The DOM is printed after the scripts have run, and virtual time lets timers pass without real
  // waiting. File access lets the harness look into its frames, which are files as well. Error
  // output is dropped to keep it out of the text searched below.
  const std::string dom = run(common::format(
      "chromium --headless --no-sandbox --disable-gpu --allow-file-access-from-files --virtual-time-budget=10000 "
      "--dump-dom 'file://{}' 2>/dev/null",
      (folder_ / "harness.html").string()));
  // The results are the text inside the pre element; 14 is the length of its opening tag. A tag
  // that isn't found gives npos, so both places are checked before the cut.
  const size_t open = dom.find("<pre id=\"out\">");
  const size_t close = dom.find("</pre>", open);
  ASSERT_NE(open, std::string::npos) << dom;
  ASSERT_NE(close, std::string::npos) << dom;
  const auto results = val::parse(dom.substr(open + 14, close - open - 14));
  ASSERT_TRUE(results) << results.error() << "\n" << dom;
  ASSERT_TRUE(results->as_array());
  ASSERT_EQ(results->as_array()->size(), 2 * title_cases().size()) << dom;

  for (size_t i = 0; i < results->as_array()->size(); ++i) {
    const JsonValue& result = (*results->as_array())[i];
    // Two results belong to a title, even ones 2D and odd ones 3D: result 5 is the 3D page of
    // title 2.
    const PageTitleCase& expected = title_cases()[i / 2];
    const bool flat = i % 2 == 0;
    SCOPED_TRACE(common::format("{} titled {}", *result.get("page")->as_string(), expected.title));
    for (const JsonValue& error : *result.get("errors")->as_array()) ADD_FAILURE() << *error.as_string();
    EXPECT_TRUE(result.get("started")->as_bool().value_or(false));
    EXPECT_EQ(*result.get("title")->as_string(), expected.title);
    EXPECT_EQ(*result.get("id")->as_string(), common::format("game-{}", i / 2));
    // The engines' src tags and the one inline script, and nothing a title smuggled in.
    EXPECT_EQ(result.get("scripts")->as_number(), flat ? 4 : 3);
    if (flat) {
      // An array of exactly one text, so a title drawn twice or not at all fails too.
      const JsonValue shown(JsonValue::Array{expected.font});
      EXPECT_TRUE(JsonValue::eq(*result.get("shown"), shown)) << "drew " << *(*result.get("shown")->as_array())[0].as_string();
    } else {
      EXPECT_EQ(*result.get("heading")->as_string(), expected.title);
      EXPECT_TRUE(result.get("scene")->as_bool().value_or(false));
    }
  }
}

TEST_F(PageCheck, EveryBlockRunsAloneInNodeAndGivesItsValue) {
  if (!on_path("node")) GTEST_SKIP() << "node is not installed";
  std::vector<JsonValue> expected;
  for (size_t i = 0; i < title_cases().size(); ++i) {
    const text::NewPage page = page_for(i, title_cases()[i].title);
    // The blocks exactly as the page holds them.
    const auto blocks = text::read_blocks(text::page_3d_with_scene(page, "\nconst SCENE = [];\n"));
    // profile, camera and scene, also for the title that holds markers of its own: a fourth block
    // would mean that the title was read as one.
    ASSERT_EQ(blocks.size(), 3u);
    // Results are matched to expected by place, and the letters a and b put profile before camera
    // in name order. The ten titles have one-digit numbers; a c10 would sort before c2.
    write(folder_ / common::format("c{}-a-profile.block.js", i), blocks[0].text);
    write(folder_ / common::format("c{}-b-camera.block.js", i), blocks[1].text);
    expected.push_back(page.profile);
    expected.push_back(page.camera);
  }
  // Error output is joined in, so a crash of node shows up in the message when parsing fails.
  const std::string out =
      run(common::format("node '{}' '{}' 2>&1", (stubs / "run_blocks.js").string(), folder_.string()));
  const auto results = val::parse(out);
  ASSERT_TRUE(results) << results.error() << "\n" << out;
  ASSERT_EQ(results->as_array()->size(), expected.size()) << out;
  for (size_t i = 0; i < expected.size(); ++i) {
    const JsonValue& result = (*results->as_array())[i];
    SCOPED_TRACE(*result.get("file")->as_string());
    // get() gives a null pointer when there is no error. The message after the check is built only
    // on failure, when there is an error to read.
    ASSERT_EQ(result.get("error"), nullptr) << *result.get("error")->as_string();
    EXPECT_TRUE(JsonValue::eq(*result.get("value"), expected[i]));
  }
}

}  // namespace
