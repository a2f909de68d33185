#include <gtest/gtest.h>

#include "engines/engines.h"
#include "js/binding.h"
#include "js/test_page.h"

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
    auto host = js::PageHost::open(test_page::html_settings(test_page::empty_tap));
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
