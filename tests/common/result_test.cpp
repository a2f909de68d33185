#include "common/result.h"

#include <gtest/gtest.h>

#include <memory>

#include "common/invariant.h"

namespace {

Result<std::unique_ptr<int>> boxed(int value) {
  if (value < 0) return fail("{} is negative", value);
  return std::make_unique<int>(value);
}

Result<void> positive(int value) {
  if (value <= 0) return fail("{} is not positive", value);
  return {};
}

// TRY gives a value that can only be moved, passes a void result, and hands errors up as they are.
Result<int> doubled_if_positive(int value) {
  TRY(positive(value));
  std::unique_ptr<int> box = TRY(boxed(value));
  return *box * 2;
}

TEST(Try, GivesTheValueOrPassesTheErrorUp) {
  EXPECT_EQ(doubled_if_positive(21).value_or(0), 42);
  EXPECT_EQ(doubled_if_positive(0).error_or(""), "0 is not positive");
  EXPECT_EQ(doubled_if_positive(-1).error_or(""), "-1 is not positive");
}

TEST(BrokenInvariantDeathTest, NamesTheCallersSourceLocation) {
  EXPECT_DEATH(common::broken_invariant("the table lost a row"), "result_test\\.cpp:[0-9]+: the table lost a row");
}

}  // namespace
