// The 2D canvas's path calls as native methods of its context objects: a context made by
// KRPixels.context is an object of a class of its own whose opaque pointer is its CanvasContext
// (pixels_context.h), so moveTo or arc costs the page one native call and no arrays.
#include "js/pixels_path_script.h"

#include <array>
#include <cmath>
#include <mutex>

#include "js/binding.h"
#include "js/page_memory.h"
#include "js/pixels_context.h"
#include "js/pixels_context_script.h"
#include "js/pixels_values.h"

namespace js {
namespace {

// One number for every runtime (the program makes no other classes, so no runtime gives it out
// for another), registered in each runtime on its first install.
JSClassID path_class = 0;
std::once_flag path_class_made;

void finalize_context(JSRuntime* rt, JSValueConst value) {
  auto* context = static_cast<CanvasContext*>(JS_GetOpaque(value, path_class));
  if (context == nullptr) return;
  each_held_value(*context, [rt](JSValue& held) { JS_FreeValueRT(rt, held); });
  release_page(rt, context->charged);
  delete context;
}

// A context's styles may hold a pattern of a canvas that holds the context: marked, such a ring
// is freed with the page.
void mark_context(JSRuntime* rt, JSValueConst value, JS_MarkFunc* mark) {
  auto* context = static_cast<CanvasContext*>(JS_GetOpaque(value, path_class));
  if (context != nullptr) each_held_value(*context, [rt, mark](JSValue& held) { JS_MarkValue(rt, held, mark); });
}

const JSClassDef kPathClass = {"CanvasRenderingContext2D", finalize_context, mark_context, nullptr, nullptr};

// A path call of `count` numbers: `call(path, numbers, argc, argv)` on this's path.
template <std::size_t kCount, auto kCall>
JSValue path_call(JSContext* ctx, JSValueConst this_value, int argc, JSValueConst* argv) {
  CanvasContext* context = context_of(this_value);
  if (context == nullptr) return JS_UNDEFINED;
  std::array<double, kCount> n{};
  // (the engine gives at least the function's length of arguments, undefined past argc)
  for (std::size_t i = 0; i < kCount; ++i) {
    if (!plus(ctx, argv[i], n[i])) return JS_EXCEPTION;
  }
  kCall(ctx, context->path, n, argc, argv);
  return charge_growth(ctx, *context) ? JS_UNDEFINED : JS_EXCEPTION;
}

template <std::size_t kCount>
using Numbers = const std::array<double, kCount>&;

struct Call {
  const char* name;
  int length;
  JSCFunction* function;
};

const Call kCalls[] = {
    {"beginPath", 0, path_call<0, [](JSContext*, raster::Path& p, Numbers<0>, int, JSValueConst*) { p.begin(); }>},
    {"moveTo", 2,
     path_call<2, [](JSContext*, raster::Path& p, Numbers<2> n, int, JSValueConst*) { p.move_to(n[0], n[1]); }>},
    {"lineTo", 2,
     path_call<2, [](JSContext*, raster::Path& p, Numbers<2> n, int, JSValueConst*) { p.line_to(n[0], n[1]); }>},
    {"closePath", 0, path_call<0, [](JSContext*, raster::Path& p, Numbers<0>, int, JSValueConst*) { p.close(); }>},
    {"rect", 4,
     path_call<4, [](JSContext*, raster::Path& p, Numbers<4> n, int, JSValueConst*) {
       p.rect(n[0], n[1], n[2], n[3]);
     }>},
    {"arc", 5,
     path_call<5, [](JSContext* ctx, raster::Path& p, Numbers<5> n, int argc, JSValueConst* argv) {
       p.arc(n[0], n[1], n[2], n[3], n[4], argc > 5 && JS_ToBool(ctx, argv[5]) > 0);
     }>},
    {"quadraticCurveTo", 4,
     path_call<4, [](JSContext*, raster::Path& p, Numbers<4> n, int, JSValueConst*) {
       p.quadratic_to(n[0], n[1], n[2], n[3]);
     }>},
    {"bezierCurveTo", 6,
     path_call<6, [](JSContext*, raster::Path& p, Numbers<6> n, int, JSValueConst*) {
       p.bezier_to(n[0], n[1], n[2], n[3], n[4], n[5]);
     }>},
};

// context(proto): a new context object of that prototype (an object), holding an empty path
// and the native state as a new context starts.
JSValue make_context(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  if (argc < 1 || !JS_IsObject(argv[0])) return JS_ThrowTypeError(ctx, "expected a prototype");
  JSValue made = JS_NewObjectProtoClass(ctx, argv[0], path_class);
  if (JS_IsException(made)) return made;
  auto* context = new (std::nothrow) CanvasContext();
  if (context == nullptr) {
    JS_FreeValue(ctx, made);
    return JS_ThrowOutOfMemory(ctx);
  }
  context->state.op_text = new_operation_text(ctx);
  context->state.join_text = new_join_text(ctx);
  context->state.cap_text = new_cap_text(ctx);
  context->state.texts = new_texts(ctx);
  JS_SetOpaque(made, context);
  if (!charge_growth(ctx, *context)) {
    JS_FreeValue(ctx, made);
    return JS_EXCEPTION;
  }
  return made;
}

// subpaths(context): the context's path as the script once kept it, an array of
// { pts: [x, y, …], closed } (device pixels), for looking into it; an empty array for anything
// but a context.
JSValue subpaths(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  const raster::Path* path = argc > 0 ? path_of(argv[0]) : nullptr;
  Value list(ctx, JS_NewArray(ctx));
  if (list.is_exception() || path == nullptr) return list.release();
  std::uint32_t at = 0;
  for (const raster::Path::SubpathView& sub : path->subpaths()) {
    Value points(ctx, JS_NewArray(ctx));
    if (points.is_exception()) return JS_EXCEPTION;
    for (std::uint32_t i = 0; i < sub.points.size(); ++i) {
      if (JS_SetPropertyUint32(ctx, points.get(), i, JS_NewFloat64(ctx, sub.points[i])) < 0) return JS_EXCEPTION;
    }
    Value entry(ctx, JS_NewObject(ctx));
    if (entry.is_exception() || JS_SetPropertyStr(ctx, entry.get(), "pts", points.release()) < 0 ||
        JS_SetPropertyStr(ctx, entry.get(), "closed", JS_NewBool(ctx, sub.closed)) < 0 ||
        JS_SetPropertyUint32(ctx, list.get(), at++, entry.release()) < 0) {
      return JS_EXCEPTION;
    }
  }
  return list.release();
}

}  // namespace

Result<void> define_value(JSContext* ctx, JSValueConst object, const char* name, JSValue value) {
  if (JS_IsException(value)) return std::unexpected(exception_text(ctx));
  if (JS_DefinePropertyValueStr(ctx, object, name, value, JS_PROP_C_W_E) < 0) {
    return std::unexpected(exception_text(ctx));
  }
  return {};
}

bool charge_growth(JSContext* ctx, CanvasContext& c) {
  // (a clip's mask once for the states in a row that share it)
  std::size_t masks = 0;
  const raster::Clip* last = nullptr;
  const auto add_mask = [&](const DrawState& s) {
    if (s.clip == nullptr || s.clip.get() == last) return;
    last = s.clip.get();
    masks += last->mask.capacity();
  };
  for (const DrawState& s : c.stack) add_mask(s);
  add_mask(c.state);
  const std::size_t held = sizeof(CanvasContext) + c.path.held_bytes() + c.stack.capacity() * sizeof(DrawState) +
                           masks + c.clips_made.held_bytes();
  if (held <= c.charged) return true;
  if (!charge_page(ctx, held - c.charged)) return false;
  c.charged = held;
  return true;
}

CanvasContext* context_of(JSValueConst value) {
  return path_class == 0 ? nullptr : static_cast<CanvasContext*>(JS_GetOpaque(value, path_class));
}

raster::Path* path_of(JSValueConst context) {
  CanvasContext* c = context_of(context);
  return c == nullptr ? nullptr : &c->path;
}

Result<void> install_path_calls(JSContext* ctx, JSValueConst pixels) {
  JSRuntime* rt = JS_GetRuntime(ctx);
  std::call_once(path_class_made, [rt] { JS_NewClassID(rt, &path_class); });
  if (!JS_IsRegisteredClass(rt, path_class) && JS_NewClass(rt, path_class, &kPathClass) < 0) {
    return std::unexpected(exception_text(ctx));
  }
  TRY(define_value(ctx, pixels, "context", JS_NewCFunction(ctx, make_context, "context", 1)));
  TRY(define_value(ctx, pixels, "subpaths", JS_NewCFunction(ctx, subpaths, "subpaths", 1)));
  Value calls(ctx, JS_NewObject(ctx));
  if (calls.is_exception()) return std::unexpected(exception_text(ctx));
  for (const Call& c : kCalls) TRY(define_value(ctx, calls.get(), c.name, JS_NewCFunction(ctx, c.function, c.name, c.length)));
  return define_value(ctx, pixels, "pathCalls", calls.release());
}

}  // namespace js
