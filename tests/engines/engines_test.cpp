#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engines/engines.h"
#include "js/binding.h"
#include "js/test_page.h"
#include "support/files.h"

namespace {

TEST(BuiltinEngine, OnlyExactNames) {
  for (const char* name : {"../mur3d.js", "MUR3D.js", "mur3d.js ", "", "index.html"}) {
    EXPECT_FALSE(engines::builtin_engine(name)) << name;
  }
  for (const auto& file : engines::engine_files()) {
    EXPECT_EQ(engines::builtin_engine(file.name), file.text);
  }
}

}  // namespace

namespace {

TEST(BuiltinEngine, CarriesMur3D) {
  const auto text = engines::builtin_engine("mur3d.js");
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("window.Mur3D = {"), std::string_view::npos);
  ASSERT_FALSE(engines::engine_files().empty());
  EXPECT_EQ(engines::engine_files().front().name, "mur3d.js");
}

}  // namespace

namespace {

// The three engines in table order; mur2d.js without Mur3D throws and sets nothing, and loaded a
// second time keeps the first Mur2D.
TEST(BuiltinEngine, CarriesMur2DWhichNeedsMur3D) {
  const auto files = engines::engine_files();
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[1].name, "mur2d.js");
  test_page::on_page_thread([&] {
    auto host = js::PageHost::open(test_page::html_settings(test_page::kEmptyTap));
    ASSERT_TRUE(host) << host.error();
    JSContext* ctx = host->context();
    auto alone = js::eval_named(ctx, files[1].text, "mur2d.js");
    ASSERT_FALSE(alone);
    EXPECT_NE(alone.error().find("mur2d.js needs ../mur3d.js loaded first"), std::string::npos) << alone.error();
    EXPECT_EQ(host->ask("typeof window.Mur2D"), "\"undefined\"");
    ASSERT_TRUE(js::eval_named(ctx, files[0].text, "mur3d.js"));
    ASSERT_TRUE(js::eval_named(ctx, files[1].text, "mur2d.js"));
    ASSERT_TRUE(js::eval_named(ctx, "window.first = Mur2D;", "keep"));
    ASSERT_TRUE(js::eval_named(ctx, files[1].text, "mur2d.js"));
    EXPECT_EQ(host->ask("[Mur2D === first, Mur2D.version]"), "[true,1]");
  });
}

}  // namespace

namespace {

// The carried Mur3D and Mur2D are their source folders joined as the build joins them: the .js
// files in the order of their names, each opening with one "//= what it holds" line that is left
// out, the rest laid end to end. pad.js is carried as it is.
TEST(BuiltinEngine, IsItsSourceFilesJoined) {
  const std::filesystem::path sources = std::filesystem::path(KESTRUNE_SOURCE_DIR) / "src/engines";
  for (const std::string engine : {"mur3d", "mur2d"}) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(sources / engine)) {
      if (entry.path().extension() == ".js") files.push_back(entry.path());
    }
    std::ranges::sort(files);
    ASSERT_GT(files.size(), 1u) << engine;
    std::string joined;
    for (const auto& file : files) {
      const std::string text = read_file_text(file);
      const size_t opening_end = text.find('\n');
      ASSERT_TRUE(text.starts_with("//= ") && opening_end != std::string::npos) << file;
      joined += text.substr(opening_end + 1);
    }
    const std::string_view carried = engines::builtin_engine(engine + ".js").value_or("");
    const auto differing = std::ranges::mismatch(carried, joined).in1 - carried.begin();
    EXPECT_TRUE(carried == joined) << engine << ".js: " << carried.size() << " bytes carried, " << joined.size()
                                   << " joined; the first difference at byte " << differing;
  }
  EXPECT_TRUE(engines::builtin_engine("pad.js") == read_file_text(sources / "pad.js"));
}

}  // namespace
