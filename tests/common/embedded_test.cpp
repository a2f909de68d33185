#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "embedded/embedded.h"
#include "support/files.h"

namespace {

TEST(Embedded, CarriesEveryFileByteForByte) {
  const auto texts = embedded::all();
  ASSERT_FALSE(texts.empty());
  for (const auto& carried : texts) {
    EXPECT_EQ(carried.text, read_file_text(std::string(KESTRUNE_SOURCE_DIR "/") + std::string(carried.name)))
        << carried.name;
    EXPECT_EQ(embedded::text(carried.name), carried.text);
  }
  EXPECT_TRUE(embedded::text("src/bin/usage.txt"));
  EXPECT_FALSE(embedded::text("no/such.txt"));
}

}  // namespace
