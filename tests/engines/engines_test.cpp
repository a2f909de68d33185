#include <gtest/gtest.h>

#include "engines/engines.h"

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
