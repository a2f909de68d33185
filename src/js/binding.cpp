/*
 * Carries values, calls and errors between the script engine and C++. Toward C++, an engine
 * exception is taken off the context and returned as text in a Result. Toward script, the Args
 * readers leave an exception pending and return none, and the native body must then return the
 * engine's exception value. Scripts enter through eval_named, which tries stored bytecode before
 * parsing the text. Native functions are heap boxes owned by their function objects, with one
 * counter for the whole process.
 */
#include "js/binding.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "common/format.h"
#include "common/utf8.h"
#include "js/precompiled.h"
#include "val/write.h"

namespace js {
namespace {

// The most spaces put before a script; a start column beyond 1048577 is treated as 1048577.
constexpr int kMostPadding = 1 << 20;

// Drops a pending exception that a failed query left behind.
void clear_exception(JSContext* ctx) {
  if (JS_HasException(ctx)) JS_FreeValue(ctx, JS_GetException(ctx));
}

std::optional<std::string> string_of(JSContext* ctx, JSValueConst value) {
  size_t length = 0;
  // Converting an object may run its own toString, which can throw; that exception is dropped and
  // the caller sees none.
  const char* chars = JS_ToCStringLen(ctx, &length, value);
  if (chars == nullptr) {
    clear_exception(ctx);
    return std::nullopt;
  }
  // Copied before the engine's buffer is freed. Script strings may hold lone surrogates, which
  // have no well-formed UTF-8, so the bytes are made valid here.
  std::string text = common::valid_utf8(std::string_view(chars, length));
  JS_FreeCString(ctx, chars);
  return text;
}

std::string with_article(std::string_view kind) {
  bool vowel = !kind.empty() && std::string_view("aeiouAEIOU").find(kind.front()) != std::string_view::npos;
  return common::format("{} {}", vowel ? "an" : "a", kind);
}

// Reads a number argument as an unsigned count no larger than `most`.
std::optional<uint64_t> bounded_index(Args& args, int i, double most, const char* what) {
  std::optional<double> number = args.number(i);
  if (!number) return std::nullopt;
  // NaN counts as 0 and fractions are cut before the range tests, so -0.5 passes as 0 while -1 is
  // refused.
  double cut = std::isnan(*number) ? 0.0 : std::trunc(*number);
  if (cut < 0) {
    JS_ThrowRangeError(args.ctx(), "%s %s is below 0", what, val::number_text(*number).c_str());
    return std::nullopt;
  }
  // Infinity is refused here too. The test has to come before the cast, which is undefined for a
  // double that doesn't fit.
  if (cut > most) {
    JS_ThrowRangeError(args.ctx(), "%s %s is too large", what, val::number_text(*number).c_str());
    return std::nullopt;
  }
  return static_cast<uint64_t>(cut);
}

// Atomic, so that boxes can be made and freed on several threads at once.
std::atomic<size_t> boxes_alive{0};

// What a native function object carries; counted while it lives.
struct NativeBox {
  NativeBox(int arity, Native function) : length(arity), body(std::move(function)) { ++boxes_alive; }
  ~NativeBox() { --boxes_alive; }
  // A copy would not be counted when made, yet would be counted off when destroyed.
  NativeBox(const NativeBox&) = delete;
  NativeBox& operator=(const NativeBox&) = delete;

  int length;
  Native body;
};

JSValue call_native(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int, void* opaque) {
  auto* box = static_cast<NativeBox*>(opaque);
  // Checked before the body runs, so the body can rely on its first `length` arguments having been
  // passed. An explicit undefined counts as passed, and extra arguments go through.
  if (argc < box->length) {
    return JS_ThrowTypeError(ctx, "expected %d arguments, got %d", box->length, argc);
  }
  Args args(ctx, argc, argv);
  return box->body(args);
}

// The engine calls this when it frees the function object, which ends the box's life.
void free_native(void* opaque) { delete static_cast<NativeBox*>(opaque); }

}  // namespace

std::string kind_name(JSContext* ctx, JSValueConst value) {
  if (JS_IsUndefined(value)) return "undefined";
  if (JS_IsNull(value)) return "null";
  if (JS_IsBool(value)) return "boolean";
  if (JS_IsNumber(value)) return "number";
  if (JS_IsString(value)) return "string";
  if (JS_IsSymbol(value)) return "symbol";
  if (JS_IsBigInt(value)) return "bigint";
  // Functions and arrays are objects as well, so they must be tested before the plain object.
  if (JS_IsFunction(ctx, value)) return "function";
  if (JS_IsArray(value)) return "array";
  if (JS_IsObject(value)) return "object";
  return "value";
}

std::string describe(JSContext* ctx, JSValueConst value) {
  std::string kind = kind_name(ctx, value);
  // The shift to upper case relies on kind_name giving lower-case ASCII. The number 3 is described
  // as "Number(3)", and an object whose conversion throws as "Object()".
  if (!kind.empty()) kind[0] = static_cast<char>(kind[0] - 'a' + 'A');
  return common::format("{}({})", kind, plain_text(ctx, value).value_or(""));
}

std::string conversion_error(JSContext* ctx, std::string_view expected, JSValueConst got) {
  return common::format("expected {}, got {}", with_article(expected), kind_name(ctx, got));
}

std::optional<std::string> plain_text(JSContext* ctx, JSValueConst value) {
  if (JS_IsSymbol(value)) {
    // String(symbol) works where the engine's own conversion to text throws.
    Value description(ctx, JS_GetPropertyStr(ctx, value, "description"));
    // A symbol made without a description has undefined here and reads as "Symbol()".
    std::optional<std::string> inner =
        JS_IsString(description.get()) ? string_of(ctx, description.get()) : std::string();
    return common::format("Symbol({})", inner.value_or(""));
  }
  return string_of(ctx, value);
}

Result<std::string> to_text(JSContext* ctx, JSValueConst value) {
  // Nothing is converted: the number 5 gives "expected a string, got number", not "5". to_number
  // and to_bool are as strict.
  if (!JS_IsString(value)) return std::unexpected(conversion_error(ctx, "string", value));
  std::optional<std::string> text = string_of(ctx, value);
  if (!text) return fail("a string could not be read");
  return *text;
}

Result<double> to_number(JSContext* ctx, JSValueConst value) {
  if (!JS_IsNumber(value)) return std::unexpected(conversion_error(ctx, "number", value));
  double number = 0;
  // The value is known to be a number, so this conversion runs no script and its status needs no
  // look.
  JS_ToFloat64(ctx, &number, value);
  return number;
}

Result<bool> to_bool(JSContext* ctx, JSValueConst value) {
  if (!JS_IsBool(value)) return std::unexpected(conversion_error(ctx, "boolean", value));
  return JS_VALUE_GET_BOOL(value) != 0;
}

Value new_text(JSContext* ctx, std::string_view text) {
  return Value(ctx, JS_NewStringLen(ctx, text.data(), text.size()));
}

Value new_number(JSContext* ctx, double number) { return Value(ctx, JS_NewNumber(ctx, number)); }

std::string error_text(JSContext* ctx, JSValueConst error) {
  // Script can throw any value, not just an Error; `throw 3` is reported as "Number(3)".
  if (!JS_IsObject(error)) return describe(ctx, error);
  auto member_text = [&](const char* name) {
    Value member(ctx, JS_GetPropertyStr(ctx, error, name));
    // Reading a member may run a getter that throws. That second exception is dropped, so it
    // neither replaces the error being reported nor stays pending.
    if (member.is_exception()) {
      clear_exception(ctx);
      return std::string();
    }
    if (!JS_IsString(member.get())) return std::string();
    return string_of(ctx, member.get()).value_or("");
  };
  std::string message = member_text("message");
  std::string stack = member_text("stack");
  return common::format("{}\n{}", message, stack);
}

std::string exception_text(JSContext* ctx) {
  // Taking the exception also clears it from the context, so later calls start without one
  // pending.
  Value error(ctx, JS_GetException(ctx));
  return error_text(ctx, error.get());
}

Result<Value> eval_value(JSContext* ctx, std::string_view text, std::string_view name, bool strict,
                         SourceStart start) {
  if (text.find('\0') != std::string_view::npos) return fail("a script's text holds a NUL character");
  // The name reaches the engine as a C string, which a NUL would cut short.
  if (name.find('\0') != std::string_view::npos) return fail("a script's name holds a NUL character");
  // The engine reads its input up to a NUL it expects after the last character. A text that
  // starts within its file is put in its place: moved along its first line with spaces (up to a
  // bound, so that a page of many scripts on one long line doesn't parse megabytes of spaces for
  // each), and onto the second line of the source, the engine told the line before it, as the
  // engine places calls on a source's first line a column early.
  std::string source;
  int first_line = 1;
  if (start.line > 1) {
    source = "\n";
    first_line = start.line - 1;
  }
  source.append(static_cast<size_t>(std::clamp(start.column - 1, 0, kMostPadding)), ' ');
  source.append(text);
  // A string_view need not end in a NUL, so the name is copied for c_str(); the copy must last
  // through the evaluation.
  std::string file(name);
  JSEvalOptions options{.version = JS_EVAL_OPTIONS_VERSION,
                        .eval_flags = JS_EVAL_TYPE_GLOBAL | (strict ? JS_EVAL_FLAG_STRICT : 0),
                        .filename = file.c_str(),
                        .line_num = first_line};
  Value result(ctx, JS_Eval2(ctx, source.c_str(), source.size(), &options));
  if (result.is_exception()) return std::unexpected(exception_text(ctx));
  return result;
}

namespace {

// Runs a script's bytecode; none where the engine cannot read it (one made by another version
// of the engine), and the text runs instead.
std::optional<Result<Value>> run_bytecode(JSContext* ctx, std::span<const uint8_t> code) {
  JSValue function = JS_ReadObject(ctx, code.data(), code.size(), JS_READ_OBJ_BYTECODE);
  if (JS_IsException(function)) {
    clear_exception(ctx);
    return std::nullopt;
  }
  Value result(ctx, JS_EvalFunction(ctx, function));  // which frees the function
  // An error here differs from none: the script was read and ran until it threw. Returning none
  // would make eval_named run the text as well and repeat its side effects.
  if (result.is_exception()) return Result<Value>(std::unexpected(exception_text(ctx)));
  return Result<Value>(std::move(result));
}

}  // namespace

Result<void> eval_named(JSContext* ctx, std::string_view text, std::string_view name, SourceStart start) {
  std::optional<Result<Value>> result;
  // The carried scripts are compiled as whole files.
  const bool whole_file = start.line == 1 && start.column == 1;
  // Bytecode can't be shifted with padding as eval_value shifts text, so a script that starts
  // elsewhere in its file is parsed from its text.
  if (std::optional<std::span<const uint8_t>> code = precompiled(name, text); code && whole_file) {
    result = run_bytecode(ctx, *code);
  }
  if (!result) result = eval_value(ctx, text, name, false, start);
  // The script's own value is dropped; only a failure is passed on, with the script's name in
  // front.
  if (!*result) return fail("{}: {}", name, result->error());
  return {};
}

Result<Value> get_member(JSContext* ctx, JSValueConst object, const char* name) {
  // May run a getter. A missing member isn't an error but comes back as undefined, which
  // global_function then refuses by its kind.
  Value member(ctx, JS_GetPropertyStr(ctx, object, name));
  if (member.is_exception()) return std::unexpected(exception_text(ctx));
  return member;
}

Result<Value> global_function(JSContext* ctx, const char* object, const char* member) {
  Value global(ctx, JS_GetGlobalObject(ctx));
  Value holder = TRY(get_member(ctx, global.get(), object));
  if (!JS_IsObject(holder.get())) return std::unexpected(conversion_error(ctx, "object", holder.get()));
  Value function = TRY(get_member(ctx, holder.get(), member));
  if (!JS_IsFunction(ctx, function.get())) {
    return std::unexpected(conversion_error(ctx, "function", function.get()));
  }
  // The holder isn't returned with the function, and call passes undefined as `this`, so a
  // function that needs its object as `this` doesn't fit this path.
  return function;
}

Result<Value> call(JSContext* ctx, JSValueConst function, std::span<const JSValueConst> args) {
  Value result(ctx, JS_Call(ctx, function, JS_UNDEFINED, static_cast<int>(args.size()),
                            const_cast<JSValueConst*>(args.data())));
  // Covers exceptions thrown during the call itself; jobs the function queued wait for
  // run_one_job.
  if (result.is_exception()) return std::unexpected(exception_text(ctx));
  return result;
}

JobOutcome run_one_job(JSRuntime* rt, std::string& error) {
  JSContext* job_context = nullptr;
  int ran = JS_ExecutePendingJob(rt, &job_context);
  if (ran == 0) return JobOutcome::none_pending;
  if (ran > 0) return JobOutcome::ran;
  // Reached on a negative result only, so `error` keeps its old content in the other outcomes. The
  // exception is taken through the context the job ran in.
  error = exception_text(job_context);
  return JobOutcome::threw;
}

bool is_typed_array(JSValueConst value, JSTypedArrayEnum kind) {
  // Any value that isn't a typed array has a negative type here, which matches no kind.
  return JS_GetTypedArrayType(value) == static_cast<int>(kind);
}

std::optional<std::span<const uint8_t>> typed_array_bytes(JSContext* ctx, JSValueConst value) {
  if (JS_GetTypedArrayType(value) < 0) return std::nullopt;
  size_t offset = 0, length = 0, element = 0;
  Value buffer(ctx, JS_GetTypedArrayBuffer(ctx, value, &offset, &length, &element));
  if (buffer.is_exception()) {
    clear_exception(ctx);
    return std::nullopt;
  }
  size_t size = 0;
  // The bytes belong to the engine and aren't copied. The span returned below holds only while the
  // caller keeps the array alive and no script detaches or resizes its buffer.
  uint8_t* data = JS_GetArrayBuffer(ctx, &size, buffer.get());
  if (data == nullptr) {
    clear_exception(ctx);
    return std::nullopt;
  }
  // Written as a subtraction so that offset + length can't wrap: with 16 bytes and offset 12, a
  // length of 8 exceeds the 4 left and gives none.
  if (offset > size || length > size - offset) return std::nullopt;
  return std::span<const uint8_t>(data + offset, length);
}

std::optional<std::string> Args::text(int i) {
  Result<std::string> text = to_text(ctx_, at(i));
  if (!text) {
    // None from an Args reader means an exception is pending, so the body should stop and make no
    // further engine calls first.
    JS_ThrowTypeError(ctx_, "%s", text.error().c_str());
    return std::nullopt;
  }
  return std::move(*text);
}

std::optional<double> Args::number(int i) {
  Result<double> number = to_number(ctx_, at(i));
  if (!number) {
    JS_ThrowTypeError(ctx_, "%s", number.error().c_str());
    return std::nullopt;
  }
  return *number;
}

std::optional<uint64_t> Args::index(int i) {
  // 2^64 itself does not fit; the largest double below it does.
  return bounded_index(*this, i, std::nextafter(18446744073709551616.0, 0.0), "index");
}

std::optional<uint32_t> Args::u32(int i) {
  // The fraction is cut before the comparison, so 4294967295.5 passes as 4294967295 while
  // 4294967296 is a RangeError.
  std::optional<uint64_t> number = bounded_index(*this, i, 4294967295.0, "number");
  if (!number) return std::nullopt;
  return static_cast<uint32_t>(*number);
}

Result<Value> make_native(JSContext* ctx, const char* name, int length, Native body) {
  auto* box = new NativeBox(length, std::move(body));
  // The length goes to the engine as the function's visible `length` and into the box for the
  // check in call_native.
  JSValue function = JS_NewCClosure(ctx, call_native, name, free_native, length, 0, box);
  if (JS_IsException(function)) {
    // Without a function object there is nothing to call free_native later, so the box is freed
    // here.
    delete box;
    return std::unexpected(exception_text(ctx));
  }
  return Value(ctx, function);
}

// Counts functions the engine hasn't freed yet, including unreachable ones still waiting for its
// garbage collector.
size_t natives_alive() { return boxes_alive; }

Result<void> set_member(JSContext* ctx, JSValueConst object, const char* name, Value value) {
  // The engine takes over the value whether or not the definition succeeds, hence release().
  // Defining, unlike assigning, runs no setter.
  if (JS_DefinePropertyValueStr(ctx, object, name, value.release(), JS_PROP_C_W_E) < 0) {
    return std::unexpected(exception_text(ctx));
  }
  return {};
}

Result<void> define_host_global(JSContext* ctx, const char* name, Value value) {
  const Value global(ctx, JS_GetGlobalObject(ctx));
  // Unlike set_member, this leaves the property out of enumeration, as the language's own globals
  // are, so a for-in loop over the global object doesn't list it.
  if (JS_DefinePropertyValueStr(ctx, global.get(), name, value.release(), JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE) <
      0) {
    return std::unexpected(exception_text(ctx));
  }
  return {};
}

}  // namespace js
