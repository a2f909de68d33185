// The 2D context's saved states and its pixel store as functions of KRPixels, each taking a
// context first: save() and restore() push and pop the native state (with its transform), and
// what the context holds more afterwards is charged to the page's memory.
#include "js/pixels_state_script.h"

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
  return c;
}

void release(JSContext* ctx, DrawState& s) {
  JS_FreeValue(ctx, s.fill.value);
  JS_FreeValue(ctx, s.stroke.value);
  JS_FreeValue(ctx, s.op_text);
  JS_FreeValue(ctx, s.join_text);
  JS_FreeValue(ctx, s.cap_text);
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

const Method kFunctions[] = {
    // save(context): the native state pushed with its transform.
    {"save", 1,
     on_context<[](JSContext* ctx, CanvasContext& c, int, JSValueConst*) {
       DrawState kept = copied(ctx, c.state);
       kept.m = c.path.transform();
       c.stack.push_back(kept);
     }>},
    // restore(context): the last state saved taken back, its transform with it.
    {"restore", 1,
     on_context<[](JSContext* ctx, CanvasContext& c, int, JSValueConst*) {
       if (c.stack.empty()) return;
       release(ctx, c.state);
       c.state = c.stack.back();
       c.stack.pop_back();
       c.path.set_transform(c.state.m);
     }>},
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

}  // namespace

Result<void> install_state_calls(JSContext* ctx, JSValueConst pixels) {
  for (const Method& f : kFunctions) TRY(define_value(ctx, pixels, f.name, JS_NewCFunction(ctx, f.function, f.name, f.length)));
  return {};
}

}  // namespace js
