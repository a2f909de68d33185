// Reading a page block's value alone, with its memory and time limits.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "common/format.h"
#include "js/block_value.h"
#include "val/write.h"

namespace {

// The whole process's: a block runs on a thread of its own.
std::chrono::duration<double> processor_time() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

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
  const auto started = processor_time();
  EXPECT_EQ(read("for (;;) {}", "X"), "error: the block ran for more than 3 seconds");
  EXPECT_LT(processor_time() - started, std::chrono::seconds(js::kBlockSeconds + 1));
  // However the engine says it ran out (an error, or a bare null where it had no room for one).
  for (const char* block : {"const a = []; for (;;) a.push(new Array(100000).fill(1.5));",
                            "const a = []; for (;;) a.push({n: a.length});",
                            "const a = []; for (;;) a.push('x' + a.length);",
                            "const a = []; for (;;) a.push([a.length]);",
                            "const a = new Map(); for (let k = 0;; k++) a.set(k, 'v' + k);"}) {
    EXPECT_EQ(read(block, "a"), "error: the block took more than 64 MiB of memory") << block;
  }
}

// A block that needs a fifth of its limit, read while five busy threads share its processor: the
// clock shows more than the limit, the processor time doesn't, and the block is read.
TEST(BlockValue, TheLimitIsProcessorTimeNotTheClock) {
  const auto block = [](long steps) {
    return common::format("let x = 0; for (let i = 0; i < {}; i++) x = (x + i) % 1000; const X = x;", steps);
  };
  long steps = 500'000;
  double took = 0;
  do {
    steps *= 2;
    const auto started = processor_time();
    ASSERT_TRUE(js::eval_block_value(block(steps), "X").has_value());
    took = (processor_time() - started).count();
  } while (took < 0.05);
  steps = static_cast<long>(static_cast<double>(steps) * 0.6 / took);

  cpu_set_t before;
  ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof before, &before), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu(), &one);
  ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof one, &one), 0);
  std::atomic<bool> stop{false};
  std::vector<std::jthread> busy;
  for (int i = 0; i < 5; ++i) {
    busy.emplace_back([&] {
      pthread_setaffinity_np(pthread_self(), sizeof one, &one);
      while (!stop.load(std::memory_order_relaxed)) {
      }
    });
  }
  const auto started = std::chrono::steady_clock::now();
  const auto value = js::eval_block_value(block(steps), "X");
  const std::chrono::duration<double> on_clock = std::chrono::steady_clock::now() - started;
  stop = true;
  busy.clear();
  pthread_setaffinity_np(pthread_self(), sizeof before, &before);
  EXPECT_TRUE(value.has_value()) << value.error_or("") << " after " << on_clock.count() << " s on the clock";
}

}  // namespace
