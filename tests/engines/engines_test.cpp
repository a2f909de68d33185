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
