/*
 * Checks the layout of the usage text and which argument lists count as a successful run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bin/kestrune.h"

namespace {

TEST(Usage, FourLinesWithDescriptionsInColumn30) {
  const std::string_view text = kestrune::usage();
  ASSERT_TRUE(text.ends_with('\n'));
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);
  // Positions count from 0, so index 29 is column 30.
  EXPECT_EQ(text.find("the studio"), 29u);
}

TEST(Run, HelpSucceedsAndUnknownRoadsFail) {
  EXPECT_TRUE(kestrune::run(std::vector<std::string>{"--help"}));
  EXPECT_TRUE(kestrune::run(std::vector<std::string>{"-h"}));
  EXPECT_FALSE(kestrune::run(std::vector<std::string>{"--game", "kova"}));
}

}  // namespace
