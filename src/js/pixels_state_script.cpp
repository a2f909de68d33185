// The 2D context's saved states and transform as native methods of its context objects (save,
// restore, translate, rotate, scale, transform, setTransform, resetTransform: a sprite turned in
// place costs the page four native calls and no arrays), and its pixel store as functions of
// KRPixels taking a context first. What a context holds more after a call (the stack of saved
// states grown, a new store) is charged to the page's memory. Numbers are read as the script's unary plus reads them, and a
// transform with a number that is not finite is left out, as a browser leaves it.
#include "js/pixels_state_script.h"

#include <array>
#include <cmath>

#include "js/binding.h"
#include "js/pixels_context.h"
#include "js/pixels_values.h"

namespace js {
namespace {

struct Method {
  const char* name;
  int length;
  JSCFunction* function;
};

DrawState copied(JSContext* ctx, const DrawState& s) {
  DrawState c = s;
  c.fill.value = JS_DupValue(ctx, s.fill.value);
  c.stroke.value = JS_DupValue(ctx, s.stroke.value);
  c.op_text = JS_DupValue(ctx, s.op_text);
  c.join_text = JS_DupValue(ctx, s.join_text);
  c.cap_text = JS_DupValue(ctx, s.cap_text);
  for (std::size_t i = 0; i < s.texts.size(); ++i) c.texts[i] = JS_DupValue(ctx, s.texts[i]);
  return c;
}

void release(JSContext* ctx, DrawState& s) {
  JS_FreeValue(ctx, s.fill.value);
  JS_FreeValue(ctx, s.stroke.value);
  JS_FreeValue(ctx, s.op_text);
  JS_FreeValue(ctx, s.join_text);
  JS_FreeValue(ctx, s.cap_text);
  for (JSValue& text : s.texts) JS_FreeValue(ctx, text);
}

// A function of KRPixels whose first argument is a context; what it holds more afterwards (a
// state saved) is charged to the page's memory.
template <auto kBody>
JSValue on_context(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  CanvasContext* c = argc > 0 ? context_of(argv[0]) : nullptr;
  if (c == nullptr) return JS_UNDEFINED;
  kBody(ctx, *c, argc, argv);
  return charge_growth(ctx, *c) ? JS_UNDEFINED : JS_EXCEPTION;
}

using Matrix = std::array<double, 6>;
constexpr Matrix kIdentity{1, 0, 0, 1, 0, 0};

// m times n, summed in the order the script summed them.
Matrix times(const Matrix& m, const Matrix& n) {
  return {m[0] * n[0] + m[2] * n[1], m[1] * n[0] + m[3] * n[1], m[0] * n[2] + m[2] * n[3],
          m[1] * n[2] + m[3] * n[3], m[0] * n[4] + m[2] * n[5] + m[4], m[1] * n[4] + m[3] * n[5] + m[5]};
}

bool finite(const Matrix& m) {
  for (const double v : m) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

// A method whose `this` is a context (any other `this` does nothing): `kBody` reads its
// arguments and works; false from it leaves an error pending for the page.
template <auto kBody>
JSValue on_this(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
  CanvasContext* c = context_of(self);
  if (c == nullptr) return JS_UNDEFINED;
  return kBody(ctx, *c, argc, argv) ? JS_UNDEFINED : JS_EXCEPTION;
}

// The transform multiplied by the one `make` builds from `kCount` numbers, none where any number
// it gives is not finite.
template <std::size_t kCount, auto kMake>
bool multiply(JSContext* ctx, CanvasContext& c, int, JSValueConst* argv) {
  std::array<double, kCount> n{};
  for (std::size_t i = 0; i < kCount; ++i) {
    if (!plus(ctx, argv[i], n[i])) return false;
  }
  const Matrix by = kMake(n);
  if (finite(by)) c.path.set_transform(times(c.path.transform(), by));
  return true;
}

// setTransform(a, b, c, d, e, f), or (matrix) with members a to f (one undefined taken as the
// identity's), or () for the identity.
bool set_transform(JSContext* ctx, CanvasContext& c, int argc, JSValueConst* argv) {
  Matrix m = kIdentity;
  if (argc > 0 && JS_IsObject(argv[0]) && !JS_IsFunction(ctx, argv[0])) {
    static constexpr std::array<const char*, 6> kNames{"a", "b", "c", "d", "e", "f"};
    for (std::size_t i = 0; i < kNames.size(); ++i) {
      Value member(ctx, JS_GetPropertyStr(ctx, argv[0], kNames[i]));
      // (a getter's error goes to the page, as the script's read let it)
      if (member.is_exception()) return false;
      if (!JS_IsUndefined(member.get()) && !plus(ctx, member.get(), m[i])) return false;
    }
  } else if (argc > 0) {
    for (std::size_t i = 0; i < m.size(); ++i) {
      if (!plus(ctx, argv[i], m[i])) return false;
    }
  }
  if (finite(m)) c.path.set_transform(m);
  return true;
}

const Method kMethods[] = {
    // save(): the state pushed with its transform, charged to the page's memory where the stack
    // took more room (its clip is the state's own, so no mask is new; charged at every save, a
    // page saving without end would cost the walk over the stack every time).
    {"save", 0,
     on_this<[](JSContext* ctx, CanvasContext& c, int, JSValueConst*) {
       DrawState kept = copied(ctx, c.state);
       kept.m = c.path.transform();
       const std::size_t room = c.stack.capacity();
       c.stack.push_back(kept);
       return c.stack.capacity() == room || charge_growth(ctx, c);
     }>},
    // restore(): the last state saved taken back, its transform with it; none saved, nothing.
    {"restore", 0,
     on_this<[](JSContext* ctx, CanvasContext& c, int, JSValueConst*) {
       if (c.stack.empty()) return true;
       release(ctx, c.state);
       c.state = c.stack.back();
       c.stack.pop_back();
       c.path.set_transform(c.state.m);
       return true;
     }>},
    {"translate", 2, on_this<multiply<2, [](const std::array<double, 2>& n) { return Matrix{1, 0, 0, 1, n[0], n[1]}; }>>},
    {"scale", 2, on_this<multiply<2, [](const std::array<double, 2>& n) { return Matrix{n[0], 0, 0, n[1], 0, 0}; }>>},
    {"rotate", 1,
     on_this<multiply<1, [](const std::array<double, 1>& n) {
       const double cs = std::cos(n[0]), sn = std::sin(n[0]);
       return Matrix{cs, sn, -sn, cs, 0, 0};
     }>>},
    {"transform", 6,
     on_this<multiply<6, [](const std::array<double, 6>& n) { return Matrix{n[0], n[1], n[2], n[3], n[4], n[5]}; }>>},
    {"setTransform", 6, on_this<set_transform>},
    {"resetTransform", 0,
     on_this<[](JSContext*, CanvasContext& c, int, JSValueConst*) {
       c.path.set_transform(kIdentity);
       return true;
     }>},
};

const Method kFunctions[] = {
    // forgetSaved(context): no state saved (a canvas given a new size).
    {"forgetSaved", 1,
     on_context<[](JSContext* ctx, CanvasContext& c, int, JSValueConst*) {
       for (DrawState& s : c.stack) release(ctx, s);
       c.stack.clear();
     }>},
    // store(context, px, W, H, opaque): the pixels drawn into from now on, with no clip; counts a
    // change.
    {"store", 5,
     on_context<[](JSContext* ctx, CanvasContext& c, int, JSValueConst* argv) {
       replace_held(ctx, c.store, argv[1]);
       c.width = side_of(ctx, argv[2]);
       c.height = side_of(ctx, argv[3]);
       c.opaque = JS_ToBool(ctx, argv[4]) > 0;
       c.state.clip.reset();
       ++c.version;
     }>},
    // changed(context): counts a change of the pixels made by the script.
    {"changed", 1, on_context<[](JSContext*, CanvasContext& c, int, JSValueConst*) { ++c.version; }>},
};

// matrix(context): its transform as an array of six numbers; undefined for anything else.
JSValue matrix(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  const CanvasContext* c = argc > 0 ? context_of(argv[0]) : nullptr;
  if (c == nullptr) return JS_UNDEFINED;
  Value list(ctx, JS_NewArray(ctx));
  if (list.is_exception()) return JS_EXCEPTION;
  const Matrix& m = c->path.transform();
  for (std::uint32_t i = 0; i < m.size(); ++i) {
    if (JS_SetPropertyUint32(ctx, list.get(), i, JS_NewFloat64(ctx, m[i])) < 0) return JS_EXCEPTION;
  }
  return list.release();
}

}  // namespace

Result<void> install_state_calls(JSContext* ctx, JSValueConst pixels) {
  Value calls(ctx, JS_NewObject(ctx));
  if (calls.is_exception()) return std::unexpected(exception_text(ctx));
  for (const Method& m : kMethods) TRY(define_value(ctx, calls.get(), m.name, JS_NewCFunction(ctx, m.function, m.name, m.length)));
  TRY(define_value(ctx, pixels, "stateCalls", calls.release()));
  for (const Method& f : kFunctions) TRY(define_value(ctx, pixels, f.name, JS_NewCFunction(ctx, f.function, f.name, f.length)));
  return define_value(ctx, pixels, "matrix", JS_NewCFunction(ctx, matrix, "matrix", 1));
}

}  // namespace js
