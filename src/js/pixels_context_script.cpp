// The 2D context's state and its drawing calls as native members of its context objects (see
// pixels_context.h): fillRect, a colour fillStyle or drawImage of a sprite costs the page one
// native call, with no script around it. Numbers are read as the script's unary plus reads them,
// in the order the script read them, and nothing throws for the page's sake.
#include "js/pixels_context_script.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "js/binding.h"
#include "js/pixels_context.h"
#include "js/pixels_values.h"

namespace js {
namespace {

using Solid = std::optional<std::array<double, 4>>;

// The composite operations by name, numbered as raster::Op; a name not here draws as the first.
struct NamedOp {
  std::string_view name;
  raster::Op op;
};
constexpr NamedOp kOps[] = {{"source-over", raster::Op::over},
                            {"source-in", raster::Op::in},
                            {"copy", raster::Op::copy},
                            {"lighter", raster::Op::lighter},
                            {"destination-out", raster::Op::out}};

// Colour texts' paints kept by a context before it forgets them all, of texts up to so long (no
// colour's text is longer).
constexpr std::size_t kMaxSolids = 4096;
constexpr std::size_t kLongestSolidText = 128;

// The paint of a colour text: from the context's table, else made by the script's
// `__solid(text)` (premultiplied r, g, b, a as a Float64Array, undefined for no colour). False
// with the script's exception pending.
bool solid_of(JSContext* ctx, JSValueConst self, CanvasContext& c, JSValueConst text, Solid& out) {
  std::size_t length = 0;
  const char* chars = JS_ToCStringLen(ctx, &length, text);
  if (chars == nullptr) return false;
  const std::string_view key(chars, length);
  if (auto known = c.solids.find(key); known != c.solids.end()) {
    out = known->second;
    JS_FreeCString(ctx, chars);
    return true;
  }
  Value maker(ctx, JS_GetPropertyStr(ctx, self, "__solid"));
  Value made(ctx, JS_Call(ctx, maker.get(), self, 1, &text));
  if (made.is_exception()) {
    JS_FreeCString(ctx, chars);
    return false;
  }
  std::span<const double> n = doubles_of(ctx, made.get());
  out = n.size() >= 4 ? Solid(std::array<double, 4>{n[0], n[1], n[2], n[3]}) : std::nullopt;
  if (key.size() <= kLongestSolidText) {
    if (c.solids.size() >= kMaxSolids) c.solids.clear();
    c.solids.emplace(std::string(key), out);
  }
  JS_FreeCString(ctx, chars);
  return true;
}

// ---- state properties ----

template <DrawStyle DrawState::* kStyle>
JSValue get_style(JSContext* ctx, JSValueConst self) {
  CanvasContext* c = context_of(self);
  return c == nullptr ? JS_UNDEFINED : JS_DupValue(ctx, (c->state.*kStyle).value);
}

// A colour text is taken with its paint; a text that is no colour is refused; anything else is
// kept and painted by the script at each call.
template <DrawStyle DrawState::* kStyle>
JSValue set_style(JSContext* ctx, JSValueConst self, JSValueConst value) {
  CanvasContext* c = context_of(self);
  if (c == nullptr) return JS_UNDEFINED;
  Solid solid;
  if (JS_IsString(value)) {
    if (!solid_of(ctx, self, *c, value, solid)) return JS_EXCEPTION;
    if (!solid) return JS_UNDEFINED;
  }
  DrawStyle& style = c->state.*kStyle;
  replace_held(ctx, style.value, value);
  style.solid = solid;
  return JS_UNDEFINED;
}

// A number of the state (globalAlpha, lineWidth), set only to a number `kTaken` accepts.
template <double DrawState::* kField>
JSValue get_number(JSContext* ctx, JSValueConst self) {
  CanvasContext* c = context_of(self);
  return c == nullptr ? JS_UNDEFINED : JS_NewNumber(ctx, c->state.*kField);
}

template <double DrawState::* kField, bool (*kTaken)(double)>
JSValue set_number(JSContext* ctx, JSValueConst self, JSValueConst value) {
  CanvasContext* c = context_of(self);
  double n = 0;
  if (c != nullptr && JS_IsNumber(value) && JS_ToFloat64(ctx, &n, value) == 0 && kTaken(n)) c->state.*kField = n;
  return JS_UNDEFINED;
}

bool alpha_taken(double alpha) { return alpha >= 0 && alpha <= 1; }
bool line_width_taken(double width) { return width > 0 && width != INFINITY; }

// The names lineJoin and lineCap draw by, each with the join or the cap it names (-1: none); a new
// context's are the first join's and the first cap's (miter, butt).
struct LineName {
  std::string_view name;
  int join, cap;
};
constexpr std::array<LineName, 5> kLineNames{{{"miter", static_cast<int>(raster::Join::miter), -1},
                                              {"round", static_cast<int>(raster::Join::round), static_cast<int>(raster::Cap::round)},
                                              {"bevel", static_cast<int>(raster::Join::bevel), -1},
                                              {"butt", -1, static_cast<int>(raster::Cap::butt)},
                                              {"square", -1, static_cast<int>(raster::Cap::square)}}};

template <bool kJoin>
JSValue get_line_name(JSContext* ctx, JSValueConst self) {
  CanvasContext* c = context_of(self);
  return c == nullptr ? JS_UNDEFINED : JS_DupValue(ctx, kJoin ? c->state.join_text : c->state.cap_text);
}

// Sets a style that keeps any value's text (lineJoin, lineCap, the composite operation) into
// `kept`, `take` setting what the text names; a value whose text throws is refused.
template <class Take>
JSValue keep_named(JSContext* ctx, JSValue& kept, JSValueConst value, Take take) {
  Value text(ctx, JS_ToString(ctx, value));
  if (text.is_exception()) return drop_catchable(ctx) ? JS_UNDEFINED : JS_EXCEPTION;
  std::size_t length = 0;
  const char* chars = JS_ToCStringLen(ctx, &length, text.get());
  if (chars == nullptr) return JS_EXCEPTION;
  take(std::string_view(chars, length));
  JS_FreeCString(ctx, chars);
  replace_held(ctx, kept, text.get());
  return JS_UNDEFINED;
}

// lineJoin and lineCap: any value's text is kept (one that names none of theirs draws as the
// first, miter or butt).
template <bool kJoin>
JSValue set_line_name(JSContext* ctx, JSValueConst self, JSValueConst value) {
  CanvasContext* c = context_of(self);
  if (c == nullptr) return JS_UNDEFINED;
  return keep_named(ctx, kJoin ? c->state.join_text : c->state.cap_text, value, [c](std::string_view name) {
    int which = 0;
    for (const LineName& named : kLineNames) {
      if (named.name == name) which = std::max(kJoin ? named.join : named.cap, 0);
    }
    if constexpr (kJoin) {
      c->state.join = static_cast<raster::Join>(which);
    } else {
      c->state.cap = static_cast<raster::Cap>(which);
    }
  });
}

// A stroke's shape from the state.
raster::StrokeStyle stroke_style_of(const CanvasContext& c) {
  return {c.path.half_width(c.state.line_width), c.state.join, c.state.cap, c.state.miter_limit};
}

JSValue get_operation(JSContext* ctx, JSValueConst self) {
  CanvasContext* c = context_of(self);
  return c == nullptr ? JS_UNDEFINED : JS_DupValue(ctx, c->state.op_text);
}

// Any value's text is kept (an unknown one draws as source-over).
JSValue set_operation(JSContext* ctx, JSValueConst self, JSValueConst value) {
  CanvasContext* c = context_of(self);
  if (c == nullptr) return JS_UNDEFINED;
  return keep_named(ctx, c->state.op_text, value, [c](std::string_view name) {
    c->state.op = raster::Op::over;
    for (const NamedOp& named : kOps) {
      if (named.name == name) c->state.op = named.op;
    }
  });
}

JSValue get_smoothing(JSContext* ctx, JSValueConst self) {
  CanvasContext* c = context_of(self);
  return c == nullptr ? JS_UNDEFINED : JS_NewBool(ctx, c->state.smooth);
}

JSValue set_smoothing(JSContext* ctx, JSValueConst self, JSValueConst value) {
  CanvasContext* c = context_of(self);
  if (c == nullptr) return JS_UNDEFINED;
  const int truth = JS_ToBool(ctx, value);
  if (truth < 0) return JS_EXCEPTION;
  c->state.smooth = truth > 0;
  return JS_UNDEFINED;
}

// font, textAlign and textBaseline, by their place in DrawState::texts: any value's text is kept,
// a value whose text throws is refused.
constexpr std::array<std::string_view, 3> kFirstTexts{"10px sans-serif", "start", "alphabetic"};

template <std::size_t kText>
JSValue get_text(JSContext* ctx, JSValueConst self) {
  CanvasContext* c = context_of(self);
  return c == nullptr ? JS_UNDEFINED : JS_DupValue(ctx, c->state.texts[kText]);
}

template <std::size_t kText>
JSValue set_text(JSContext* ctx, JSValueConst self, JSValueConst value) {
  CanvasContext* c = context_of(self);
  if (c == nullptr) return JS_UNDEFINED;
  Value text(ctx, JS_ToString(ctx, value));
  if (text.is_exception()) return drop_catchable(ctx) ? JS_UNDEFINED : JS_EXCEPTION;
  replace_held(ctx, c->state.texts[kText], text.get());
  return JS_UNDEFINED;
}

// Counts every change of the pixels (drawing, putImageData, clearRect, a new size), so the
// capture can tell a picture that changed from one that did not.
JSValue get_version(JSContext* ctx, JSValueConst self) {
  CanvasContext* c = context_of(self);
  return c == nullptr ? JS_UNDEFINED : JS_NewNumber(ctx, c->version);
}

constexpr int kMember = JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE;
const JSCFunctionListEntry kStateProperties[] = {
    JS_CGETSET_DEF2("fillStyle", get_style<&DrawState::fill>, set_style<&DrawState::fill>, kMember),
    JS_CGETSET_DEF2("strokeStyle", get_style<&DrawState::stroke>, set_style<&DrawState::stroke>, kMember),
    JS_CGETSET_DEF2("globalAlpha", get_number<&DrawState::alpha>, (set_number<&DrawState::alpha, alpha_taken>), kMember),
    JS_CGETSET_DEF2("globalCompositeOperation", get_operation, set_operation, kMember),
    JS_CGETSET_DEF2("lineWidth", get_number<&DrawState::line_width>, (set_number<&DrawState::line_width, line_width_taken>),
                    kMember),
    JS_CGETSET_DEF2("lineJoin", get_line_name<true>, set_line_name<true>, kMember),
    JS_CGETSET_DEF2("lineCap", get_line_name<false>, set_line_name<false>, kMember),
    JS_CGETSET_DEF2("miterLimit", get_number<&DrawState::miter_limit>, (set_number<&DrawState::miter_limit, line_width_taken>),
                    kMember),
    JS_CGETSET_DEF2("imageSmoothingEnabled", get_smoothing, set_smoothing, kMember),
    JS_CGETSET_DEF2("font", get_text<0>, set_text<0>, kMember),
    JS_CGETSET_DEF2("textAlign", get_text<1>, set_text<1>, kMember),
    JS_CGETSET_DEF2("textBaseline", get_text<2>, set_text<2>, kMember),
    JS_CGETSET_DEF2("version", get_version, nullptr, kMember),
};

// ---- drawing ----

// The paint of a style for one call. A colour's comes from the state; any other style's is made
// by the script's `__paint(style)` ({ kind, num, data } as pixels_values.h reads them, null for
// none) and kept alive in `made` while it is drawn.
struct CallPaint {
  raster::Paint paint;
  Value made;
  bool none = false;
};

// False with the script's exception pending.
bool paint_for(JSContext* ctx, JSValueConst self, const DrawStyle& style, CallPaint& out) {
  if (style.solid) {
    std::copy(style.solid->begin(), style.solid->end(), out.paint.num.begin());
    return true;
  }
  Value held = Value::dup(ctx, style.value);
  Value maker(ctx, JS_GetPropertyStr(ctx, self, "__paint"));
  JSValueConst arg = held.get();
  out.made = Value(ctx, JS_Call(ctx, maker.get(), self, 1, &arg));
  if (out.made.is_exception()) return false;
  if (!JS_IsObject(out.made.get())) {
    out.none = true;
    return true;
  }
  Value kind(ctx, JS_GetPropertyStr(ctx, out.made.get(), "kind"));
  Value num(ctx, JS_GetPropertyStr(ctx, out.made.get(), "num"));
  Value data(ctx, JS_GetPropertyStr(ctx, out.made.get(), "data"));
  if (kind.is_exception() || num.is_exception() || data.is_exception()) return false;
  double k = NAN;
  if (JS_IsNumber(kind.get())) JS_ToFloat64(ctx, &k, kind.get());
  // (the paint's arrays stay alive with the object that holds them)
  out.paint = paint_of(ctx, k, num.get(), data.get());
  return true;
}

raster::Store store_of(JSContext* ctx, const CanvasContext& c) {
  return {bytes_of(ctx, c.store), c.width, c.height, c.opaque, c.state.clip.get()};
}

raster::Blend blend_of(const CanvasContext& c) { return {c.state.op, c.state.alpha}; }

// The first `count` arguments as numbers; false with an uncatchable error pending.
template <std::size_t kCount>
bool numbers(JSContext* ctx, JSValueConst* argv, std::array<double, kCount>& out) {
  for (std::size_t i = 0; i < kCount; ++i) {
    if (!plus(ctx, argv[i], out[i])) return false;
  }
  return true;
}

// fillRect(x, y, w, h): through the transform, a turned one as a polygon.
JSValue fill_rect(JSContext* ctx, JSValueConst self, int, JSValueConst* argv) {
  CanvasContext* c = context_of(self);
  if (c == nullptr) return JS_UNDEFINED;
  CallPaint p;
  if (!paint_for(ctx, self, c->state.fill, p)) return JS_EXCEPTION;
  if (p.none) return JS_UNDEFINED;
  std::array<double, 4> n{};
  if (!numbers(ctx, argv, n)) return JS_EXCEPTION;
  if (c->path.fill_rect(store_of(ctx, *c), p.paint, blend_of(*c), n[0], n[1], n[2], n[3])) ++c->version;
  return JS_UNDEFINED;
}

// clearRect(x, y, w, h): every pixel's share the rectangle covers taken out.
JSValue clear_rect(JSContext* ctx, JSValueConst self, int, JSValueConst* argv) {
  CanvasContext* c = context_of(self);
  if (c == nullptr) return JS_UNDEFINED;
  std::array<double, 4> n{};
  if (!numbers(ctx, argv, n)) return JS_EXCEPTION;
  raster::Paint clear;
  clear.num[3] = 255;
  if (c->path.fill_rect(store_of(ctx, *c), clear, {raster::Op::out, 1}, n[0], n[1], n[2], n[3])) ++c->version;
  return JS_UNDEFINED;
}

// strokeRect(x, y, w, h): the rectangle's four sides, the current path left as it is.
JSValue stroke_rect(JSContext* ctx, JSValueConst self, int, JSValueConst* argv) {
  CanvasContext* c = context_of(self);
  if (c == nullptr) return JS_UNDEFINED;
  std::array<double, 4> n{};
  if (!numbers(ctx, argv, n)) return JS_EXCEPTION;
  CallPaint p;
  if (!paint_for(ctx, self, c->state.stroke, p)) return JS_EXCEPTION;
  if (p.none) return JS_UNDEFINED;
  if (c->path.stroke_rect(store_of(ctx, *c), p.paint, blend_of(*c), stroke_style_of(*c), n[0], n[1], n[2], n[3])) {
    ++c->version;
  }
  return JS_UNDEFINED;
}

// The fill rule fill() and clip() are given: "nonzero" when left out; no_rule for any other
// text (where a browser throws, the call does nothing), failed with an uncatchable error pending.
enum class RuleRead : std::uint8_t { read, no_rule, failed };
RuleRead rule_of(JSContext* ctx, int argc, JSValueConst* argv, raster::FillRule& rule) {
  rule = raster::FillRule::nonzero;
  if (argc < 1 || JS_IsUndefined(argv[0])) return RuleRead::read;
  Value text(ctx, JS_ToString(ctx, argv[0]));
  if (text.is_exception()) return drop_catchable(ctx) ? RuleRead::no_rule : RuleRead::failed;
  std::size_t length = 0;
  const char* chars = JS_ToCStringLen(ctx, &length, text.get());
  if (chars == nullptr) return RuleRead::failed;
  const std::string_view name(chars, length);
  RuleRead read = RuleRead::read;
  if (name == "evenodd") rule = raster::FillRule::evenodd;
  else if (name != "nonzero") read = RuleRead::no_rule;
  JS_FreeCString(ctx, chars);
  return read;
}

// fill([fillRule]): the current path by the nonzero or the even-odd rule.
JSValue fill(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
  CanvasContext* c = context_of(self);
  if (c == nullptr) return JS_UNDEFINED;
  raster::FillRule rule{};
  if (const RuleRead read = rule_of(ctx, argc, argv, rule); read != RuleRead::read) {
    return read == RuleRead::failed ? JS_EXCEPTION : JS_UNDEFINED;
  }
  CallPaint p;
  if (!paint_for(ctx, self, c->state.fill, p)) return JS_EXCEPTION;
  if (!p.none && c->path.fill(store_of(ctx, *c), p.paint, blend_of(*c), rule)) ++c->version;
  return JS_UNDEFINED;
}

// clip([fillRule]): what is drawn from now on (until the state saved before is restored) is
// limited further to the inside of the current path, anti-aliased at its edges.
JSValue clip(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
  CanvasContext* c = context_of(self);
  if (c == nullptr) return JS_UNDEFINED;
  raster::FillRule rule{};
  if (const RuleRead read = rule_of(ctx, argc, argv, rule); read != RuleRead::read) {
    return read == RuleRead::failed ? JS_EXCEPTION : JS_UNDEFINED;
  }
  const raster::Path::Filled inside = c->path.filled();
  c->state.clip = c->clips_made.clip_to(c->width, c->height, c->state.clip, inside.points, inside.sizes, rule);
  return charge_growth(ctx, *c) ? JS_UNDEFINED : JS_EXCEPTION;
}

// stroke(): each subpath's outline with its joins and caps, filled together so overlaps paint once.
JSValue stroke(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
  CanvasContext* c = context_of(self);
  if (c == nullptr) return JS_UNDEFINED;
  CallPaint p;
  if (!paint_for(ctx, self, c->state.stroke, p)) return JS_EXCEPTION;
  if (p.none) return JS_UNDEFINED;
  if (c->path.stroke(store_of(ctx, *c), p.paint, blend_of(*c), stroke_style_of(*c))) ++c->version;
  return JS_UNDEFINED;
}

// A drawImage number: unary plus, or `absent` for undefined where the call may leave it out.
bool picture_number(JSContext* ctx, JSValueConst value, double absent, double& out) {
  if (JS_IsUndefined(value)) {
    out = absent;
    return true;
  }
  return plus(ctx, value, out);
}

// drawImage(source, dx, dy[, dw, dh]) or (source, sx, sy, sw, sh, dx, dy, dw, dh): a picture
// from another 2D canvas (or this one, from a snapshot); a source of any other kind is handed to
// the script's `__notDrawn(source)`.
JSValue draw_image(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
  CanvasContext* c = context_of(self);
  JSValueConst source = argv[0];
  if (c == nullptr || !JS_IsObject(source) || JS_IsFunction(ctx, source)) return JS_UNDEFINED;
  Value held(ctx, JS_GetPropertyStr(ctx, source, "__ctx"));
  if (held.is_exception()) return JS_EXCEPTION;
  const CanvasContext* src = context_of(held.get());
  if (src == nullptr) {
    Value told(ctx, JS_GetPropertyStr(ctx, self, "__notDrawn"));
    Value done(ctx, JS_Call(ctx, told.get(), self, 1, &source));
    return done.is_exception() ? JS_EXCEPTION : JS_UNDEFINED;
  }
  const double sw0 = src->width, sh0 = src->height;
  raster::Picture pic{0, 0, sw0, sh0, 0, 0, 0, 0, {}, {}, true};
  const bool with_source = argc > 5;
  const bool read = with_source
                        ? plus(ctx, argv[1], pic.sx) && plus(ctx, argv[2], pic.sy) &&
                              picture_number(ctx, argv[3], sw0, pic.sw) && picture_number(ctx, argv[4], sh0, pic.sh) &&
                              plus(ctx, argv[5], pic.dx) && plus(ctx, argv[6], pic.dy) &&
                              picture_number(ctx, argv[7], sw0, pic.dw) && picture_number(ctx, argv[8], sh0, pic.dh)
                        : plus(ctx, argv[1], pic.dx) && plus(ctx, argv[2], pic.dy) &&
                              picture_number(ctx, argv[3], sw0, pic.dw) && picture_number(ctx, argv[4], sh0, pic.dh);
  if (!read) return JS_EXCEPTION;
  if (!std::isfinite(pic.sx + pic.sy + pic.sw + pic.sh + pic.dx + pic.dy + pic.dw + pic.dh)) return JS_UNDEFINED;
  if (pic.sw == 0 || pic.sh == 0 || pic.dw == 0 || pic.dh == 0 || src->width == 0 || src->height == 0) {
    return JS_UNDEFINED;
  }
  // negative sizes name the same rectangle from its other corner, as a browser reads them
  const auto upright = [](double& at, double& size) {
    if (size < 0) {
      at += size;
      size = -size;
    }
  };
  upright(pic.sx, pic.sw);
  upright(pic.sy, pic.sh);
  upright(pic.dx, pic.dw);
  upright(pic.dy, pic.dh);
  const std::optional<std::array<double, 6>> inv = c->path.inverse();
  if (!inv) return JS_UNDEFINED;
  pic.m = c->path.transform();
  pic.inv = *inv;
  pic.smooth = c->state.smooth;
  ++c->version;
  const raster::Store store = store_of(ctx, *c);
  std::span<const std::uint8_t> from = bytes_of(ctx, src->store);
  // a canvas drawn into itself is drawn from a snapshot
  std::vector<std::uint8_t> snapshot;
  if (src == c) {
    snapshot.assign(from.begin(), from.end());
    from = snapshot;
  }
  raster::draw_picture(store, from, src->width, src->height, pic, blend_of(*c));
  return JS_UNDEFINED;
}

struct Method {
  const char* name;
  int length;
  JSCFunction* function;
};

const Method kMethods[] = {
    {"fillRect", 4, fill_rect}, {"clearRect", 4, clear_rect}, {"strokeRect", 4, stroke_rect},
    {"fill", 0, fill},          {"stroke", 0, stroke},        {"drawImage", 9, draw_image},
    {"clip", 0, clip},
};

// defineState(proto): the state properties as accessors of the prototype given.
JSValue define_state(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  if (argc < 1 || !JS_IsObject(argv[0])) return JS_ThrowTypeError(ctx, "expected a prototype");
  if (JS_SetPropertyFunctionList(ctx, argv[0], kStateProperties, std::size(kStateProperties)) < 0) return JS_EXCEPTION;
  return JS_UNDEFINED;
}

}  // namespace

JSValue new_operation_text(JSContext* ctx) { return JS_NewStringLen(ctx, kOps[0].name.data(), kOps[0].name.size()); }

JSValue new_join_text(JSContext* ctx) { return JS_NewStringLen(ctx, kLineNames[0].name.data(), kLineNames[0].name.size()); }

std::array<JSValue, 3> new_texts(JSContext* ctx) {
  std::array<JSValue, 3> texts{};
  for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = JS_NewStringLen(ctx, kFirstTexts[i].data(), kFirstTexts[i].size());
  return texts;
}

JSValue new_cap_text(JSContext* ctx) { return JS_NewStringLen(ctx, kLineNames[3].name.data(), kLineNames[3].name.size()); }

Result<void> install_context_calls(JSContext* ctx, JSValueConst pixels) {
  Value calls(ctx, JS_NewObject(ctx));
  if (calls.is_exception()) return std::unexpected(exception_text(ctx));
  for (const Method& m : kMethods) TRY(define_value(ctx, calls.get(), m.name, JS_NewCFunction(ctx, m.function, m.name, m.length)));
  TRY(define_value(ctx, pixels, "contextCalls", calls.release()));
  return define_value(ctx, pixels, "defineState", JS_NewCFunction(ctx, define_state, "defineState", 1));
}

}  // namespace js
