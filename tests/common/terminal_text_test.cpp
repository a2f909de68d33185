/*
 * Checks that control characters come out as visible escapes, so printed text can't steer the
 * terminal.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/terminal_text.h"

namespace {

TEST(TerminalText, ControlsAreWrittenOutAndTheRestStays) {
  struct Case {
    std::string in, out;
  };
  // The NUL row passes its length, 8, because construction from a bare literal would stop at the
  // NUL. The C1 row splits its literal because the hex escape would otherwise take in the 2.
  for (const Case& c : {
           Case{"plain, tab\tand\nline feed", "plain, tab\tand\nline feed"},
           Case{"\x1b]0;owned\x07 title", "\\x1b]0;owned\\x07 title"},         // retitling the terminal
           Case{std::string("nul\0here", 8), "nul\\x00here"},
           Case{"over\rwrite\b\x7f", "over\\x0dwrite\\x08\\x7f"},            // rewriting a line
           Case{"c1 \xC2\x9B" "2J", "c1 \\u009b2J"},                             // a one-character CSI
           Case{"caf\xC3\xA9 \xC2\xA0 \xE2\x80\x94", "caf\xC3\xA9 \xC2\xA0 \xE2\x80\x94"},  // letters and spaces stay
       }) {
    EXPECT_EQ(common::terminal_text(c.in), c.out) << c.in;
  }
}

}  // namespace
