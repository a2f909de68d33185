#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "embedded/embedded.h"
#include "support/files.h"

namespace {

// Every carried text is its file: in the tree, or for the joined engines in the build folder.
TEST(Embedded, CarriesEveryFileByteForByte) {
  const auto texts = embedded::all();
  ASSERT_FALSE(texts.empty());
  for (const auto& carried : texts) {
    const std::string from = carried.name.starts_with("engines/") ? KESTRUNE_BINARY_DIR "/" : KESTRUNE_SOURCE_DIR "/";
    EXPECT_EQ(carried.text, read_file_text(from + std::string(carried.name))) << carried.name;
    EXPECT_EQ(embedded::text(carried.name), carried.text);
  }
  EXPECT_TRUE(embedded::text("src/bin/usage.txt"));
  EXPECT_FALSE(embedded::text("no/such.txt"));
}

}  // namespace
