/*
 * Checks the text written for numbers, strings and whole values, where object keys stay bare if
 * they can. Exact texts are compared first, then some are parsed again to show that no value is
 * lost on the way. The round trips therefore depend on the reader as well as the writer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "val/read.h"
#include "val/write.h"

namespace {

using val::JsonValue;

struct NumberText {
  double number;
  std::string text;
  friend void PrintTo(const NumberText& c, std::ostream* out) { *out << c.text.substr(0, 24); }
};

class WriteNumber : public testing::TestWithParam<NumberText> {};

TEST_P(WriteNumber, ShortestDigitsWithoutAnExponent) {
  EXPECT_EQ(val::number_text(GetParam().number), GetParam().text);
}

// 2^60 is written with all its digits, but 2^70, exactly 1180591620717411303424, as its shortest
// digits filled up with zeros. Small numbers get leading zeros in place of an exponent, 323 of
// them after the point for 5e-324. Negative zero loses its sign, and NaN and the infinities become
// words that val::parse refuses.
INSTANTIATE_TEST_SUITE_P(
    Numbers, WriteNumber,
    testing::Values(
        NumberText{std::ldexp(1.0, 60), "1152921504606846976"},
        NumberText{std::ldexp(1.0, 70), "1180591620717411300000"},
        NumberText{1e20, "100000000000000000000"}, NumberText{1e21, "1000000000000000000000"},
        NumberText{1.5e-7, "0.00000015"},
        NumberText{5e-324, "0." + std::string(323, '0') + "5"},
        NumberText{0.30000000000000004, "0.30000000000000004"}, NumberText{0.1, "0.1"},
        NumberText{-0.0, "0"}, NumberText{0.0, "0"}, NumberText{3, "3"}, NumberText{-2.5, "-2.5"},
        NumberText{123.456, "123.456"}, NumberText{-1e300, "-1" + std::string(300, '0')},
        NumberText{std::numeric_limits<double>::quiet_NaN(), "NaN"},
        NumberText{std::numeric_limits<double>::infinity(), "Infinity"},
        NumberText{-std::numeric_limits<double>::infinity(), "-Infinity"}));

TEST(WriteNumber, ReadsBackTheSameDouble) {
  // Doubles near 2^70 are 2^18 apart, so the last one is the direct neighbour of 2^70 and would
  // collapse into it if a digit were missing. The list also has the largest double and the
  // smallest above zero.
  for (double x : {0.1, 1.0 / 3, 2.0 / 3e10, 6.02214076e23, 1.7976931348623157e308, 4.9e-324,
                   123456.789e-20, std::ldexp(1.0, 70) + std::ldexp(1.0, 18)}) {
    const auto back = val::parse(val::number_text(x));
    ASSERT_TRUE(back) << x;
    EXPECT_EQ(*back->as_number(), x) << val::number_text(x);
  }
}

TEST(WriteScript, Shapes) {
  // An empty object keeps both inner spaces, an empty array has none.
  EXPECT_EQ(val::to_script(JsonValue(JsonValue::Object{})), "{  }");
  EXPECT_EQ(val::to_script(JsonValue(JsonValue::Array{})), "[]");
  EXPECT_EQ(val::to_script(JsonValue(JsonValue::Object{{"x", 1}})), "{ x: 1 }");
  EXPECT_EQ(val::to_script(JsonValue(JsonValue::Array{1, 2})), "[1, 2]");
  EXPECT_EQ(val::to_script(JsonValue(nullptr)), "null");
  EXPECT_EQ(val::to_script(JsonValue(true)), "true");
  const auto nested = val::parse(R"({"a": [1, {"b": false}], "c": {}, "d": "e"})");
  ASSERT_TRUE(nested);
  EXPECT_EQ(val::to_script(*nested), R"({ a: [1, { b: false }], c: {  }, d: "e" })");
}

// A key is quoted when it is empty, starts with a digit or has a character such as a space; quoted
// keys are escaped like strings, so </x gets its backslash too.
TEST(WriteScript, KeysThatAreNotIdentifiersAreQuoted) {
  const JsonValue value(JsonValue::Object{
      {"plain_1$", 1}, {"two words", 2}, {"q\"uote", 3}, {"", 4}, {"9lives", 5}, {"</x", 6}});
  EXPECT_EQ(val::to_script(value),
            R"({ plain_1$: 1, "two words": 2, "q\"uote": 3, "": 4, "9lives": 5, "<\/x": 6 })");
}

TEST(Quote, EscapesControlsAndScriptEnds) {
  EXPECT_EQ(val::quote("a\tb\"c\\d"), R"("a\tb\"c\\d")");
  EXPECT_EQ(val::quote("\x1f\x1b\x0b\x7f"), "\"\\u001f\\u001b\\u000b\x7f\"");
  EXPECT_EQ(val::quote("\b\f\n\r"), R"("\b\f\n\r")");
  EXPECT_EQ(val::quote("caf\xC3\xA9 a/b"), "\"caf\xC3\xA9 a/b\"");
  // The backslash keeps the text from closing a script element it is embedded in, and a JSON
  // reader drops it again. A slash without < before it stays plain.
  EXPECT_EQ(val::quote("</script>"), R"("<\/script>")");
  // The length is given because a string built from the bare literal would stop at the NUL.
  EXPECT_EQ(val::quote(std::string("nul\0x", 5)), R"("nul\u0000x")");
}

TEST(WriteScript, ReadsBackAsTheSameValue) {
  // The script text of an object with quoted keys is also JSON when every key is quoted,
  // and a value of strings, arrays and numbers comes back unchanged.
  const auto value = val::parse(R"(["</tag>", "tab\t", [0.5, -3, 1e21], "\u00e9"])");
  ASSERT_TRUE(value);
  const auto back = val::parse(val::to_script(*value));
  ASSERT_TRUE(back) << back.error();
  EXPECT_TRUE(JsonValue::eq(*value, *back));
}

}  // namespace
