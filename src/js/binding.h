// The engine binding: evaluation under a name, calls, error texts, conversions of values that
// leave the engine, native functions that scripts call, and typed-array bytes.
// Every text that leaves the engine is valid UTF-8 (a lone surrogate becomes U+FFFD).
#pragma once

#include <qjs/quickjs.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/result.h"
#include "js/value.h"

namespace js {

// The kind of a value as the binding names it: "undefined", "null", "boolean", "number",
// "string", "symbol", "bigint", "function", "array" or "object".
std::string kind_name(JSContext* ctx, JSValueConst value);

// A value described for an error text: its kind's name and the value in parentheses
// ("String(boom)", "Number(3)").
std::string describe(JSContext* ctx, JSValueConst value);

// The conversion error: "expected a string, got undefined".
std::string conversion_error(JSContext* ctx, std::string_view expected, JSValueConst got);

// Any value's text as the script language makes it (String(value)); none when that throws.
std::optional<std::string> plain_text(JSContext* ctx, JSValueConst value);

// A value that must be of one kind, converted. Fails with the conversion error ("expected a
// number, got undefined"), or for a string the engine can't give out, "a string could not be read".
Result<std::string> to_text(JSContext* ctx, JSValueConst value);
Result<double> to_number(JSContext* ctx, JSValueConst value);
Result<bool> to_bool(JSContext* ctx, JSValueConst value);

Value new_text(JSContext* ctx, std::string_view text);
// A whole number within the signed 32-bit range becomes an integer, anything else a float.
Value new_number(JSContext* ctx, double number);

// The text of a script error: for an object, its message, a line feed and its stack; for
// anything else, its description.
std::string error_text(JSContext* ctx, JSValueConst error);
// Takes the pending exception and gives its error text.
std::string exception_text(JSContext* ctx);

// Where a script's text starts in the file it was taken from (1-based; the column in bytes, as
// the engine counts columns), so that its errors and stacks name the file's own places.
struct SourceStart {
  int line = 1;
  int column = 1;
};

// Evaluates a global script (not strict) under a name and drops its value. A NUL in the name
// or the text, or an exception, gives "{}: {}" with the name and the error text.
Result<void> eval_named(JSContext* ctx, std::string_view text, std::string_view name, SourceStart start = {});
// Evaluates a global script under a name and gives its value; an exception gives its error
// text alone, a NUL the binding's error text.
Result<Value> eval_value(JSContext* ctx, std::string_view text, std::string_view name, bool strict,
                         SourceStart start = {});

// A member of an object; an exception while reading it gives its error text.
Result<Value> get_member(JSContext* ctx, JSValueConst object, const char* name);
// The function `member` of the global object `object` ("KRHost", "page"); a missing object or
// function gives the conversion error.
Result<Value> global_function(JSContext* ctx, const char* object, const char* member);
// Calls a function as a plain function (`this` undefined); a throw gives its error text.
Result<Value> call(JSContext* ctx, JSValueConst function, std::span<const JSValueConst> args);

// What running one pending job did.
enum class JobOutcome { none_pending, ran, threw };
// Runs the runtime's next pending job; `error` gets the error text of a job that threw.
JobOutcome run_one_job(JSRuntime* rt, std::string& error);

// The bytes a typed array views (from its offset, for its length), or none when it is not a
// typed array or its bytes can't be had (buffer detached or shorter than the view).
std::optional<std::span<const uint8_t>> typed_array_bytes(JSContext* ctx, JSValueConst value);
bool is_typed_array(JSValueConst value, JSTypedArrayEnum kind);

// The arguments of a native call. Each reader converts one argument; when it can't, it throws
// the error into the calling script and gives none, and the function returns JS_EXCEPTION.
class Args {
 public:
  Args(JSContext* ctx, int argc, JSValueConst* argv) : ctx_(ctx), argc_(argc), argv_(argv) {}
  JSContext* ctx() const { return ctx_; }
  JSValueConst at(int i) const { return i < argc_ ? argv_[i] : JS_UNDEFINED; }
  std::optional<std::string> text(int i);
  std::optional<double> number(int i);
  // A place index: a number cut toward zero, NaN as 0; negative or 2^64 and above throw.
  std::optional<uint64_t> index(int i);
  // An unsigned 32-bit number, read as an index is.
  std::optional<uint32_t> u32(int i);

 private:
  JSContext* ctx_;
  int argc_;
  JSValueConst* argv_;
};

// A native function body: gives an owned value, or JS_EXCEPTION after throwing.
using Native = std::function<JSValue(Args&)>;

// A function object calling `body`; a call with fewer than `length` arguments throws the
// missing-argument error before the body runs. Fails only with the engine's error text.
Result<Value> make_native(JSContext* ctx, const char* name, int length, Native body);

// How many function objects made by make_native the process holds now (their boxes are freed
// with them): what a closed page host leaves behind shows here.
size_t natives_alive();

// Defines an ordinary writable, enumerable, configurable member; the engine's error text when
// the object refuses it.
Result<void> set_member(JSContext* ctx, JSValueConst object, const char* name, Value value);

// Puts one of the host's own objects on the global object under `name`: writable and
// configurable but not enumerable, as the host's other names there, so a page's walk over the
// global object doesn't meet it. The engine's error text when it is refused.
Result<void> define_host_global(JSContext* ctx, const char* name, Value value);

}  // namespace js
