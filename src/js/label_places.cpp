#include "js/label_places.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "js/binding.h"
#include "js/style_colours.h"

namespace js {
namespace {

// The names KRPlaces.moved reads and writes, made once for the function that uses them and let
// go with it.
struct PlaceNames {
  explicit PlaceNames(JSContext* ctx) : rt(JS_GetRuntime(ctx)) {
    for (std::size_t k = 0; k < kCount; ++k) atoms[k] = JS_NewAtom(ctx, kNames[k]);
  }
  ~PlaceNames() {
    for (const JSAtom atom : atoms) JS_FreeAtomRT(rt, atom);
  }
  PlaceNames(const PlaceNames&) = delete;
  PlaceNames& operator=(const PlaceNames&) = delete;

  enum : std::size_t {
    kPlacedAt, kPw, kPh, kLeft, kTop, kArranged, kArrangedWith, kSt, kLoose, kRight, kBottom, kEdgesFor, kAvail, kM,
    kMaxFor, kMaxAny, kMaxW, kMinFor, kMinW, kW, kH, kX, kY, kLook, kTranslate, kTranslated, kTransform, kPrev,
    kRestyled, kKids, kDisplay, kShrink, kCbW, kCbH, kHFix, kWFix, kSizeFree, kLines, kRun, kItems, kText, kWidth,
    kPre, kLineH, kP, kB, kPlaced, kWord, kItem, kPiece, kCount
  };
  static constexpr const char* kNames[kCount] = {
      "placedAt", "pw",     "ph",   "left", "top",    "arranged", "arrangedWith", "st",        "loose",
      "right",    "bottom", "edgesFor", "avail", "m", "maxFor",   "maxAny",       "maxW",      "minFor",
      "minW",     "w",      "h",    "x",    "y",      "__look",   "translate",    "translated", "transform",
      "prev",     "restyled", "kids", "display", "shrink", "cbW", "cbH",          "hFix",      "wFix",
      "sizeFree", "lines",  "run",  "items", "text",  "width",    "pre",          "lineH",     "p",
      "b",        "placed", "word", "item", "piece"};
  JSRuntime* rt;
  JSAtom atoms[kCount];
};

// A field's value, owned.
Value field(JSContext* c, JSValueConst object, const PlaceNames& n, std::size_t name) {
  return Value(c, JS_GetProperty(c, object, n.atoms[name]));
}

// A value as a number; none where it is not one.
std::optional<double> number_of(JSContext* c, JSValueConst v) {
  double d = 0;
  if (!JS_IsNumber(v) || JS_ToFloat64(c, &d, v) != 0) return std::nullopt;
  return d;
}

std::optional<double> number_field(JSContext* c, JSValueConst object, const PlaceNames& n, std::size_t name) {
  Value v = field(c, object, n, name);
  return number_of(c, v.get());
}

// Element k of a list as a number; none where it is not one.
std::optional<double> number_at(JSContext* c, JSValueConst list, std::uint32_t k) {
  Value v(c, JS_GetPropertyUint32(c, list, k));
  return number_of(c, v.get());
}

// A place property's plain pixels: none where it is not written (has is false), the number where
// it is plain pixels or a plain percentage of `basis` (the holder's inner width or height); false
// where it is written otherwise (the script reads it its own way).
bool plain_place(JSContext* c, JSValueConst v, double basis, bool& has, double& out) {
  has = false;
  if (JS_IsUndefined(v)) return true;
  if (!JS_IsString(v)) return false;
  std::size_t length = 0;
  const char* text = JS_ToCStringLen(c, &length, v);
  if (text == nullptr) return false;
  const std::optional<double> number = read_plain_place(std::string_view(text, length), basis);
  JS_FreeCString(c, text);
  if (!number) return false;
  has = true;
  out = *number;
  return true;
}

// The script's parts a damage number's text put on its line again takes (KRPlaces.moved's
// `retext`: wordsOf, oneLineOf, TextEntry's prototype, Arranged and its prototype).
struct RetextParts {
  JSValueConst words_of, one_line_of, entry, arranged, arranged_proto;
};

// A box made again over its new text placed as retextLoose places it: what it writes besides
// its place and size.
struct Retexted {
  Value prev, edges_for, m, p, b, word, width, item_st, run, lines, prev_h;
  double avail = 0, cbw = 0, line_h = 0, height = 0;
};

// What placing one box again comes to: kept as it is, placed at (x, y) at its size w x h (with
// the translate read for its look, where it read one, and where made again over its new text
// what that writes), or left to the script.
struct Placing {
  enum Kind { kKept, kPlaced, kLeft } kind = kLeft;
  double x = 0, y = 0, w = 0, h = 0;
  bool read_width = false;  // its max-content width, as maxW gives it, read its containing width
  std::optional<std::array<double, 4>> translate;  // read anew: kept with the look
  Value box, at, st, look, transform;
  std::optional<Retexted> retexted;
};

// A value that is a boolean and true.
bool is_true(JSContext* c, JSValueConst v) { return JS_IsBool(v) && JS_ToBool(c, v); }

// A value that is a string and `text`.
bool is_text(JSContext* c, JSValueConst v, std::string_view text) {
  if (!JS_IsString(v)) return false;
  std::size_t length = 0;
  const char* chars = JS_ToCStringLen(c, &length, v);
  if (chars == nullptr) return false;
  const bool same = std::string_view(chars, length) == text;
  JS_FreeCString(c, chars);
  return same;
}

// Element 0 of a list of one element, owned; undefined where it is not one.
Value only_element(JSContext* c, JSValueConst list) {
  std::int64_t length = 0;
  if (!JS_IsArray(list) || JS_GetLength(c, list, &length) < 0 || length != 1) return Value(c, JS_UNDEFINED);
  return Value(c, JS_GetPropertyUint32(c, list, 0));
}

// A box's place as movedLoose reads it from its style: each side in pixels, none where it is not
// written.
struct Sides {
  std::optional<double> left, top, right, bottom;
};

// Style s's place read as movedLoose reads it (pixelsIn) in a holder of inner width pw and
// height ph: false where a side is written otherwise than in plain pixels or a plain percentage
// (the script reads it its own way), or where both sides of an axis are (the box no longer
// shrinks, or its height is fixed).
bool sides_of(JSContext* c, const PlaceNames& n, JSValueConst s, double pw, double ph, Sides& out) {
  const std::size_t names[4] = {PlaceNames::kLeft, PlaceNames::kTop, PlaceNames::kRight, PlaceNames::kBottom};
  std::optional<double>* sides[4] = {&out.left, &out.top, &out.right, &out.bottom};
  for (std::size_t k = 0; k < 4; ++k) {
    Value v = field(c, s, n, names[k]);
    if (JS_IsUndefined(v.get())) continue;
    bool has = false;
    double pixels = 0;
    if (!plain_place(c, v.get(), k % 2 == 0 ? pw : ph, has, pixels)) return false;
    *sides[k] = pixels;
  }
  return !(out.left && out.right) && !(out.top && out.bottom);
}

// The width available to a box placed by `sides` in a holder of inner width pw, as placeAbs
// works it out (pw - (left || 0) - (right || 0)).
double avail_of(const Sides& sides, double pw) {
  const auto or_none = [](const std::optional<double>& side) { return side && *side != 0 ? *side : 0; };
  return pw - or_none(sides.left) - or_none(sides.right);
}

// A box's margins (top, right, bottom, left) read from its list m; false where one is not a
// number.
bool margins_of(JSContext* c, JSValueConst m, std::array<double, 4>& out) {
  if (!JS_IsArray(m)) return false;
  for (std::uint32_t k = 0; k < 4; ++k) {
    const std::optional<double> v = number_at(c, m, k);
    if (!v) return false;
    out[k] = *v;
  }
  return true;
}

// Box `a` of style `s` with margins m and size w x h, placed by `sides`, placed as placeLoose
// places it in a holder of inner width pw and height ph and borders top and left: `out` placed
// there, or left where its translate can't be read here.
void place_loose(JSContext* c, const PlaceNames& n, Placing& out, Value a, Value at, Value s, const Sides& sides,
                 const std::array<double, 4>& m, double w, double h, double pw, double ph, double top, double left) {
  double x = sides.left ? left + *sides.left + m[3] : sides.right ? left + pw - *sides.right - w - m[1] : left + m[3];
  double y = sides.top ? top + *sides.top + m[0] : sides.bottom ? top + ph - *sides.bottom - h - m[2] : top + m[0];
  Value look = field(c, s.get(), n, PlaceNames::kLook);
  if (!JS_IsObject(look.get())) return;
  Value translate = field(c, look.get(), n, PlaceNames::kTranslate);
  Value translated = field(c, look.get(), n, PlaceNames::kTranslated);
  Value transform = field(c, s.get(), n, PlaceNames::kTransform);
  if (translate.is_exception() || translated.is_exception() || transform.is_exception()) return;
  std::array<double, 4> sums{};
  if (!JS_IsNull(translate.get()) && JS_IsStrictEqual(c, translated.get(), transform.get())) {
    if (!JS_IsArray(translate.get())) return;
    for (std::uint32_t k = 0; k < 4; ++k) {
      const std::optional<double> v = number_at(c, translate.get(), k);
      if (!v) return;
      sums[k] = *v;
    }
  } else {
    // (translateOf's plain translates read anew)
    if (!JS_IsString(transform.get())) return;
    std::size_t length = 0;
    const char* text = JS_ToCStringLen(c, &length, transform.get());
    if (text == nullptr) return;
    out.translate = read_plain_translates(std::string_view(text, length));
    JS_FreeCString(c, text);
    if (!out.translate) return;
    sums = *out.translate;
  }
  x += sums[0] * w + sums[2];
  y += sums[1] * h + sums[3];
  out.kind = Placing::kPlaced;
  out.x = x;
  out.y = y;
  out.w = w;
  out.h = h;
  out.box = std::move(a);
  out.at = std::move(at);
  out.st = std::move(s);
  out.look = std::move(look);
  out.transform = std::move(transform);
}

// Box `a`, placed last by the record `at` (its holder's size and borders the same), made again
// over its new text since (its box before `a.prev`, arranged as at says), as arrangeAbs places it
// with retextLoose where its new text is one word on the one line of the box before, as high
// (lineAgainAt, lineOver and oneWordLine's steps): `out` placed with what that writes, or left to
// the script. Only reads, but for wordsOf's and oneLineOf's calls, which keep what they made.
void retexted_of(JSContext* c, const PlaceNames& n, Placing& out, Value a, Value at, JSValueConst arranged,
                 JSValueConst was, double pw, double ph, double top, double left, JSValueConst any_width,
                 const RetextParts& parts) {
  if (!JS_IsNull(was) || !JS_IsObject(arranged)) return;
  Value at_st = field(c, at.get(), n, PlaceNames::kSt);
  if (!JS_IsNull(at_st.get()) || !is_true(c, field(c, at.get(), n, PlaceNames::kLoose).get())) return;
  Value prev = field(c, a.get(), n, PlaceNames::kPrev);
  if (!JS_IsObject(prev.get())) return;
  Value before = field(c, prev.get(), n, PlaceNames::kArrangedWith);
  if (!JS_IsStrictEqual(c, before.get(), arranged)) return;
  // retextLoose's steps, in its order
  Value s = field(c, a.get(), n, PlaceNames::kSt);
  if (!JS_IsObject(s.get())) return;
  Value edges_for = field(c, prev.get(), n, PlaceNames::kEdgesFor);
  const std::optional<double> edges_width = number_of(c, edges_for.get());
  if (!(edges_width && *edges_width == pw) && !JS_IsStrictEqual(c, edges_for.get(), any_width)) return;
  Sides sides;
  if (!sides_of(c, n, s.get(), pw, ph, sides)) return;
  const double avail = avail_of(sides, pw);
  // lineAgainAt's and lineOver's
  Value restyled = field(c, a.get(), n, PlaceNames::kRestyled);
  if (!JS_IsBool(restyled.get()) || JS_ToBool(c, restyled.get())) return;
  Value kids = field(c, a.get(), n, PlaceNames::kKids);
  Value run = only_element(c, kids.get());
  if (!JS_IsObject(run.get()) || !is_true(c, field(c, run.get(), n, PlaceNames::kRun).get())) return;
  if (!is_text(c, field(c, a.get(), n, PlaceNames::kDisplay).get(), "block")) return;
  const int instance = JS_IsInstanceOf(c, arranged, parts.arranged);
  if (instance <= 0 || !is_true(c, field(c, arranged, n, PlaceNames::kShrink).get())) return;
  const std::optional<double> was_cbw = number_field(c, arranged, n, PlaceNames::kCbW);
  if (!was_cbw || *was_cbw != pw || !JS_IsNull(field(c, arranged, n, PlaceNames::kCbH).get()) ||
      !JS_IsNull(field(c, a.get(), n, PlaceNames::kHFix).get()) ||
      !JS_IsNull(field(c, a.get(), n, PlaceNames::kWFix).get()) ||
      !JS_IsNull(field(c, arranged, n, PlaceNames::kHFix).get()) ||
      !JS_IsNull(field(c, arranged, n, PlaceNames::kWFix).get())) {
    return;
  }
  Value look = field(c, s.get(), n, PlaceNames::kLook);
  if (!JS_IsObject(look.get()) || !is_true(c, field(c, look.get(), n, PlaceNames::kSizeFree).get())) return;
  Value old = only_element(c, field(c, prev.get(), n, PlaceNames::kKids).get());
  if (!JS_IsObject(old.get())) return;
  Value old_lines = field(c, old.get(), n, PlaceNames::kLines);
  std::int64_t line_count = 0;
  if (!JS_IsArray(old_lines.get()) || JS_GetLength(c, old_lines.get(), &line_count) < 0 || line_count != 1) return;
  Value item = only_element(c, field(c, run.get(), n, PlaceNames::kItems).get());
  if (!JS_IsObject(item.get())) return;
  Value text = field(c, item.get(), n, PlaceNames::kText);
  Value item_st = field(c, item.get(), n, PlaceNames::kSt);
  if (!JS_IsString(text.get()) || !JS_IsObject(item_st.get())) return;
  JSValueConst args[2] = {text.get(), item_st.get()};
  Value words(c, JS_Call(c, parts.words_of, JS_UNDEFINED, 2, args));
  Value word = only_element(c, words.get());
  if (!JS_IsObject(word.get())) return;
  Value width = field(c, word.get(), n, PlaceNames::kWidth);
  const std::optional<double> line_w = number_of(c, width.get());
  if (!line_w || is_text(c, field(c, word.get(), n, PlaceNames::kText).get(), " ")) return;
  Value m = field(c, prev.get(), n, PlaceNames::kM);
  Value p = field(c, prev.get(), n, PlaceNames::kP);
  Value b = field(c, prev.get(), n, PlaceNames::kB);
  if (!JS_IsArray(m.get()) || !JS_IsArray(p.get()) || !JS_IsArray(b.get())) return;
  const std::optional<double> p1 = number_at(c, p.get(), 1), p3 = number_at(c, p.get(), 3),
                              b1 = number_at(c, b.get(), 1), b3 = number_at(c, b.get(), 3);
  if (!p1 || !p3 || !b1 || !b3) return;
  const double edge_w = *p1 + *p3 + *b1 + *b3;  // (lineOver's ph)
  // oneWordLine's, with its text's and its box's line heights as their looks hold them
  Value item_look = field(c, item_st.get(), n, PlaceNames::kLook);
  if (!JS_IsObject(item_look.get())) return;
  Value item_text = field(c, item_look.get(), n, PlaceNames::kText);
  if (!JS_IsObject(item_text.get())) return;
  Value pre = field(c, item_text.get(), n, PlaceNames::kPre);
  const std::optional<double> line_h = number_field(c, item_text.get(), n, PlaceNames::kLineH);
  if (!JS_IsBool(pre.get()) || JS_ToBool(c, pre.get()) || !line_h) return;
  std::optional<double> own = line_h;
  if (!JS_IsStrictEqual(c, item_st.get(), s.get())) {
    Value box_text = field(c, look.get(), n, PlaceNames::kText);
    if (!JS_IsObject(box_text.get())) return;
    own = number_field(c, box_text.get(), n, PlaceNames::kLineH);
    if (!own) return;
  }
  const double height = *line_h > *own ? *line_h : *own;
  const std::optional<double> old_h = number_field(c, old.get(), n, PlaceNames::kH);
  Value prev_h = field(c, prev.get(), n, PlaceNames::kH);
  const std::optional<double> h = number_of(c, prev_h.get());
  if (!old_h || *old_h != height || !h) return;
  std::array<double, 4> margins{};
  if (!margins_of(c, m.get(), margins)) return;
  JSValue height_value = JS_NewNumber(c, height);
  Value lines(c, JS_Call(c, parts.one_line_of, JS_UNDEFINED, 1, &height_value));
  if (!JS_IsArray(lines.get())) return;
  place_loose(c, n, out, std::move(a), std::move(at), std::move(s), sides, margins, *line_w + edge_w, *h, pw, ph, top,
              left);
  if (out.kind != Placing::kPlaced) return;
  Retexted r;
  r.prev = std::move(prev);
  r.edges_for = std::move(edges_for);
  r.m = std::move(m);
  r.p = std::move(p);
  r.b = std::move(b);
  r.word = std::move(word);
  r.width = std::move(width);
  r.item_st = std::move(item_st);
  r.run = std::move(run);
  r.lines = std::move(lines);
  r.prev_h = std::move(prev_h);
  r.avail = avail;
  r.cbw = pw;
  r.line_h = *line_h;
  r.height = height;
  out.retexted = std::move(r);
}

// Box `a` as arrangeAbs takes it in a holder of inner width pw and height ph with borders top and
// left: kept, placed again as movedLoose and placeLoose place it (or, where `retext` is given,
// made again over its new text and placed as retextLoose places it), or left to the script. Only
// reads (a getter may run the page's script, so nothing is written before everything is read).
Placing placing_of(JSContext* c, const PlaceNames& n, Value a, double pw, double ph, double top, double left,
                   JSValueConst any_width, const RetextParts* retext) {
  Placing out;
  if (!JS_IsObject(a.get())) return out;
  Value at = field(c, a.get(), n, PlaceNames::kPlacedAt);
  if (!JS_IsObject(at.get())) return out;
  const std::optional<double> at_pw = number_field(c, at.get(), n, PlaceNames::kPw);
  const std::optional<double> at_ph = number_field(c, at.get(), n, PlaceNames::kPh);
  const std::optional<double> at_left = number_field(c, at.get(), n, PlaceNames::kLeft);
  const std::optional<double> at_top = number_field(c, at.get(), n, PlaceNames::kTop);
  if (!at_pw || !at_ph || !at_left || !at_top || *at_pw != pw || *at_ph != ph || *at_left != left || *at_top != top) {
    return out;
  }
  Value arranged = field(c, at.get(), n, PlaceNames::kArranged);
  Value was = field(c, a.get(), n, PlaceNames::kArrangedWith);
  if (arranged.is_exception() || was.is_exception()) return out;
  if (!JS_IsStrictEqual(c, arranged.get(), was.get())) {
    if (retext != nullptr) {
      retexted_of(c, n, out, std::move(a), std::move(at), arranged.get(), was.get(), pw, ph, top, left, any_width,
                  *retext);
    }
    return out;
  }
  Value at_st = field(c, at.get(), n, PlaceNames::kSt);
  Value s = field(c, a.get(), n, PlaceNames::kSt);
  if (at_st.is_exception() || s.is_exception()) return out;
  if (JS_IsStrictEqual(c, at_st.get(), s.get())) {
    out.kind = Placing::kKept;
    return out;
  }
  if (!JS_IsNull(at_st.get()) || !JS_IsObject(s.get()) || !JS_IsObject(was.get())) return out;
  Value loose = field(c, at.get(), n, PlaceNames::kLoose);
  if (!JS_IsBool(loose.get()) || !JS_ToBool(c, loose.get())) return out;
  // movedLoose's steps, in its order
  Value edges_for = field(c, a.get(), n, PlaceNames::kEdgesFor);
  const std::optional<double> edges_width = number_of(c, edges_for.get());
  if (!(edges_width && *edges_width == pw) && !JS_IsStrictEqual(c, edges_for.get(), any_width)) return out;
  Sides sides;
  if (!sides_of(c, n, s.get(), pw, ph, sides)) return out;
  const std::optional<double> was_avail = number_field(c, was.get(), n, PlaceNames::kAvail);
  if (!was_avail) return out;
  const double avail = avail_of(sides, pw);
  std::array<double, 4> m{};
  if (!margins_of(c, field(c, a.get(), n, PlaceNames::kM).get(), m)) return out;
  if (avail != *was_avail) {
    // shrunkAlike, with maxW's and minW's answers as kept for this width alone
    const double mar = m[1] + m[3];
    const std::optional<double> max_for = number_field(c, a.get(), n, PlaceNames::kMaxFor);
    Value max_any = field(c, a.get(), n, PlaceNames::kMaxAny);
    const std::optional<double> most = number_field(c, a.get(), n, PlaceNames::kMaxW);
    if (!max_for || *max_for != pw || !most) return out;
    out.read_width = !JS_IsBool(max_any.get()) || !JS_ToBool(c, max_any.get());
    const double a_w = avail, b_w = *was_avail;
    if (!(*most + mar <= (a_w < b_w ? a_w : b_w))) {
      const double room = (a_w > b_w ? a_w : b_w) - mar;
      if (!(room < *most)) return out;
      const std::optional<double> min_for = number_field(c, a.get(), n, PlaceNames::kMinFor);
      const std::optional<double> least = number_field(c, a.get(), n, PlaceNames::kMinW);
      if (!min_for || *min_for != pw || !least || !(room <= *least)) return out;
    }
  }
  const std::optional<double> w = number_field(c, was.get(), n, PlaceNames::kW);
  const std::optional<double> h = number_field(c, was.get(), n, PlaceNames::kH);
  if (!w || !h) return out;
  place_loose(c, n, out, std::move(a), std::move(at), std::move(s), sides, m, *w, *h, pw, ph, top, left);
  return out;
}

// Writes what retexted_of found besides the place, as lineOver, oneWordLine and lineAgainAt write
// it (the word's entry and the record of what it was arranged with made on the script's
// prototypes, their fields in the order the script's constructors set them); false where a write
// failed (the exception pending).
bool retext(JSContext* c, const PlaceNames& n, Placing& p, const RetextParts& parts) {
  Retexted& r = *p.retexted;
  const JSValueConst box = p.box.get();
  const auto set = [&](JSValueConst object, std::size_t name, JSValue value) {
    return JS_SetProperty(c, object, n.atoms[name], value) >= 0;
  };
  if (!set(box, PlaceNames::kEdgesFor, r.edges_for.release()) || !set(box, PlaceNames::kM, r.m.release()) ||
      !set(box, PlaceNames::kP, r.p.release()) || !set(box, PlaceNames::kB, r.b.release())) {
    return false;
  }
  Value entry(c, JS_NewObjectProto(c, parts.entry));
  if (entry.is_exception()) return false;
  const JSValueConst e = entry.get();
  if (!set(e, PlaceNames::kWord, r.word.release()) || !set(e, PlaceNames::kSt, r.item_st.release()) ||
      !set(e, PlaceNames::kItem, JS_NewInt32(c, 0)) || !set(e, PlaceNames::kPiece, JS_NewInt32(c, 0)) ||
      !set(e, PlaceNames::kW, r.width.release()) || !set(e, PlaceNames::kH, JS_NewNumber(c, r.line_h)) ||
      !set(e, PlaceNames::kX, JS_NewInt32(c, 0)) || !set(e, PlaceNames::kY, JS_NewNumber(c, (r.height - r.line_h) / 2))) {
    return false;
  }
  JSValue one[1] = {entry.release()};
  if (!set(r.run.get(), PlaceNames::kPlaced, JS_NewArrayFrom(c, 1, one)) ||
      !set(r.run.get(), PlaceNames::kLines, r.lines.release()) ||
      !set(r.run.get(), PlaceNames::kH, JS_NewNumber(c, r.height)) ||
      !set(box, PlaceNames::kW, JS_NewNumber(c, p.w)) || !set(box, PlaceNames::kH, r.prev_h.release()) ||
      !set(box, PlaceNames::kPrev, JS_NULL)) {
    return false;
  }
  Value done(c, JS_NewObjectProto(c, parts.arranged_proto));
  if (done.is_exception()) return false;
  const JSValueConst d = done.get();
  if (!set(d, PlaceNames::kAvail, JS_NewNumber(c, r.avail)) || !set(d, PlaceNames::kCbW, JS_NewNumber(c, r.cbw)) ||
      !set(d, PlaceNames::kShrink, JS_TRUE) || !set(d, PlaceNames::kW, JS_NewNumber(c, p.w)) ||
      !set(d, PlaceNames::kH, JS_NewNumber(c, p.h))) {
    return false;
  }
  return set(box, PlaceNames::kArrangedWith, JS_DupValue(c, d)) &&
         set(p.at.get(), PlaceNames::kArranged, done.release());
}

// Writes what placing_of found; false where a write failed (the exception pending).
bool place(JSContext* c, const PlaceNames& n, Placing& p) {
  if (p.translate) {
    std::array<JSValue, 4> values;
    for (std::size_t k = 0; k < 4; ++k) values[k] = JS_NewNumber(c, (*p.translate)[k]);
    if (JS_SetProperty(c, p.look.get(), n.atoms[PlaceNames::kTranslate], JS_NewArrayFrom(c, 4, values.data())) < 0 ||
        JS_SetProperty(c, p.look.get(), n.atoms[PlaceNames::kTranslated], p.transform.release()) < 0) {
      return false;
    }
  }
  const std::pair<std::size_t, double> fields[] = {
      {PlaceNames::kW, p.w}, {PlaceNames::kH, p.h}, {PlaceNames::kX, p.x}, {PlaceNames::kY, p.y}};
  for (const auto& [name, v] : fields) {
    if (JS_SetProperty(c, p.box.get(), n.atoms[name], JS_NewNumber(c, v)) < 0) return false;
  }
  return JS_SetProperty(c, p.at.get(), n.atoms[PlaceNames::kSt], p.st.release()) >= 0;
}

// The names KRPlaces.walked reads and writes.
struct WalkNames {
  explicit WalkNames(JSContext* ctx) : rt(JS_GetRuntime(ctx)) {
    for (std::size_t k = 0; k < kCount; ++k) atoms[k] = JS_NewAtom(ctx, kNames[k]);
  }
  ~WalkNames() {
    for (const JSAtom atom : atoms) JS_FreeAtomRT(rt, atom);
  }
  WalkNames(const WalkNames&) = delete;
  WalkNames& operator=(const WalkNames&) = delete;

  enum : std::size_t {
    kNodeType, kGen, kBox, kCh, kAbsolute, kUnder, kStyleFrom, kStyle, kSt, kBoxItems, kEscaping, kLength, kUnplaced,
    kBaseGen, kFrom, kPlaced, kInline, kStored, kLook, kPlaceNames, kLeft, kTop, kRight, kBottom, kTransform, kMovedIn,
    kPlacedAt, kAbs, kChildNodes, kAtom, kKids, kRun, kItems, kKind, kText, kData, kUnplacedOf, kDisplay, kPrev,
    kBefore, kEl, kPositioned, kCount
  };
  static constexpr const char* kNames[kCount] = {
      "nodeType", "__gen",   "__box",   "__ch",      "absolute", "__under", "__styleFrom", "__style",
      "st",       "__boxItems", "escaping", "length", "__unplaced", "gen",   "from",        "placed",
      "__inline", "__p",     "__look",  "placeNames", "left",    "top",     "right",       "bottom",
      "transform", "movedIn", "placedAt", "abs",   "childNodes", "atom",   "kids",    "run",
      "items",    "kind",    "text",    "data",      "unplaced", "display", "prev",   "__before",
      "el",       "positioned"};
  JSRuntime* rt;
  JSAtom atoms[kCount];
};

Value field(JSContext* c, JSValueConst object, const WalkNames& n, std::size_t name) {
  return Value(c, JS_GetProperty(c, object, n.atoms[name]));
}

// The mark of an element whose own inline style changed in its place alone (host/page.js's
// CHANGED.PLACE).
constexpr double kPlaceMark = 32;
// (and CHANGED.CHILDREN: its list of children)
constexpr double kChildrenMark = 4;

// Whether a value is a text the overlay's placeFrom puts in a style as it is: a string, not empty,
// whose first character is neither an i (inherit) nor a blank or control character.
bool plain_start(JSContext* c, JSValueConst v) {
  if (!JS_IsString(v)) return false;
  std::size_t length = 0;
  const char* text = JS_ToCStringLen(c, &length, v);
  if (text == nullptr) return false;
  const auto first = static_cast<unsigned char>(length > 0 ? text[0] : 0);
  JS_FreeCString(c, text);
  return length > 0 && first != 'i' && first != 'I' && first > 32;
}

// The script's prototypes a box made again over its new text is made on (KRPlaces.walked's
// `retext`: Box's, Run's and TextItem's).
struct WalkParts {
  JSValueConst box, run, item;
};

// A box made again over an element's new text, as textAgain makes it: the text's node and its
// data, whether it shows (holds more than blanks), the style its run is in, and whether the text
// is the one the kept box holds (the kept box is its box again).
struct TextAgain {
  Value text, data, inside, display;
  bool shown = false, same = false, text_marked = false;
};

// A child the overlay's walk moves as it is (its place alone written, its style kept over it):
// what it writes, and where its text alone was put out for another too, its box made again.
struct Walked {
  Value child, kept, placed, look, left, top, right, bottom, transform, placed_at;
  double held = 0;
  std::optional<TextAgain> again;
};

std::optional<Walked> moved_alone_of(JSContext* c, const WalkNames& n, Value child, Value kept, JSValueConst style,
                                     JSValueConst st, JSValueConst generation);

// Child `child` of the element the walk is at (`el`, styled `st`, its boxes held by `holder`'s
// list, as items of its own or not, `items`) as the walk's second way takes it (moved_alone_of);
// none where it isn't so. Only reads.
std::optional<TextAgain> text_again_of(JSContext* c, const WalkNames& n, JSValueConst child, JSValueConst kept);

std::optional<Walked> walked_of(JSContext* c, const WalkNames& n, Value child, JSValueConst el, JSValueConst st,
                                bool items, JSValueConst generation, bool retext) {
  if (!JS_IsObject(child.get())) return std::nullopt;
  const std::optional<double> type = number_of(c, field(c, child.get(), n, WalkNames::kNodeType).get());
  const std::optional<double> ch = number_of(c, field(c, child.get(), n, WalkNames::kCh).get());
  // (its place alone written, or that and its text put out for another where `retext`)
  const bool texted = retext && ch && *ch == kPlaceMark + kChildrenMark;
  if (!type || *type != 1 || !ch || (*ch != kPlaceMark && !texted)) return std::nullopt;
  Value gen = field(c, child.get(), n, WalkNames::kGen);
  if (!JS_IsStrictEqual(c, gen.get(), generation)) return std::nullopt;
  Value kept = field(c, child.get(), n, WalkNames::kBox);
  if (!JS_IsObject(kept.get())) return std::nullopt;
  Value absolute = field(c, kept.get(), n, WalkNames::kAbsolute);
  if (!JS_IsBool(absolute.get()) || !JS_ToBool(c, absolute.get())) return std::nullopt;
  Value under = field(c, child.get(), n, WalkNames::kUnder);
  Value from = field(c, child.get(), n, WalkNames::kStyleFrom);
  Value style = field(c, child.get(), n, WalkNames::kStyle);
  Value kept_st = field(c, kept.get(), n, WalkNames::kSt);
  if (!JS_IsStrictEqual(c, under.get(), el) || !JS_IsStrictEqual(c, from.get(), st) ||
      !JS_IsStrictEqual(c, style.get(), kept_st.get())) {
    return std::nullopt;
  }
  Value box_items = field(c, child.get(), n, WalkNames::kBoxItems);
  if (box_items.is_exception() || (JS_IsBool(box_items.get()) && JS_ToBool(c, box_items.get())) != items) {
    return std::nullopt;
  }
  Value escaping = field(c, kept.get(), n, WalkNames::kEscaping);
  if (!JS_IsArray(escaping.get())) return std::nullopt;
  std::int64_t escapes = 0;
  if (JS_GetLength(c, escaping.get(), &escapes) < 0 || escapes != 0) return std::nullopt;
  std::optional<TextAgain> again;
  if (texted) {
    again = text_again_of(c, n, child.get(), kept.get());
    if (!again) return std::nullopt;
  }
  std::optional<Walked> w = moved_alone_of(c, n, std::move(child), std::move(kept), style.get(), st, generation);
  if (w && again) {
    // (the style its run is in: the unplaced one under the style kept, textAloneOf's)
    Value inside = field(c, w->look.get(), n, WalkNames::kUnplacedOf);
    if (!JS_IsStrictEqual(c, inside.get(), again->inside.get())) return std::nullopt;
    w->again = std::move(again);
  }
  return w;
}

// An element `child` whose kept box `kept` is its one text alone (textAloneOf: one text node,
// one run of one text, nothing placed, not an atom) and whose text is plain (ASCII: its blanks
// the ones trim drops), as textAgain makes its box again over the text; none where it isn't
// so. Only reads.
std::optional<TextAgain> text_again_of(JSContext* c, const WalkNames& n, JSValueConst child, JSValueConst kept) {
  Value nodes = field(c, child, n, WalkNames::kChildNodes);
  Value text(c, JS_UNDEFINED);
  std::int64_t count = 0;
  if (!JS_IsArray(nodes.get()) || JS_GetLength(c, nodes.get(), &count) < 0 || count != 1) return std::nullopt;
  text = Value(c, JS_GetPropertyUint32(c, nodes.get(), 0));
  if (!JS_IsObject(text.get())) return std::nullopt;
  const std::optional<double> type = number_of(c, field(c, text.get(), n, WalkNames::kNodeType).get());
  Value atom = field(c, kept, n, WalkNames::kAtom);
  Value abs = field(c, kept, n, WalkNames::kAbs);
  std::int64_t held = 0;
  if (!type || *type != 3 || !JS_IsBool(atom.get()) || JS_ToBool(c, atom.get()) || !JS_IsArray(abs.get()) ||
      JS_GetLength(c, abs.get(), &held) < 0 || held != 0) {
    return std::nullopt;
  }
  Value kids = field(c, kept, n, WalkNames::kKids);
  std::int64_t kid_count = 0;
  if (!JS_IsArray(kids.get()) || JS_GetLength(c, kids.get(), &kid_count) < 0 || kid_count != 1) return std::nullopt;
  Value run(c, JS_GetPropertyUint32(c, kids.get(), 0));
  if (!JS_IsObject(run.get())) return std::nullopt;
  Value is_run = field(c, run.get(), n, WalkNames::kRun);
  Value items = field(c, run.get(), n, WalkNames::kItems);
  std::int64_t item_count = 0;
  if (!JS_IsBool(is_run.get()) || !JS_ToBool(c, is_run.get()) || !JS_IsArray(items.get()) ||
      JS_GetLength(c, items.get(), &item_count) < 0 || item_count != 1) {
    return std::nullopt;
  }
  Value item(c, JS_GetPropertyUint32(c, items.get(), 0));
  if (!JS_IsObject(item.get())) return std::nullopt;
  Value kind = field(c, item.get(), n, WalkNames::kKind);
  Value inside = field(c, item.get(), n, WalkNames::kSt);
  Value old = field(c, item.get(), n, WalkNames::kText);
  Value display = field(c, kept, n, WalkNames::kDisplay);
  Value marked = field(c, text.get(), n, WalkNames::kCh);
  Value data = field(c, text.get(), n, WalkNames::kData);
  if (!JS_IsString(kind.get()) || !JS_IsObject(inside.get()) || !JS_IsString(data.get()) || !JS_IsString(old.get()) ||
      !JS_IsString(display.get()) || !JS_IsNumber(marked.get())) {
    return std::nullopt;
  }
  std::size_t length = 0;
  const char* chars = JS_ToCStringLen(c, &length, kind.get());
  if (chars == nullptr) return std::nullopt;
  const bool text_kind = std::string_view(chars, length) == "text";
  JS_FreeCString(c, chars);
  if (!text_kind) return std::nullopt;
  chars = JS_ToCStringLen(c, &length, data.get());
  if (chars == nullptr) return std::nullopt;
  bool plain = true, shown = false;
  for (std::size_t k = 0; k < length; ++k) {
    const auto ch = static_cast<unsigned char>(chars[k]);
    if (ch >= 0x80) plain = false;
    else if (ch != ' ' && !(ch >= 9 && ch <= 13)) shown = true;
  }
  JS_FreeCString(c, chars);
  if (!plain) return std::nullopt;
  double mark = 0;
  if (JS_ToFloat64(c, &mark, marked.get()) != 0) return std::nullopt;
  TextAgain out;
  out.shown = shown;
  out.same = shown && JS_IsStrictEqual(c, old.get(), data.get());
  out.text_marked = mark != 0;
  out.text = std::move(text);
  out.data = std::move(data);
  out.inside = std::move(inside);
  out.display = std::move(display);
  return out;
}

// An absolutely placed element `child` whose kept box is `kept` and style `style`, under the
// parent's style `st`, as movedAlone moves it (with placeFrom for a place of left, top, right,
// bottom and transform each a text put as it is or not written); none where it isn't so. Only
// reads.
std::optional<Walked> moved_alone_of(JSContext* c, const WalkNames& n, Value child, Value kept, JSValueConst style,
                                     JSValueConst st, JSValueConst generation) {
  Value base = field(c, child.get(), n, WalkNames::kUnplaced);
  if (!JS_IsObject(base.get())) return std::nullopt;
  Value base_gen = field(c, base.get(), n, WalkNames::kBaseGen);
  Value base_from = field(c, base.get(), n, WalkNames::kFrom);
  Value placed = field(c, base.get(), n, WalkNames::kPlaced);
  if (!JS_IsStrictEqual(c, base_gen.get(), generation) || !JS_IsStrictEqual(c, base_from.get(), st) ||
      !JS_IsObject(placed.get()) || !JS_IsStrictEqual(c, placed.get(), style)) {
    return std::nullopt;
  }
  // placeFrom, its place in plain texts
  Value look = field(c, placed.get(), n, WalkNames::kLook);
  Value inline_style = field(c, child.get(), n, WalkNames::kInline);
  if (!JS_IsObject(look.get()) || !JS_IsObject(inline_style.get())) return std::nullopt;
  Value stored = field(c, inline_style.get(), n, WalkNames::kStored);
  const std::optional<double> held = number_of(c, field(c, look.get(), n, WalkNames::kPlaceNames).get());
  if (!JS_IsObject(stored.get()) || !held || std::trunc(*held) != *held || *held < 0 || *held > 31) {
    return std::nullopt;
  }
  auto bits = static_cast<std::uint32_t>(*held);
  // Each place property: a text put as it is, or none written (not written, or emptied: a label
  // moved by its right and bottom whose left and top were taken away) and none held (nothing to
  // do); else the script puts it its way. (left, top, right, bottom, transform: bits 1, 2, 4, 8, 16)
  std::array<Value, 5> values;
  const std::size_t names[5] = {WalkNames::kLeft, WalkNames::kTop, WalkNames::kRight, WalkNames::kBottom,
                                WalkNames::kTransform};
  for (std::size_t k = 0; k < 5; ++k) {
    const std::uint32_t bit = 1U << k;
    Value v = field(c, inline_style.get(), n, names[k]);
    if (JS_IsUndefined(v.get())) {
      Value entry = field(c, stored.get(), n, names[k]);
      // (placeValue's: a place written by setProperty alone, its field not written, is its entry)
      if (plain_start(c, entry.get())) {
        bits |= bit;
        values[k] = std::move(entry);
        continue;
      }
      if ((bits & bit) != 0 || !JS_IsUndefined(entry.get())) return std::nullopt;
      continue;
    }
    if (plain_start(c, v.get())) {
      bits |= bit;
      values[k] = std::move(v);
      continue;
    }
    // (placeValue: an emptied field hides its entry)
    if ((bits & bit) != 0 || !is_text(c, v.get(), "")) return std::nullopt;
  }
  Value placed_at = field(c, kept.get(), n, WalkNames::kPlacedAt);
  if (!JS_IsNull(placed_at.get()) && !JS_IsObject(placed_at.get())) return std::nullopt;
  Walked out;
  out.child = std::move(child);
  out.kept = std::move(kept);
  out.placed = std::move(placed);
  out.look = std::move(look);
  out.left = std::move(values[0]);
  out.top = std::move(values[1]);
  out.right = std::move(values[2]);
  out.bottom = std::move(values[3]);
  out.transform = std::move(values[4]);
  out.placed_at = std::move(placed_at);
  out.held = bits;
  return out;
}

// Writes what moved_alone_of found, as placeFrom and movedAlone write it (the box moved in paint
// `paint`); false where a write failed (the exception pending).
bool move_alone(JSContext* c, const WalkNames& n, Walked& w, double paint) {
  const auto set = [&](JSValueConst object, std::size_t name, JSValue value) {
    return JS_SetProperty(c, object, n.atoms[name], value) >= 0;
  };
  if ((JS_IsString(w.left.get()) && !set(w.placed.get(), WalkNames::kLeft, w.left.release())) ||
      (JS_IsString(w.top.get()) && !set(w.placed.get(), WalkNames::kTop, w.top.release())) ||
      (JS_IsString(w.right.get()) && !set(w.placed.get(), WalkNames::kRight, w.right.release())) ||
      (JS_IsString(w.bottom.get()) && !set(w.placed.get(), WalkNames::kBottom, w.bottom.release())) ||
      (JS_IsString(w.transform.get()) && !set(w.placed.get(), WalkNames::kTransform, w.transform.release())) ||
      !set(w.look.get(), WalkNames::kPlaceNames, JS_NewNumber(c, w.held)) ||
      !set(w.kept.get(), WalkNames::kSt, JS_DupValue(c, w.placed.get())) ||
      !set(w.kept.get(), WalkNames::kMovedIn, JS_NewNumber(c, paint)) ||
      (JS_IsObject(w.placed_at.get()) && !set(w.placed_at.get(), WalkNames::kSt, JS_NULL))) {
    return false;
  }
  return true;
}

// Writes what text_again_of found as textAgain writes it, the element's box left in `made`: the
// kept one where its text is the same, else one made on the script's prototypes, its fields in
// the order the script's constructors set them; false where a write failed (the exception
// pending).
bool text_again(JSContext* c, const WalkNames& n, Walked& w, const WalkParts& parts, JSValueConst at, Value& made) {
  TextAgain& t = *w.again;
  const auto set = [&](JSValueConst object, std::size_t name, JSValue value) {
    return JS_SetProperty(c, object, n.atoms[name], value) >= 0;
  };
  const JSValueConst el = w.child.get();
  const JSValueConst kept = w.kept.get();
  if (t.text_marked && !set(t.text.get(), WalkNames::kCh, JS_NewInt32(c, 0))) return false;
  if (t.same) return set(el, WalkNames::kBox, JS_DupValue(c, kept));
  Value box(c, JS_NewObjectProto(c, parts.box));
  if (box.is_exception()) return false;
  const JSValueConst b = box.get();
  Value kids(c, JS_NewArray(c));
  if (kids.is_exception() || !set(b, WalkNames::kEl, JS_DupValue(c, el)) ||
      !set(b, WalkNames::kSt, JS_DupValue(c, w.placed.get())) || !set(b, WalkNames::kDisplay, t.display.release()) ||
      !set(b, WalkNames::kKids, JS_DupValue(c, kids.get())) || !set(b, WalkNames::kPositioned, JS_TRUE) ||
      !set(b, WalkNames::kAbsolute, JS_TRUE)) {
    return false;
  }
  if (t.shown) {
    Value item(c, JS_NewObjectProto(c, parts.item));
    if (item.is_exception() || !set(item.get(), WalkNames::kText, t.data.release()) ||
        !set(item.get(), WalkNames::kSt, t.inside.release())) {
      return false;
    }
    Value run(c, JS_NewObjectProto(c, parts.run));
    JSValue one[1] = {item.release()};
    if (run.is_exception() || !set(run.get(), WalkNames::kItems, JS_NewArrayFrom(c, 1, one)) ||
        JS_SetPropertyInt64(c, kids.get(), 0, run.release()) < 0) {
      return false;
    }
  }
  if (!set(el, WalkNames::kBefore, JS_DupValue(c, kept)) || !set(b, WalkNames::kPrev, JS_DupValue(c, kept)) ||
      !set(kept, WalkNames::kPrev, JS_NULL)) {
    return false;
  }
  if (!JS_IsNull(at)) {
    if (!set(at, WalkNames::kSt, JS_NULL) || !set(b, WalkNames::kPlacedAt, JS_DupValue(c, at)) ||
        !set(kept, WalkNames::kPlacedAt, JS_NULL)) {
      return false;
    }
  }
  if (!set(el, WalkNames::kBox, JS_DupValue(c, b))) return false;
  made = std::move(box);
  return true;
}

// Writes what walked_of found, as placeFrom, movedAlone and the walk write it, the box pushed on
// `list`; false where a write failed (the exception pending).
bool walk_moved(JSContext* c, const WalkNames& n, Walked& w, double paint, JSValueConst list,
                const WalkParts* parts) {
  // (placed_at as it was before move_alone writes: textAgain hands it on)
  Value at = Value::dup(c, w.placed_at.get());
  if (!move_alone(c, n, w, paint) ||
      JS_SetProperty(c, w.child.get(), n.atoms[WalkNames::kCh], JS_NewInt32(c, 0)) < 0) {
    return false;
  }
  Value made = Value::dup(c, w.kept.get());
  if (w.again && parts != nullptr && !text_again(c, n, w, *parts, at.get(), made)) return false;
  std::int64_t length = 0;
  if (JS_GetLength(c, list, &length) < 0) return false;
  return JS_SetPropertyInt64(c, list, length, made.release()) >= 0;
}

}  // namespace

Result<void> install_label_places(JSContext* ctx) {
  Value object(ctx, JS_NewObject(ctx));
  if (object.is_exception()) return std::unexpected(exception_text(ctx));
  auto names = std::make_shared<PlaceNames>(ctx);
  Value moved = TRY(make_native(ctx, "moved", 8, [names](Args& a) -> JSValue {
    JSContext* c = a.ctx();
    const JSValueConst abs = a.at(0);
    std::optional<double> from = number_of(c, a.at(1));
    const std::optional<double> pw = number_of(c, a.at(2)), ph = number_of(c, a.at(3));
    const std::optional<double> top = number_of(c, a.at(4)), left = number_of(c, a.at(5));
    if (!from || !(*from >= 0 && *from <= 2147483647.0) || std::trunc(*from) != *from || !pw || !ph || !top || !left ||
        !JS_IsArray(abs)) {
      return JS_NewInt32(c, from && *from >= 0 && *from <= 2147483647.0 ? static_cast<std::int32_t>(*from) : 0);
    }
    std::int64_t length = 0;
    if (JS_GetLength(c, abs, &length) < 0) return JS_EXCEPTION;
    auto k = static_cast<std::int64_t>(*from);
    // (the script's parts a damage number's new text is put on its line with, where given)
    std::array<Value, 5> given;
    std::optional<RetextParts> retext_parts;
    std::int64_t given_count = 0;
    if (JS_IsArray(a.at(7)) && JS_GetLength(c, a.at(7), &given_count) == 0 && given_count == 5) {
      for (std::uint32_t g = 0; g < 5; ++g) given[g] = Value(c, JS_GetPropertyUint32(c, a.at(7), g));
      if (JS_IsFunction(c, given[0].get()) && JS_IsFunction(c, given[1].get()) && JS_IsObject(given[2].get()) &&
          JS_IsFunction(c, given[3].get()) && JS_IsObject(given[4].get())) {
        retext_parts = RetextParts{given[0].get(), given[1].get(), given[2].get(), given[3].get(), given[4].get()};
      }
    }
    if (JS_HasException(c)) return JS_EXCEPTION;
    const RetextParts* retext_with = retext_parts ? &*retext_parts : nullptr;
    bool read_width = false;
    for (; k < length; ++k) {
      Value box(c, JS_GetPropertyUint32(c, abs, static_cast<std::uint32_t>(k)));
      Placing p = placing_of(c, *names, std::move(box), *pw, *ph, *top, *left, a.at(6), retext_with);
      if (p.kind == Placing::kLeft) {
        if (JS_HasException(c)) return JS_EXCEPTION;  // (a read threw: as the script's would)
        break;
      }
      if (p.retexted && !retext(c, *names, p, *retext_with)) return JS_EXCEPTION;
      if (p.kind == Placing::kPlaced && !place(c, *names, p)) return JS_EXCEPTION;
      read_width = read_width || p.read_width;
    }
    return JS_NewInt64(c, read_width ? -1 - k : k);
  }));
  TRY(set_member(ctx, object.get(), "moved", std::move(moved)));
  auto walk_names = std::make_shared<WalkNames>(ctx);
  Value walked = TRY(make_native(ctx, "walked", 10, [walk_names](Args& a) -> JSValue {
    JSContext* c = a.ctx();
    const JSValueConst children = a.at(0);
    const std::optional<double> from = number_of(c, a.at(1));
    const std::optional<double> paint = number_of(c, a.at(7));
    if (!from || !(*from >= 0 && *from <= 2147483647.0) || std::trunc(*from) != *from || !paint ||
        !JS_IsArray(children) || !JS_IsObject(a.at(4)) || !JS_IsBool(a.at(5))) {
      return JS_NewInt32(c, from && *from >= 0 && *from <= 2147483647.0 ? static_cast<std::int32_t>(*from) : 0);
    }
    const bool items = JS_ToBool(c, a.at(5)) != 0;
    // (the script's prototypes a box made again over its new text is made on, where given)
    std::array<Value, 3> given;
    std::optional<WalkParts> walk_parts;
    std::int64_t given_count = 0;
    if (JS_IsArray(a.at(9)) && JS_GetLength(c, a.at(9), &given_count) == 0 && given_count == 3) {
      for (std::uint32_t g = 0; g < 3; ++g) given[g] = Value(c, JS_GetPropertyUint32(c, a.at(9), g));
      if (JS_IsObject(given[0].get()) && JS_IsObject(given[1].get()) && JS_IsObject(given[2].get())) {
        walk_parts = WalkParts{given[0].get(), given[1].get(), given[2].get()};
      }
    }
    if (JS_HasException(c)) return JS_EXCEPTION;
    const WalkParts* parts_with = walk_parts ? &*walk_parts : nullptr;
    std::int64_t length = 0;
    if (JS_GetLength(c, children, &length) < 0) return JS_EXCEPTION;
    auto k = static_cast<std::int64_t>(*from);
    Value list;  // the holder's list of absolutely placed boxes, made where it holds none (a.at(8))
    for (; k < length; ++k) {
      Value child(c, JS_GetPropertyUint32(c, children, static_cast<std::uint32_t>(k)));
      std::optional<Walked> w =
          walked_of(c, *walk_names, std::move(child), a.at(2), a.at(3), items, a.at(6), parts_with != nullptr);
      if (!w) {
        if (JS_HasException(c)) return JS_EXCEPTION;  // (a read threw: as the script's would)
        break;
      }
      if (list.context() == nullptr) {
        list = field(c, a.at(4), *walk_names, WalkNames::kAbs);
        if (JS_IsStrictEqual(c, list.get(), a.at(8))) {
          list = Value(c, JS_NewArray(c));
          if (list.is_exception() ||
              JS_SetProperty(c, a.at(4), walk_names->atoms[WalkNames::kAbs], JS_DupValue(c, list.get())) < 0) {
            return JS_EXCEPTION;
          }
        }
        if (!JS_IsArray(list.get())) break;
      }
      if (!walk_moved(c, *walk_names, *w, *paint, list.get(), parts_with)) return JS_EXCEPTION;
    }
    return JS_NewInt64(c, k);
  }));
  TRY(set_member(ctx, object.get(), "walked", std::move(walked)));
  Value alone = TRY(make_native(ctx, "movedAlone", 4, [walk_names](Args& a) -> JSValue {
    JSContext* c = a.ctx();
    const std::optional<double> paint = number_of(c, a.at(3));
    if (!JS_IsObject(a.at(0)) || !paint) return JS_FALSE;
    Value child = Value::dup(c, a.at(0));
    Value kept = field(c, child.get(), *walk_names, WalkNames::kBox);
    Value style = field(c, child.get(), *walk_names, WalkNames::kStyle);
    std::optional<Walked> w;
    if (JS_IsObject(kept.get())) {
      Value absolute = field(c, kept.get(), *walk_names, WalkNames::kAbsolute);
      if (JS_IsBool(absolute.get()) && JS_ToBool(c, absolute.get())) {
        w = moved_alone_of(c, *walk_names, std::move(child), std::move(kept), style.get(), a.at(1), a.at(2));
      }
    }
    if (JS_HasException(c)) return JS_EXCEPTION;  // (a read threw: as the script's would)
    if (!w) return JS_FALSE;
    return move_alone(c, *walk_names, *w, *paint) ? JS_TRUE : JS_EXCEPTION;
  }));
  TRY(set_member(ctx, object.get(), "movedAlone", std::move(alone)));
  return define_host_global(ctx, "KRPlaces", std::move(object));
}

}  // namespace js
