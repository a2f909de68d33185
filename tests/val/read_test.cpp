/*
 * Parses JSON texts and compares the outcome exactly: a refused text by its error message, an
 * accepted one by its number, string or script text. Tables drive the errors, numbers and strings,
 * while plain tests cover duplicate keys, nesting, the cursor and hex digits. Together they pin a
 * reader that is looser than strict JSON about numbers and string contents, yet refuses trailing
 * commas and text after the value. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "val/read.h"
#include "val/write.h"

namespace {

using val::JsonValue;

// The printed name is cut to 24 bytes because the nesting case is 1026 brackets long.
struct BadInput {
  std::string text;
  std::string error;
  friend void PrintTo(const BadInput& c, std::ostream* out) { *out << testing::PrintToString(c.text.substr(0, 24)); }
};

class ReadRefuses : public testing::TestWithParam<BadInput> {};

TEST_P(ReadRefuses, WithItsTextAndIndex) {
  const auto result = val::parse(GetParam().text);
  ASSERT_FALSE(result) << "read as " << val::to_script(*result);
  EXPECT_EQ(result.error(), GetParam().error);
}

// Indexes count bytes from 0: in [1,] the stray bracket is at 3. A malformed number is refused as
// a whole, so 1-2 is reported at 0 and not at the minus. For a missing name the index is one past
// the character found, so {1:2} gives 2. With 513 brackets the last opening one, at 512, is one
// too many.
INSTANTIATE_TEST_SUITE_P(
    Errors, ReadRefuses,
    testing::Values(
        BadInput{"", "the JSON ends early"}, BadInput{" \t\r\n", "the JSON ends early"},
        BadInput{"[", "the JSON ends early"}, BadInput{"[1,", "the JSON ends early"},
        BadInput{"{", "the JSON ends early"}, BadInput{"[1,]", "not JSON at 3"},
        BadInput{R"({"a":1,})", "not JSON at 7"}, BadInput{"[1 2]", "a comma or ], at 3"},
        BadInput{"[1", "a comma or ], at 2"}, BadInput{R"({"a" 1})", "a colon, at 5"},
        BadInput{"{1:2}", "a name, at 2"}, BadInput{R"({"a":1 "b":2})", "a comma or }, at 7"},
        BadInput{"1 x", "more after the value, at 2"}, BadInput{"truex", "more after the value, at 4"},
        BadInput{"[truex]", "a comma or ], at 5"}, BadInput{"1-2", "not JSON at 0"},
        BadInput{"-", "not JSON at 0"}, BadInput{"e5", "not JSON at 0"}, BadInput{"1e", "not JSON at 0"},
        BadInput{".", "not JSON at 0"}, BadInput{"NaN", "not JSON at 0"},
        BadInput{"Infinity", "not JSON at 0"}, BadInput{"tru", "not JSON at 0"},
        BadInput{R"(["\u12G4"])", "a bad \\u"}, BadInput{R"("\uD800\u12)", "a bad \\u"},
        BadInput{R"("abc)", "a string that doesn't end"}, BadInput{R"("abc\)", "a string that doesn't end"},
        BadInput{std::string(513, '[') + std::string(513, ']'), "nested too deep, at 512"}));

struct NumberCase {
  std::string text;
  double value;
  friend void PrintTo(const NumberCase& c, std::ostream* out) { *out << c.text; }
};

class ReadNumber : public testing::TestWithParam<NumberCase> {};

TEST_P(ReadNumber, ConvertsTheWholeRun) {
  const auto result = val::parse(GetParam().text);
  ASSERT_TRUE(result) << result.error();
  const auto number = result->as_number();
  ASSERT_TRUE(number);
  EXPECT_EQ(*number, GetParam().value);
  // -0.0 == 0.0 holds, so the comparison above can't tell a lost sign; this one can.
  EXPECT_EQ(std::signbit(*number), std::signbit(GetParam().value));
}

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A leading plus, a bare point and leading zeros are accepted. Too large a number becomes an
// infinity and too small a one a zero, both keeping their sign. A zero stays zero even when its
// exponent has more digits than a 64-bit integer can hold.
INSTANTIATE_TEST_SUITE_P(
    Numbers, ReadNumber,
    testing::Values(NumberCase{"+1", 1}, NumberCase{".5", 0.5}, NumberCase{"5.", 5},
                    NumberCase{"007", 7}, NumberCase{"1E+2", 100}, NumberCase{"-0", -0.0},
                    NumberCase{"1e400", kInfinity}, NumberCase{"-1e400", -kInfinity},
                    NumberCase{"1e-400", 0}, NumberCase{"-1e-400", -0.0},
                    NumberCase{"0.0000e99999999999999999999", 0},
                    NumberCase{"123456789012345678901234567890e-10", 12345678901234567890.1234567890},
                    NumberCase{"5e-324", 5e-324}, NumberCase{"0.1", 0.1},
                    NumberCase{"  42  ", 42}));

TEST(Read, DuplicateKeysStayAndTheFirstWins) {
  auto value = val::parse(R"({"a": 1, "a": 2})");
  ASSERT_TRUE(value);
  ASSERT_EQ(value->as_object()->size(), 2u);
  EXPECT_EQ(value->get("a")->as_number(), 1);
  // Setting a key that is there twice changes the first entry, the one get finds, and leaves the
  // second at 2. A key not yet there is appended, so the order of entries holds.
  val::set_entry(*value->as_object(), "a", JsonValue(3));
  EXPECT_EQ((*value->as_object())[0].value.as_number(), 3);
  EXPECT_EQ((*value->as_object())[1].value.as_number(), 2);
  val::set_entry(*value->as_object(), "b", JsonValue("new"));
  EXPECT_EQ(value->as_object()->back().key, "b");
  EXPECT_EQ(val::to_script(*value), R"({ a: 3, a: 2, b: "new" })");
}

struct StringCase {
  std::string text;
  std::string value;
  friend void PrintTo(const StringCase& c, std::ostream* out) { *out << testing::PrintToString(c.text); }
};

class ReadString : public testing::TestWithParam<StringCase> {};

TEST_P(ReadString, DecodesEscapesAndKeepsValidUtf8) {
  const auto result = val::parse(GetParam().text);
  ASSERT_TRUE(result) << result.error();
  ASSERT_TRUE(result->as_string());
  EXPECT_EQ(*result->as_string(), GetParam().value);
}

// A surrogate pair joins into one character: D83D and DE00 give U+1F600, four bytes of UTF-8. A
// lone half becomes U+FFFD (EF BF BD), and the escape or letter after it is still read. An unknown
// escape such as \q drops its backslash, a raw line feed is kept, and the cut sequence E2 82
// yields one U+FFFD, not two.
INSTANTIATE_TEST_SUITE_P(
    Strings, ReadString,
    testing::Values(StringCase{R"("\uD83D\uDE00")", "\xF0\x9F\x98\x80"},
                    StringCase{R"("\uD800")", "\xEF\xBF\xBD"},
                    StringCase{R"("\uD800\u0041")", "\xEF\xBF\xBD" "A"},
                    StringCase{R"("\uDC00x")", "\xEF\xBF\xBD" "x"},
                    StringCase{R"("\q\/\"\\")", "q/\"\\"},
                    StringCase{R"("\b\f\n\r\t")", "\b\f\n\r\t"},
                    StringCase{"\"line\nfeed\"", "line\nfeed"},
                    StringCase{R"("\u00e9\u20AC")", "\xC3\xA9\xE2\x82\xAC"},
                    StringCase{"\"bad \xFF byte\"", "bad \xEF\xBF\xBD byte"},
                    StringCase{"\"cut \xE2\x82\"", "cut \xEF\xBF\xBD"}));

TEST(Read, NestsWithinTheLimit) {
  const std::string deep = std::string(512, '[') + std::string(512, ']');
  EXPECT_TRUE(val::parse(deep));
}

// The cursor starts on a space at 2, which is skipped; the array runs from 3 to 18, so the cursor
// ends at 19. Unlike parse, the text after the value is no error.
TEST(Read, ParseValueLeavesTheCursorAfterTheValue) {
  size_t cursor = 2;
  const auto value = val::parse_value("x  [1, {\"k\": null}] tail", cursor);
  ASSERT_TRUE(value);
  EXPECT_EQ(cursor, 19u);
  EXPECT_EQ(val::to_script(*value), "[1, { k: null }]");
}

TEST(Read, Hex4) {
  EXPECT_EQ(val::hex4("00fF", 0), 0xFFu);
  EXPECT_EQ(val::hex4("xAbC9", 1), 0xABC9u);
  EXPECT_EQ(val::hex4("abc", 0), std::nullopt);
  EXPECT_EQ(val::hex4("abcg", 0), std::nullopt);
  // A start past the end of the text must give nullopt, not a read out of bounds.
  EXPECT_EQ(val::hex4("abcd", 5), std::nullopt);
}

}  // namespace
