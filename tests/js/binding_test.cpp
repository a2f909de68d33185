// The engine binding on its own runtime: named evaluation and error texts, calls, the job
// queue, native functions and their argument errors, typed-array bytes, texts out of the engine.
#include <gtest/gtest.h>

#include "common/format.h"
#include "js/big_stack.h"
#include "js/binding.h"
#include "js/value.h"

namespace {

// A runtime and context made on the calling thread.
struct Engine {
  // Declared before the context made from it: members are destroyed in reverse order, so the
  // context goes first.
  js::Runtime runtime = js::Runtime::make({.stack = 0, .memory = 0}).value();
  js::Context context = js::Context::make(runtime).value();
  JSContext* ctx() const { return context.get(); }
  // Gives failures as text too, "error: " with the reason, or "?" when the value has no plain
  // text, so a broken expression shows up in the comparison that uses it.
  std::string value_of(std::string_view expression) {
    auto value = js::eval_value(ctx(), expression, "check", false);
    if (!value) return "error: " + value.error();
    return js::plain_text(ctx(), value->get()).value_or("?");
  }
};

TEST(EvalNamed, ErrorCarriesNameMessageAndStack) {
  Engine e;
  auto ran = js::eval_named(e.ctx(), "function boom() { throw new TypeError('bad thing'); }\nboom();", "games/x.js");
  ASSERT_FALSE(ran);
  EXPECT_TRUE(ran.error().starts_with("games/x.js: bad thing\n")) << ran.error();
  EXPECT_NE(ran.error().find("at boom (games/x.js:1"), std::string::npos) << ran.error();
  // The same context still runs scripts after one has thrown, and a global set by one evaluation
  // is seen by the next.
  EXPECT_TRUE(js::eval_named(e.ctx(), "var kept = 1;", "fine"));
  EXPECT_EQ(e.value_of("kept"), "1");
}

TEST(EvalNamed, ThrownValuesThatAreNotObjectsAreDescribed) {
  Engine e;
  struct Case {
    const char* script;
    const char* text;
  };
  // Values that aren't objects come out as kind and value. An object goes by its message and
  // stack: here the message is no string and there is no stack, which leaves only the line break
  // between them.
  for (Case c : {Case{"throw 'boom'", "s: String(boom)"}, Case{"throw 3", "s: Number(3)"},
                 Case{"throw null", "s: Null(null)"}, Case{"throw undefined", "s: Undefined(undefined)"},
                 Case{"throw Symbol('x')", "s: Symbol(Symbol(x))"},
                 Case{"throw { message: 5 }", "s: \n"}}) {
    auto ran = js::eval_named(e.ctx(), c.script, "s");
    ASSERT_FALSE(ran) << c.script;
    EXPECT_EQ(ran.error(), c.text) << c.script;
  }
}

TEST(EvalNamed, NulInTextOrNameIsRefused) {
  Engine e;
  // The length 5 is given because a view made from the bare literal would end at the NUL and hold
  // just "1;".
  EXPECT_EQ(js::eval_named(e.ctx(), std::string_view("1;\0 2", 5), "n").error(), "n: a script's text holds a NUL character");
  EXPECT_FALSE(js::eval_named(e.ctx(), "1", std::string_view("a\0b", 3)));
}

TEST(EvalNamed, SyntaxErrorNamesTheScript) {
  Engine e;
  auto ran = js::eval_named(e.ctx(), "var = ;", "broken.js");
  ASSERT_FALSE(ran);
  EXPECT_TRUE(ran.error().starts_with("broken.js: ")) << ran.error();
}

TEST(Natives, ArgumentsAreCheckedAndErrorsThrownIntoTheScript) {
  Engine e;
  std::vector<std::string> seen;
  // The arguments are read in order and the first bad one ends the call. JS_EXCEPTION tells the
  // engine that an error is already pending, so nothing is added to seen.
  auto made = js::make_native(e.ctx(), "take", 3, [&](js::Args& a) -> JSValue {
    auto text = a.text(0);
    if (!text) return JS_EXCEPTION;
    auto number = a.number(1);
    if (!number) return JS_EXCEPTION;
    auto index = a.index(2);
    if (!index) return JS_EXCEPTION;
    seen.push_back(common::format("{} {} {}", *text, *number, *index));
    // The engine takes ownership of the returned value, so the wrapper has to let go of it.
    return js::new_number(a.ctx(), 7).release();
  });
  ASSERT_TRUE(made);
  JSValue global = JS_GetGlobalObject(e.ctx());
  ASSERT_TRUE(js::set_member(e.ctx(), global, "take", std::move(*made)));
  // JS_GetGlobalObject hands out a counted reference, which must be given back.
  JS_FreeValue(e.ctx(), global);

  EXPECT_EQ(e.value_of("take.length"), "3");
  // Arguments past the third are ignored, and an index is cut to a whole number: 2.9 becomes 2,
  // and NaN in the next call becomes 0.
  EXPECT_EQ(e.value_of("take('a', 1.5, 2.9, 'extra')"), "7");
  EXPECT_EQ(e.value_of("take('b', 0, NaN)"), "7");
  EXPECT_EQ(seen, (std::vector<std::string>{"a 1.5 2", "b 0 0"}));
  struct Case {
    const char* call;
    const char* error;
  };
  for (Case c : {Case{"take('a', 1)", "expected 3 arguments, got 2"},
                 Case{"take(1, 1, 1)", "expected a string, got number"},
                 Case{"take('a', '1', 1)", "expected a number, got string"},
                 Case{"take('a', 1, -1)", "index -1 is below 0"},
                 Case{"take('a', 1, 2 ** 64)", "index 18446744073709551616 is too large"}}) {
    // The doubled braces are the format's escape for single ones. The value of the try statement
    // is that of the block that ended it, so a call that throws gives its message and one that
    // doesn't would give 7.
    auto value = js::eval_value(e.ctx(), common::format("try {{ {} }} catch (e) {{ e.message }}", c.call), "c", false);
    ASSERT_TRUE(value) << value.error();
    EXPECT_EQ(js::plain_text(e.ctx(), value->get()).value_or(""), c.error) << c.call;
  }
  EXPECT_EQ(seen.size(), 2u);
}

TEST(Calls, PlainCallsAndGlobalFunctions) {
  Engine e;
  // In strict mode a call without a receiver leaves this undefined; a sloppy function would see
  // the global object and answer "object". So the result shows that f, though found on O, is
  // called without it.
  ASSERT_TRUE(js::eval_named(e.ctx(), "var O = { f: function (a) { 'use strict'; return [typeof this, a * 2].join(); },"
                                      " g: function () { throw new Error('no'); } }; var N = 3;", "s"));
  auto f = js::global_function(e.ctx(), "O", "f");
  ASSERT_TRUE(f) << f.error();
  js::Value four = js::new_number(e.ctx(), 4);
  JSValueConst args[] = {four.get()};
  auto result = js::call(e.ctx(), f->get(), args);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(js::to_text(e.ctx(), result->get()).value_or(""), "undefined,8");

  auto g = js::global_function(e.ctx(), "O", "g");
  ASSERT_TRUE(g);
  // An error from a call starts with its message, with no script name in front as eval_named puts
  // there.
  EXPECT_TRUE(js::call(e.ctx(), g->get(), {}).error().starts_with("no\n"));
  EXPECT_EQ(js::global_function(e.ctx(), "Missing", "f").error(), "expected an object, got undefined");
  EXPECT_EQ(js::global_function(e.ctx(), "O", "h").error(), "expected a function, got undefined");
  EXPECT_EQ(js::global_function(e.ctx(), "N", "f").error(), "expected an object, got number");
}

JSValue range_error_job(JSContext* ctx, int, JSValueConst*) { return JS_ThrowRangeError(ctx, "job failed"); }

TEST(Jobs, RunInOrderAndNativeJobsThatThrowGiveTheirText) {
  Engine e;
  ASSERT_TRUE(js::eval_named(e.ctx(), "var order = []; Promise.resolve().then(() => { order.push(1);"
                                      " Promise.resolve().then(() => order.push(3)); }); order.push(0);"
                                      " Promise.resolve().then(() => order.push(2));", "s"));
  // Queued behind the jobs that push 1 and 2. The one that pushes 3 is only queued while the first
  // runs, so it comes after this one and shows that a job that throws doesn't stop the queue.
  ASSERT_EQ(JS_EnqueueJob(e.ctx(), range_error_job, 0, nullptr), 0);
  std::vector<std::string> errors;
  int ran = 0;
  for (;;) {
    std::string error;
    js::JobOutcome outcome = js::run_one_job(e.runtime.get(), error);
    if (outcome == js::JobOutcome::none_pending) break;
    ++ran;
    if (outcome == js::JobOutcome::threw) errors.push_back(error);
  }
  EXPECT_EQ(ran, 4);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].starts_with("job failed\n")) << errors[0];
  EXPECT_EQ(e.value_of("order.join()"), "0,1,2,3");
}

TEST(TypedArrays, BytesOfTheViewOnlyAndNoneWhenGone) {
  Engine e;
  // The bytes are copied while value still holds the array. An empty vector means a view of no
  // bytes, nullopt that there is no view to read.
  auto bytes_of = [&](const char* expression) -> std::optional<std::vector<uint8_t>> {
    auto value = js::eval_value(e.ctx(), expression, "t", false);
    EXPECT_TRUE(value);
    auto bytes = js::typed_array_bytes(e.ctx(), value->get());
    if (!bytes) return std::nullopt;
    return std::vector<uint8_t>(bytes->begin(), bytes->end());
  };
  EXPECT_EQ(bytes_of("new Uint8Array([1, 2, 3, 4, 5]).subarray(1, 3)"), (std::vector<uint8_t>{2, 3}));
  // 258 is 1 × 256 + 2, stored with the low byte first.
  EXPECT_EQ(bytes_of("new Int32Array([258])"), (std::vector<uint8_t>{2, 1, 0, 0}));
  EXPECT_EQ(bytes_of("new Float32Array(0)"), (std::vector<uint8_t>{}));
  // transfer() detaches the buffer from b, so v is still a typed array but has no bytes behind it:
  // none, not empty.
  EXPECT_EQ(bytes_of("var b = new ArrayBuffer(8); var v = new Uint8Array(b); b.transfer(); v"),
            std::nullopt);
  EXPECT_EQ(bytes_of("[1, 2]"), std::nullopt);
  EXPECT_EQ(bytes_of("new ArrayBuffer(4)"), std::nullopt);
}

TEST(Texts, LoneSurrogatesLeaveTheEngineAsReplacementCharacters) {
  Engine e;
  // The doubled backslash leaves the escape for the script to read. The expected text is split in
  // two because \xBD would otherwise take the b as another hex digit.
  EXPECT_EQ(e.value_of("'a\\ud800b'"), "a\xEF\xBF\xBD" "b");
  // A proper pair is one character, four bytes in UTF-8, and is kept.
  EXPECT_EQ(e.value_of("'\\ud83d\\ude00'"), "\xF0\x9F\x98\x80");
  auto thrown = js::eval_named(e.ctx(), "throw new Error('x\\udc00')", "s");
  ASSERT_FALSE(thrown);
  EXPECT_TRUE(thrown.error().starts_with("s: x\xEF\xBF\xBD\n")) << thrown.error();
}

TEST(BigStack, DeepRecursionIsARangeErrorNotACrash) {
  std::string error;
  js::run_on_big_stack([&] {
    // A limit of 16 MiB, which has to be reached before the real stack runs out for the engine to
    // throw instead of crashing.
    auto runtime = js::Runtime::make({.stack = size_t{16} << 20, .memory = 0});
    ASSERT_TRUE(runtime);
    auto context = js::Context::make(*runtime);
    ASSERT_TRUE(context);
    // The addition after the inner call keeps it from being a tail call, so each level needs its
    // own frame.
    auto ran = js::eval_named(context->get(), "function down(n) { return down(n + 1) + 1; } down(0);", "deep");
    ASSERT_FALSE(ran);
    error = ran.error();
  });
  // An ASSERT in the callback leaves only the callback; error then stays empty and this check
  // fails as well.
  EXPECT_TRUE(error.starts_with("deep: Maximum call stack size exceeded\n")) << error.substr(0, 200);
}

}  // namespace
