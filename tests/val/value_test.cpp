/*
 * Checks equality and key lookup of JSON values built mostly by parsing short texts.
 */
#include <gtest/gtest.h>

#include <limits>

#include "val/read.h"

namespace {

using val::JsonValue;

// EXPECT_TRUE records a failed parse without stopping, and the default value lets the caller go
// on; ASSERT_TRUE can't be used in a function that returns a value.
JsonValue read(const char* text) {
  auto value = val::parse(text);
  EXPECT_TRUE(value) << text;
  return value.value_or(JsonValue());
}

TEST(Eq, KindsOrderAndNumbers) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(JsonValue::eq(read("1"), read(R"("1")")));
  EXPECT_TRUE(JsonValue::eq(read("null"), read("null")));
  EXPECT_FALSE(JsonValue::eq(read("true"), read("false")));
  EXPECT_TRUE(JsonValue::eq(read("0"), read("-0")));
  // NaN differs from itself, so a shortcut for two references to the same value would break this.
  const JsonValue with_nan(JsonValue::Array{nan});
  EXPECT_FALSE(JsonValue::eq(with_nan, with_nan));
  EXPECT_FALSE(JsonValue::eq(read(R"({"a":1,"b":2})"), read(R"({"b":2,"a":1})")));
  EXPECT_TRUE(JsonValue::eq(read(R"({"a":[1,{"c":"d"}]})"), read(R"({ "a" : [ 1 , {"c":"d"} ] })")));
  EXPECT_FALSE(JsonValue::eq(read("[1,2]"), read("[1,2,3]")));
  EXPECT_FALSE(JsonValue::eq(read(R"({"a":1})"), read(R"({"a":1,"a":1})")));
}

TEST(Get, OnlyObjectsHaveKeys) {
  EXPECT_EQ(read(R"(["a"])").get("a"), nullptr);
  EXPECT_EQ(read(R"({"b":1})").get("a"), nullptr);
  // A key holding null gives an entry, while an absent key gives nullptr.
  EXPECT_EQ(read(R"({"a":null})").get("a")->kind(), JsonValue::Kind::null);
}

}  // namespace
