// Reading a page block's value alone, with its memory and time limits.
#include <gtest/gtest.h>

#include <chrono>

#include "js/block_value.h"
#include "maker/val/write.h"

namespace {

std::string read(std::string_view block, std::string_view name) {
  auto value = js::eval_block_value(block, name);
  if (!value) return "error: " + value.error();
  if (!*value) return "none";
  return val::to_script(**value);
}

TEST(BlockValue, ValuesAndNone) {
  struct Case {
    const char* block;
    const char* name;
    const char* result;
  };
  for (const Case& c : {Case{"const PROFILE = { id: 'kova', players: 2 };", "PROFILE", "{ id: \"kova\", players: 2 }"},
                        Case{"const A = [1, 'two', { f: function () {}, u: undefined, n: null }];", "A",
                             "[1, \"two\", { n: null }]"},
                        Case{"const X = 'caf\\u00e9 \\ud800';", "X", "\"caf\xC3\xA9 \xEF\xBF\xBD\""},
                        Case{"const Y = 1;", "NOT_THERE", "none"}, Case{"const N = null;", "N", "none"},
                        Case{"const N = NaN;", "N", "none"}, Case{"var G = 5;", "G", "5"}}) {
    EXPECT_EQ(read(c.block, c.name), c.result) << c.block;
  }
  // Each call is a fresh runtime: nothing of one block is seen by the next.
  EXPECT_EQ(read("globalThis.LEAK = 1;", "LEAK"), "1");
  EXPECT_EQ(read("", "LEAK"), "none");
}

TEST(BlockValue, ErrorsAreTheirMessageAlone) {
  struct Case {
    const char* block;
    const char* name;
    const char* error;
  };
  for (const Case& c : {Case{"const F = function () {};", "F", "error: expected a string, got undefined"},
                        Case{"const S = Symbol('s');", "S", "error: expected a string, got undefined"},
                        Case{"const = ;", "X", "error: variable name expected"},
                        Case{"throw new RangeError('out of range');", "X", "error: out of range"},
                        Case{"throw 'plain';", "X", "error: String(plain)"},
                        Case{"const C = {}; C.self = C;", "C", "error: circular reference"},
                        Case{"undeclared = 1; const U = 1;", "U", "error: undeclared is not defined"}}) {
    EXPECT_EQ(read(c.block, c.name), c.error) << c.block;
  }
}

TEST(BlockValue, ARunawayBlockIsStopped) {
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(read("for (;;) {}", "X"), "error: the block ran for more than 3 seconds");
  auto took = std::chrono::steady_clock::now() - started;
  EXPECT_LT(took, std::chrono::seconds(js::kBlockSeconds + 2));
  EXPECT_EQ(read("const a = []; for (;;) a.push(new Array(100000).fill(1.5));", "a"), "error: out of memory");
}

}  // namespace
