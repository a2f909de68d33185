#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "embedded/embedded.h"

namespace {

TEST(Embedded, CarriesTheFileAsItStands) {
  const auto usage = embedded::text("src/bin/usage.txt");
  ASSERT_TRUE(usage);
  std::ifstream file(KESTRUNE_SOURCE_DIR "/src/bin/usage.txt", std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  EXPECT_EQ(*usage, bytes.str());
  EXPECT_FALSE(embedded::text("no/such.txt"));
  EXPECT_FALSE(embedded::all().empty());
}

}  // namespace
