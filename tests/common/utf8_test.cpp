/*
 * Repairs broken UTF-8 in two ways, whole strings at once and character by character, and expects
 * the same text from both.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/utf8.h"

namespace {

struct Repair {
  std::string in;
  std::string out;
  // Found by GoogleTest through the argument's type; a failing row then shows its input escaped
  // instead of as raw bytes.
  friend void PrintTo(const Repair& c, std::ostream* out) { *out << testing::PrintToString(c.in); }
};

class ValidUtf8 : public testing::TestWithParam<Repair> {};

TEST_P(ValidUtf8, ReplacesEachBadRun) {
  EXPECT_EQ(common::valid_utf8(GetParam().in), GetParam().out);
  EXPECT_TRUE(common::is_valid_utf8(common::valid_utf8(GetParam().in)));
  // Reading character by character sees the repaired text's characters.
  std::string again;
  // The unrepaired input goes in here, so decoding itself has to replace the same runs that
  // valid_utf8 replaces.
  for (char32_t c : common::code_points(GetParam().in)) common::append_utf8(again, c);
  EXPECT_EQ(again, GetParam().out);
}

const std::string fffd = "\xEF\xBF\xBD";

// How many marks a bad run gives depends on its bytes: the encoded surrogate gives one for three
// bytes, while F4 90 80 80 gives four.
INSTANTIATE_TEST_SUITE_P(
    Texts, ValidUtf8,
    testing::Values(Repair{"plain", "plain"}, Repair{"\xC3\xA9\xF0\x9F\x98\x80", "\xC3\xA9\xF0\x9F\x98\x80"},
                    Repair{"a\xED\xA0\x80z", "a" + fffd + "z"},          // encoded lone surrogate
                    Repair{"\xC0\xAF", fffd + fffd},                      // overlong
                    Repair{"\xE2\x82", fffd},                             // cut short at the end
                    Repair{"\xE2\x82x", fffd + "x"},                      // cut short before a letter
                    Repair{"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},  // above U+10FFFF
                    Repair{"\x80\xFF", fffd + fffd}));

// The four accepted values take one, two, three and four bytes; the two refused ones each append
// U+FFFD.
TEST(AppendUtf8, EncodesAndRefusesSurrogates) {
  std::string out;
  common::append_utf8(out, U'A');
  common::append_utf8(out, 0xE9);
  common::append_utf8(out, 0x20AC);
  common::append_utf8(out, 0x1F600);
  common::append_utf8(out, 0xD800);
  common::append_utf8(out, 0x110000);
  EXPECT_EQ(out, "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80" + fffd + fffd);
}

}  // namespace
