// Internal to js: the native part of a page's 2D context object (pixels_path_script.cpp makes it,
// pixels_context_script.cpp works on it). It holds what every drawing call reads, so a fillRect or
// a colour fillStyle costs the page one native call: the current path and its transform, the fill
// and stroke styles with the paints of colour texts, globalAlpha, the composite operation, the line
// width, joins, caps and miter limit, smoothing, the font and text placing as set, the clip, the
// pixel store and the count of changes, and the stack save() pushes them on.
// The values it holds are marked for the engine's collector and freed with the object.
#pragma once

#include <qjs/quickjs.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "raster/raster.h"
#include "raster/bands.h"
#include "raster/path.h"

namespace js {

// A fill or stroke style as the page set it, and the paint of a colour text (premultiplied r, g,
// b, a 0..255); without it the script makes the paint for each call (a gradient, a pattern).
struct DrawStyle {
  JSValue value = JS_UNDEFINED;
  std::optional<std::array<double, 4>> solid;
};

// What save() keeps and restore() gives back of the native part.
struct DrawState {
  DrawStyle fill, stroke;
  double alpha = 1;
  JSValue op_text = JS_UNDEFINED;  // globalCompositeOperation as set
  raster::Op op = raster::Op::over;
  double line_width = 1;
  JSValue join_text = JS_UNDEFINED, cap_text = JS_UNDEFINED;  // lineJoin and lineCap as set
  raster::Join join = raster::Join::miter;
  raster::Cap cap = raster::Cap::butt;
  double miter_limit = 10;
  bool smooth = true;
  // font, textAlign and textBaseline as set (kept and saved; no text is drawn by them)
  std::array<JSValue, 3> texts{JS_UNDEFINED, JS_UNDEFINED, JS_UNDEFINED};
  std::array<double, 6> m{1, 0, 0, 1, 0, 0};  // the transform when saved (the path holds the current one)
  // What clip() left drawable (none: the whole store), shared by the states saved with it.
  std::shared_ptr<const raster::Clip> clip;
};

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

struct CanvasContext {
  raster::Path path;
  DrawState state;
  std::vector<DrawState> stack;
  JSValue store = JS_UNDEFINED;  // the Uint8ClampedArray of pixels
  std::uint32_t width = 0, height = 0;
  bool opaque = false;
  double version = 0;  // every change of the pixels counts one
  // The paints of colour texts met before (none for a text that is no colour).
  std::unordered_map<std::string, std::optional<std::array<double, 4>>, TextHash, std::equal_to<>> solids;
  // The clips clip() made last, taken again for the same path within the same clip.
  raster::ClipsMade clips_made;
  // Large calls are drawn in bands while any context lives.
  raster::BandsHold bands;
  // What its page's memory was charged for it (charge_growth).
  std::size_t charged = 0;
};

// `held` takes a reference to `value` and lets go of the one it had.
inline void replace_held(JSContext* ctx, JSValue& held, JSValueConst value) {
  JSValue old = held;
  held = JS_DupValue(ctx, value);
  JS_FreeValue(ctx, old);
}

// Charges the page's memory (js/page_memory.h) for what the context holds natively beyond what it
// was charged for: itself, its path's points, its saved states and its clips' masks. False, with
// the engine's out-of-memory error thrown into the page, when the page memory refuses.
bool charge_growth(JSContext* ctx, CanvasContext& c);

// The context a value made by KRPixels.context is; null for any other value.
CanvasContext* context_of(JSValueConst value);

// Every value a context holds, each reference once: for marking and for freeing.
template <class Visit>
void each_held_value(CanvasContext& c, Visit visit) {
  const auto state_values = [&](DrawState& s) {
    visit(s.fill.value);
    visit(s.stroke.value);
    visit(s.op_text);
    visit(s.join_text);
    visit(s.cap_text);
    for (JSValue& text : s.texts) visit(text);
  };
  state_values(c.state);
  for (DrawState& s : c.stack) state_values(s);
  visit(c.store);
}

}  // namespace js
