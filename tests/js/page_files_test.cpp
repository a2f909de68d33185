// Which file a page's URL names, and KR.read of the fixture game "kova".
#include <gtest/gtest.h>

#include "common/format.h"
#include "js/page_files.h"
#include "val/write.h"
#include "js/page_host.h"
#include "js/test_page.h"

namespace {

TEST(ResolvePageUrl, InsideTheGamesFolderOnly) {
  const std::filesystem::path games = "/g";
  const std::filesystem::path page = "/g/kova";
  struct Case {
    const char* url;
    const char* path;  // nullptr: refused
  };
  // One ".." from the page's folder is still inside /g, two are not. The query and fragment are
  // cut off, and what is left must name something: "", "./" and "#top" don't. A "%" without two
  // hex digits stays as it is, and a byte that isn't UTF-8 becomes U+FFFD. Escapes that decode to
  // a slash, backslash, colon, NUL or dot segment are refused, even where the plain form would
  // pass: "%2e%2e/x" is refused though "../mur3d.js" is not.
  for (const Case& c : {Case{"data/level1.json?v=3", "/g/kova/data/level1.json"}, Case{"./a.json", "/g/kova/a.json"},
                        Case{"a/./b", "/g/kova/a/b"}, Case{"a//b", "/g/kova/a/b"}, Case{"a/b/", "/g/kova/a/b"},
                        Case{"sub/../a.json", "/g/kova/a.json"}, Case{"../mur3d.js", "/g/mur3d.js"},
                        Case{"a%20b.txt", "/g/kova/a b.txt"}, Case{"%41.txt", "/g/kova/A.txt"},
                        Case{"100%.txt", "/g/kova/100%.txt"}, Case{"%zz%4", "/g/kova/%zz%4"},
                        Case{"caf%C3%A9", "/g/kova/caf\xC3\xA9"}, Case{"bad%FF", "/g/kova/bad\xEF\xBF\xBD"},
                        Case{"x.json#part", "/g/kova/x.json"}, Case{"../../other.txt", nullptr},
                        Case{"../..", nullptr}, Case{"%2e%2e/x", nullptr}, Case{"a%2Fb", nullptr},
                        Case{"a%5Cb", nullptr}, Case{"a%3Ab", nullptr}, Case{"a%00b", nullptr}, Case{"%2E", nullptr},
                        Case{"#top", nullptr}, Case{"?x", nullptr}, Case{"", nullptr}, Case{"./", nullptr},
                        Case{"http://example.com/a.js", nullptr}, Case{"C:/a.txt", nullptr},
                        Case{"/etc/passwd", nullptr}, Case{"a\\b", nullptr}}) {
    auto path = js::resolve_page_url(games, page, c.url);
    if (c.path == nullptr) {
      // The message is built only when the check fails, and then path does hold a value to print.
      EXPECT_FALSE(path) << c.url << " gave " << path->string();
    } else {
      ASSERT_TRUE(path) << c.url;
      EXPECT_EQ(path->string(), c.path) << c.url;
    }
  }
}

TEST(KRRead, TheGamesOwnFilesAndNothingElse) {
  test_page::on_page_thread([] {
    auto host = js::PageHost::open(js::HostSettings::make(test_page::games(), "kova"));
    ASSERT_TRUE(host) << host.error();
    struct Case {
      const char* url;
      const char* answer;
    };
    // The answers are JSON text, hence the quotes and the escaped newline. A folder ("data"), a
    // missing file and a URL that leads out of the games folder all look the same to the page:
    // nothing is thrown.
    for (const Case& c : {Case{"data/level1.json?v=3", "\"{\\\"level\\\": 1}\\n\""}, Case{"a%20b.txt", "\"blank\""},
                          Case{"%41.txt", "\"upper A\""}, Case{"100%.txt", "\"percent\""},
                          Case{"./a.json", "\"sub a\""}, Case{"a//b", "\"a slash b\""},
                          Case{"sub/../a.json", "\"sub a\""},
                          Case{"../other.txt", "\"outside the page, inside the games folder\""},
                          Case{"../../outside.txt", "null"}, Case{"latin1.txt", "null"}, Case{"data", "null"},
                          Case{"missing.txt", "null"}, Case{"/etc/hostname", "null"}}) {
      // val::quote makes the URL a string literal for the script. The undefined case is turned
      // into null by hand, so that the answer has a JSON form to compare.
      EXPECT_EQ(host->ask(common::format("KR.read({0}) === undefined ? null : KR.read({0})", val::quote(c.url))), c.answer)
          << c.url;
    }
    EXPECT_EQ(host->ask("kova.length"), "13");
    // A wrong type throws, unlike a file that can't be read. Only the start of the message is
    // compared, after the quote that opens the JSON text; if ask itself fails, the empty text
    // fails the check.
    EXPECT_TRUE(host->ask("(function () { try { KR.read(1); } catch (e) { return e.message; } })()").value_or("")
                    .starts_with("\"expected a string"));
  });
}

}  // namespace
