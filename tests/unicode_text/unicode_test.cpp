// The ICU helpers on texts where bytes and characters part: case mapping that changes a text's
// length, white space beyond ASCII's, and cuts that must not split a character.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <string_view>

#include "unicode_text/unicode.h"

namespace {

TEST(UnicodeText, CaseMappingIsFullAndWithoutALocale) {
  // Each text, upper-cased, lower-cased.
  const std::array<std::array<std::string_view, 3>, 4> mapped = {{
      {"straße", "STRASSE", "straße"},        // one letter becomes two
      {"İstanbul", "İSTANBUL", "i̇stanbul"},  // the root's rules, not Turkish ones
      {"Ωmega", "ΩMEGA", "ωmega"},
      {"", "", ""},
  }};
  for (const auto& [text, upper, lower] : mapped) {
    EXPECT_EQ(unicode_text::upper(text), upper) << text;
    EXPECT_EQ(unicode_text::lower(text), lower) << text;
  }
}

TEST(UnicodeText, TrimTakesUnicodeWhiteSpaceFromBothEndsOnly) {
  // Each text and what is left of it.
  const std::map<std::string, std::string> trimmed = {
      {"  a b \n", "a b"},
      {"\u3000\u00a0name\u2003", "name"},  // the ideographic, no-break and em spaces
      {"a\u00a0b", "a\u00a0b"},            // kept inside
      {" \t ", ""},
      {"\xff x \xff", "\xff x \xff"},  // a bad byte is no white space
  };
  for (const auto& [text, left] : trimmed) EXPECT_EQ(unicode_text::trim_white_space(text), left) << text;
}

TEST(UnicodeText, FirstCharactersCountsCharactersNotBytes) {
  EXPECT_EQ(unicode_text::first_characters("héllo", 2), "hé");
  EXPECT_EQ(unicode_text::first_characters("日本語", 1), "日");
  EXPECT_EQ(unicode_text::first_characters("a😀b", 2), "a😀");
  EXPECT_EQ(unicode_text::first_characters("ab", 5), "ab");
  EXPECT_EQ(unicode_text::first_characters("ab", 0), "");
}

}  // namespace
