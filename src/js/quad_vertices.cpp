#include "js/quad_vertices.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "js/binding.h"

namespace js {
namespace {

struct Vertex {
  float x, y, u, v;
  std::uint8_t rgba[4];
};
static_assert(sizeof(Vertex) * 6 == kQuadVertexBytes);

// A number as a script's `| 0` makes it (NaN and infinities 0, wrapped to 32 bits).
std::int32_t to_int32(double d) {
  if (!std::isfinite(d)) return 0;
  const double wrapped = std::fmod(std::trunc(d), 4294967296.0);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(wrapped)));
}

// A number argument, NaN for anything else.
double number_at(Args& a, int i) {
  double d = NAN;
  if (JS_IsNumber(a.at(i)) && JS_ToFloat64(a.ctx(), &d, a.at(i)) != 0) return NAN;
  return d;
}

// A count argument: a whole number from 0 to 2^31, else none.
std::optional<std::size_t> count_at(Args& a, int i) {
  const double d = number_at(a, i);
  if (!(d >= 0 && d <= 2147483647.0) || std::trunc(d) != d) return std::nullopt;
  return static_cast<std::size_t>(d);
}

// The numbers a typed array of `kind` views (T its element), or none where it is not one, is
// detached or is not aligned for T.
template <typename T>
std::optional<std::span<T>> elements_of(JSContext* ctx, JSValueConst value, JSTypedArrayEnum kind) {
  if (!is_typed_array(value, kind)) return std::nullopt;
  const std::optional<std::span<const std::uint8_t>> bytes = typed_array_bytes(ctx, value);
  if (!bytes || reinterpret_cast<std::uintptr_t>(bytes->data()) % alignof(T) != 0) return std::nullopt;
  return std::span<T>(reinterpret_cast<T*>(const_cast<std::uint8_t*>(bytes->data())), bytes->size() / sizeof(T));
}

}  // namespace

bool write_quad_vertices(std::span<const float> quads, std::size_t first, std::size_t end, std::span<std::uint8_t> block,
                         double sheet_width, double sheet_height) {
  if (first > end || end > quads.size() / kQuadFloats || end > block.size() / kQuadVertexBytes) return false;
  std::uint8_t* out = block.data() + first * kQuadVertexBytes;
  for (std::size_t k = first; k < end; ++k, out += kQuadVertexBytes) {
    const float* q = quads.data() + k * kQuadFloats;
    const std::int32_t colour = to_int32(q[12]);
    // The alpha as the script wrote it: min(255, max(0, a * 255)) | 0, NaN as 0.
    const double alpha = std::min(255.0, std::max(0.0, double{q[13]} * 255));
    const std::uint8_t rgba[4] = {static_cast<std::uint8_t>((colour >> 16) & 255),
                                  static_cast<std::uint8_t>((colour >> 8) & 255), static_cast<std::uint8_t>(colour & 255),
                                  static_cast<std::uint8_t>(std::isnan(alpha) ? 0 : static_cast<int>(alpha))};
    const float u0 = static_cast<float>(q[8] / sheet_width), v0 = static_cast<float>(q[9] / sheet_height);
    const float u1 = static_cast<float>(q[10] / sheet_width), v1 = static_cast<float>(q[11] / sheet_height);
    const Vertex corners[4] = {{q[0], q[1], u0, v0, {}}, {q[2], q[3], u1, v0, {}}, {q[4], q[5], u1, v1, {}},
                               {q[6], q[7], u0, v1, {}}};
    Vertex six[6] = {corners[0], corners[1], corners[2], corners[0], corners[2], corners[3]};
    for (Vertex& v : six) std::memcpy(v.rgba, rgba, 4);
    std::memcpy(out, six, kQuadVertexBytes);
  }
  return true;
}

std::optional<std::size_t> write_glyph_quads(std::span<float> quads, std::size_t first, std::string_view text, double x,
                                             double y, double k, std::int32_t colour, double alpha,
                                             std::span<const double> table) {
  if (table.size() < kGlyphCodes * kGlyphFields || first > quads.size() / kQuadFloats) return std::nullopt;
  std::size_t letters = 0;
  for (const char ch : text) {
    const auto code = static_cast<unsigned char>(ch);
    if (code >= kGlyphCodes || std::isnan(table[code * kGlyphFields + 6])) return std::nullopt;
    if (table[code * kGlyphFields] >= 0) ++letters;
  }
  if (letters > quads.size() / kQuadFloats - first) return std::nullopt;
  const auto shade = static_cast<float>(colour);
  const auto opacity = static_cast<float>(alpha);
  float* q = quads.data() + first * kQuadFloats;
  for (const char ch : text) {
    const double* g = table.data() + static_cast<unsigned char>(ch) * kGlyphFields;
    if (g[0] >= 0) {
      const auto x0 = static_cast<float>(x), y0 = static_cast<float>(y);
      const auto x1 = static_cast<float>(x + g[0] * k), y1 = static_cast<float>(y + g[1] * k);
      const float quad[kQuadFloats] = {x0, y0, x1, y0, x1, y1, x0, y1,
                                       static_cast<float>(g[2]), static_cast<float>(g[3]),
                                       static_cast<float>(g[4]), static_cast<float>(g[5]), shade, opacity, 0, 0};
      std::memcpy(q, quad, sizeof quad);
      q += kQuadFloats;
    }
    x += g[6] * k;
  }
  return first + letters;
}

std::optional<std::size_t> write_box_rects(std::span<float> quads, std::size_t first, const BoxPlace& box,
                                           std::span<const double> ink, double opacity, RectInk& at,
                                           std::span<double, kBoxRects * kRectNotes> notes) {
  if (ink.size() < kBoxInkFields || first > quads.size() / kQuadFloats ||
      quads.size() / kQuadFloats - first < kBoxRects) {
    return std::nullopt;
  }
  if (!(opacity > 0)) return 0;
  // Each rectangle as ax, bx, ay, by, w, h, in the order drawn (shadow, background, top, bottom,
  // left, right); a border only where it has a width.
  const double side_h = box.h - box.top - box.bottom;
  const double shapes[kBoxRects][kRectNotes] = {
      {ink[18], 0, ink[19], 0, box.w, box.h},
      {0, 0, 0, 0, box.w, box.h},
      {0, 0, 0, 0, box.w, box.top},
      {0, 0, box.h, -box.bottom, box.w, box.bottom},
      {0, 0, box.top, 0, box.left, side_h},
      {box.w, -box.right, box.top, 0, box.right, side_h},
  };
  const bool has_width[kBoxRects] = {true, true, box.top > 0, box.bottom > 0, box.left > 0, box.right > 0};
  std::size_t made = 0;
  float* q = quads.data() + first * kQuadFloats;
  for (std::size_t r = 0; r < kBoxRects; ++r) {
    const double* shape = shapes[r];
    const double w = shape[4], h = shape[5];
    if (!has_width[r] || ink[r * 3] != 1 || w <= 0 || h <= 0) continue;
    // (the sums in the order the script's rectangle makes them, so the floats are the same)
    const double x = box.x + shape[0] + shape[1];
    const double y = box.y + shape[2] + shape[3];
    if (y < at.top) at.top = y;
    if (x < at.left) at.left = x;
    const auto x0 = static_cast<float>(x), y0 = static_cast<float>(y);
    const auto x1 = static_cast<float>(x + w), y1 = static_cast<float>(y + h);
    const float quad[kQuadFloats] = {x0, y0, x1, y0, x1, y1, x0, y1,
                                     static_cast<float>(at.block[0]), static_cast<float>(at.block[1]),
                                     static_cast<float>(at.block[2]), static_cast<float>(at.block[3]),
                                     static_cast<float>(ink[r * 3 + 1]), static_cast<float>(ink[r * 3 + 2] * opacity), 0, 0};
    std::memcpy(q, quad, sizeof quad);
    q += kQuadFloats;
    std::copy(shape, shape + kRectNotes, notes.begin() + static_cast<std::ptrdiff_t>(made * kRectNotes));
    ++made;
  }
  return made;
}

std::optional<std::size_t> move_quads(std::span<float> to, std::size_t at, std::span<const float> from, std::size_t first,
                                      std::size_t end, double dx, double dy) {
  if (first > end || end > from.size() / kQuadFloats || at > to.size() / kQuadFloats ||
      end - first > to.size() / kQuadFloats - at) {
    return std::nullopt;
  }
  float* q = to.data() + at * kQuadFloats;
  const std::size_t count = end - first;
  std::memmove(q, from.data() + first * kQuadFloats, count * kQuadFloats * sizeof(float));
  // (as the script's `q[i] += dx`: the float read as a double, the sum rounded to a float; no
  // sum where the move is 0, which would turn a -0 into 0)
  if (dx != 0) {
    for (std::size_t k = 0; k < count; ++k) {
      for (std::size_t c = 0; c < 8; c += 2) q[k * kQuadFloats + c] = static_cast<float>(double{q[k * kQuadFloats + c]} + dx);
    }
  }
  if (dy != 0) {
    for (std::size_t k = 0; k < count; ++k) {
      for (std::size_t c = 1; c < 8; c += 2) q[k * kQuadFloats + c] = static_cast<float>(double{q[k * kQuadFloats + c]} + dy);
    }
  }
  return at + count;
}

bool place_box_rects(std::span<float> quads, std::size_t first, std::span<const double> notes, double x, double y,
                     RectInk& at) {
  const std::size_t count = notes.size() / kRectNotes;
  if (notes.size() % kRectNotes != 0 || first > quads.size() / kQuadFloats || count > quads.size() / kQuadFloats - first) {
    return false;
  }
  float* q = quads.data() + first * kQuadFloats;
  for (std::size_t r = 0; r < count; ++r, q += kQuadFloats) {
    const double* note = notes.data() + r * kRectNotes;
    // (the sums in the order the script's placing makes them, so the floats are the same)
    const double rx = x + note[0] + note[1];
    const double ry = y + note[2] + note[3];
    if (ry < at.top) at.top = ry;
    if (rx < at.left) at.left = rx;
    const auto x0 = static_cast<float>(rx), y0 = static_cast<float>(ry);
    const auto x1 = static_cast<float>(rx + note[4]), y1 = static_cast<float>(ry + note[5]);
    const float corners[8] = {x0, y0, x1, y0, x1, y1, x0, y1};
    std::memcpy(q, corners, sizeof corners);
  }
  return true;
}

double script_round(double v) {
  if (!std::isfinite(v)) return v;
  double whole = std::floor(v);
  if (v - whole >= 0.5) whole += 1;  // (v - whole is v's fraction, exact)
  return whole == 0 && std::signbit(v) ? -0.0 : whole;
}

namespace {

// The names KRQuads.words reads and writes, made once for the function that uses them and let go
// with it.
struct WordNames {
  explicit WordNames(JSContext* ctx) : rt(JS_GetRuntime(ctx)) {
    for (std::size_t k = 0; k < kCount; ++k) atoms[k] = JS_NewAtom(ctx, kNames[k]);
  }
  ~WordNames() {
    for (const JSAtom atom : atoms) JS_FreeAtomRT(rt, atom);
  }
  WordNames(const WordNames&) = delete;
  WordNames& operator=(const WordNames&) = delete;

  enum : std::size_t { kDrawn, kBlank, kX, kY, kH, kWord, kK, kFirst, kEnd, kLook, kTextShadow, kPaint, kCount };
  static constexpr const char* kNames[kCount] = {"drawn", "blank", "x", "y",    "h",          "word",
                                                 "k",     "first", "end", "look", "textShadow", "paint"};
  JSRuntime* rt;
  JSAtom atoms[kCount];
};

// A field of `object` as a number; none where it is not a number (or reading it failed).
std::optional<double> number_field(JSContext* c, JSValueConst object, JSAtom name) {
  Value v(c, JS_GetProperty(c, object, name));
  double d = 0;
  if (!JS_IsNumber(v.get()) || JS_ToFloat64(c, &d, v.get()) != 0) return std::nullopt;
  return d;
}

// One word of a run moved with its box: its record, where it now lies and its quads' move.
struct WordMoved {
  Value drawn;
  double x, y, first, end, dx, dy;
};

// The words of a run's entries `placed` moved with their box as the overlay's wordsPlacedAgain
// moves them without a recolour (the run's content at (cx, oy), its box's quads `shift` on from
// where they were): each word's record, its quads moved to it, read first; none where an entry
// isn't as the script leaves it, a word has a text shadow or its quads don't lie in `size` quads.
// Reading may run the page's script (a getter), so nothing is written here.
std::optional<std::vector<WordMoved>> words_moved(JSContext* c, const WordNames& n, JSValueConst placed, double cx,
                                                  double oy, double shift, std::size_t size) {
  if (!JS_IsArray(placed)) return std::nullopt;
  std::int64_t length = 0;
  if (JS_GetLength(c, placed, &length) < 0 || length < 0) return std::nullopt;
  std::vector<WordMoved> words;
  for (std::int64_t k = 0; k < length; ++k) {
    Value it(c, JS_GetPropertyUint32(c, placed, static_cast<std::uint32_t>(k)));
    if (!JS_IsObject(it.get())) return std::nullopt;
    Value w(c, JS_GetProperty(c, it.get(), n.atoms[WordNames::kDrawn]));
    Value blank(c, JS_GetProperty(c, it.get(), n.atoms[WordNames::kBlank]));
    if (blank.is_exception() || w.is_exception()) return std::nullopt;
    if (JS_ToBool(c, blank.get()) != 0 || JS_IsNull(w.get())) continue;
    if (!JS_IsObject(w.get())) return std::nullopt;
    Value word(c, JS_GetProperty(c, it.get(), n.atoms[WordNames::kWord]));
    Value look(c, JS_GetProperty(c, w.get(), n.atoms[WordNames::kLook]));
    if (!JS_IsObject(word.get()) || !JS_IsObject(look.get())) return std::nullopt;
    Value shadow(c, JS_GetProperty(c, look.get(), n.atoms[WordNames::kTextShadow]));
    if (shadow.is_exception() || JS_ToBool(c, shadow.get()) != 0) return std::nullopt;
    const std::optional<double> ix = number_field(c, it.get(), n.atoms[WordNames::kX]);
    const std::optional<double> iy = number_field(c, it.get(), n.atoms[WordNames::kY]);
    const std::optional<double> ih = number_field(c, it.get(), n.atoms[WordNames::kH]);
    const std::optional<double> k7 = number_field(c, word.get(), n.atoms[WordNames::kK]);
    const std::optional<double> first = number_field(c, w.get(), n.atoms[WordNames::kFirst]);
    const std::optional<double> end = number_field(c, w.get(), n.atoms[WordNames::kEnd]);
    const std::optional<double> wx = number_field(c, w.get(), n.atoms[WordNames::kX]);
    const std::optional<double> wy = number_field(c, w.get(), n.atoms[WordNames::kY]);
    if (!ix || !iy || !ih || !k7 || !first || !end || !wx || !wy) return std::nullopt;
    // (the script's sums, in its order)
    const double x = script_round(cx + *ix);
    const double y = script_round(oy + *iy + (*ih - 7 * *k7) / 2);
    const double from = *first + shift;
    const double to = *end + shift;
    const double dx = x - *wx;
    const double dy = y - *wy;
    if (std::isnan(dx) || std::isnan(dy) || !(from >= 0 && from <= to && to <= static_cast<double>(size)) ||
        std::trunc(from) != from || std::trunc(to) != to) {
      return std::nullopt;
    }
    words.push_back({std::move(w), x, y, from, to, dx, dy});
  }
  return words;
}


// The names KRQuads.labels reads and writes, made once for the function that uses them and let
// go with it.
struct LabelNames {
  explicit LabelNames(JSContext* ctx) : rt(JS_GetRuntime(ctx)) {
    for (std::size_t k = 0; k < kCount; ++k) atoms[k] = JS_NewAtom(ctx, kNames[k]);
  }
  ~LabelNames() {
    for (const JSAtom atom : atoms) JS_FreeAtomRT(rt, atom);
  }
  LabelNames(const LabelNames&) = delete;
  LabelNames& operator=(const LabelNames&) = delete;

  enum : std::size_t {
    kDrawn, kX, kY, kOpacity, kArranged, kArrangedWith, kInkTop, kInkLeft, kPaint, kFollows, kRects, kAbs, kAtom,
    kFollowTop, kFollowLeft, kFirst, kEnd, kB, kP, kKids, kRun, kPlaced, kUp, kRel, kRelX, kRelY, kCount
  };
  static constexpr const char* kNames[kCount] = {
      "drawn",  "x",      "y",    "opacity",   "arranged",   "arrangedWith", "inkTop", "inkLeft", "paint",
      "follows", "rects", "abs",  "atom",      "followTop",  "followLeft",   "first",  "end",     "b",
      "p",      "kids",   "run",  "placed",    "up",         "rel",          "relX",   "relY"};
  JSRuntime* rt;
  JSAtom atoms[kCount];
};

Value field_of(JSContext* c, JSValueConst object, const LabelNames& n, std::size_t name) {
  return Value(c, JS_GetProperty(c, object, n.atoms[name]));
}

std::optional<double> number_of(JSContext* c, JSValueConst object, const LabelNames& n, std::size_t name) {
  Value v = field_of(c, object, n, name);
  double d = 0;
  if (!JS_IsNumber(v.get()) || JS_ToFloat64(c, &d, v.get()) != 0) return std::nullopt;
  return d;
}

// Element k of a list of numbers; none where it is not a number.
std::optional<double> element_of(JSContext* c, JSValueConst list, std::uint32_t k) {
  Value v(c, JS_GetPropertyUint32(c, list, k));
  double d = 0;
  if (!JS_IsNumber(v.get()) || JS_ToFloat64(c, &d, v.get()) != 0) return std::nullopt;
  return d;
}

// A list's length; none where it is not a list.
std::optional<std::uint32_t> length_of(JSContext* c, JSValueConst list) {
  std::int64_t length = 0;
  if (!JS_IsArray(list) || JS_GetLength(c, list, &length) < 0 || length < 0 || length > 0x7fffffff) return std::nullopt;
  return static_cast<std::uint32_t>(length);
}

// A box's own rectangles' notes (a Drawn's rects), read; none where they are not whole rectangles.
std::optional<std::vector<double>> notes_of(JSContext* c, JSValueConst rects) {
  const std::optional<std::uint32_t> length = length_of(c, rects);
  if (!length || *length % kRectNotes != 0 || *length > kBoxRects * kRectNotes) return std::nullopt;
  std::vector<double> notes(*length);
  for (std::uint32_t k = 0; k < *length; ++k) {
    const std::optional<double> v = element_of(c, rects, k);
    if (!v) return std::nullopt;
    notes[k] = *v;
  }
  return notes;
}

// A box's own rectangles placed again at (x, y) from quad `first` (rectsPlaced's and placeRects'
// steps).
struct RectsPlaced {
  std::vector<double> notes;
  double x, y, first;
};

// The sums that put a box's content at (x, y): its left border and padding, its top ones.
std::optional<std::pair<double, double>> content_at(JSContext* c, const LabelNames& n, JSValueConst box, double x,
                                                    double y) {
  Value b = field_of(c, box, n, LabelNames::kB);
  Value p = field_of(c, box, n, LabelNames::kP);
  if (!JS_IsArray(b.get()) || !JS_IsArray(p.get())) return std::nullopt;
  const std::optional<double> b0 = element_of(c, b.get(), 0), b3 = element_of(c, b.get(), 3);
  const std::optional<double> p0 = element_of(c, p.get(), 0), p3 = element_of(c, p.get(), 3);
  if (!b0 || !b3 || !p0 || !p3) return std::nullopt;
  return std::pair{x + *b3 + *p3, y + *b0 + *p0};
}

// A block of a moved box of words and blocks as the overlay's rectsAlone takes it (held by the
// record `holder`, its own rectangles noted, no absolutely placed boxes, blocks alone inside it,
// each so) placed at (x, y), its quads from `first`, as rectsPlaced places it: each block's
// rectangles put in `out`. False where it isn't so.
bool rects_alone(JSContext* c, const LabelNames& n, JSValueConst box, JSValueConst was, JSValueConst holder, double x,
                 double y, double first, std::vector<RectsPlaced>& out) {
  if (!JS_IsObject(box) || !JS_IsObject(was)) return false;
  Value up = field_of(c, was, n, LabelNames::kUp);
  Value rects = field_of(c, was, n, LabelNames::kRects);
  Value abs = field_of(c, box, n, LabelNames::kAbs);
  Value kids = field_of(c, box, n, LabelNames::kKids);
  const std::optional<std::uint32_t> held_abs = length_of(c, abs.get());
  const std::optional<std::uint32_t> count = length_of(c, kids.get());
  if (!JS_IsStrictEqual(c, up.get(), holder) || JS_IsNull(rects.get()) || !held_abs || *held_abs != 0 || !count) {
    return false;
  }
  std::optional<std::vector<double>> notes = notes_of(c, rects.get());
  const std::optional<std::pair<double, double>> inside = content_at(c, n, box, x, y);
  if (!notes || !inside) return false;
  if (!notes->empty()) out.push_back({std::move(*notes), x, y, first});
  for (std::uint32_t k = 0; k < *count; ++k) {
    Value kid(c, JS_GetPropertyUint32(c, kids.get(), k));
    if (!JS_IsObject(kid.get())) return false;
    Value run = field_of(c, kid.get(), n, LabelNames::kRun);
    if (run.is_exception() || JS_ToBool(c, run.get()) != 0) return false;
    Value drawn = field_of(c, kid.get(), n, LabelNames::kDrawn);
    const std::optional<double> kx = number_of(c, kid.get(), n, LabelNames::kX);
    const std::optional<double> ky = number_of(c, kid.get(), n, LabelNames::kY);
    if (!JS_IsObject(drawn.get()) || !kx || !ky) return false;
    const std::optional<double> rel = number_of(c, drawn.get(), n, LabelNames::kRel);
    if (!rel || !rects_alone(c, n, kid.get(), drawn.get(), was, inside->first + *kx, inside->second + *ky, first + *rel,
                             out)) {
      return false;
    }
  }
  return true;
}

// What the paint's frame hands KRQuads.labels and takes back: the ink's top and left, the count
// of records held, the quads so far, the paint, the page's bottom and right.
enum LabelState : std::size_t { kInkTopAt, kInkLeftAt, kHeldAt, kQuadsAt, kPaintAt, kBottomAt, kRightAt, kLabelState };

// One box of words and blocks moved by part of a pixel as the overlay's paint moves it (moveWords):
// all it writes, read first.
struct LabelMoved {
  Value box, was;
  double x, y, first, end, from;
  std::vector<double> notes;
  std::vector<RectsPlaced> blocks;
  std::vector<WordMoved> words;
};

// Box `box` painted at (ox, oy) with opacity op as the overlay's paint paints it where it was found
// a box of words and blocks as before in the last paint and moved so, by part of a pixel (its
// quads copied from `last`, the list `size` quads long, from quad `at`); none where the paint
// goes another way. Only reads.
std::optional<LabelMoved> label_moved(JSContext* c, const WordNames& wn, const LabelNames& n, Value box, double ox,
                                      double oy, double op, const std::array<double, kLabelState>& state,
                                      std::size_t at, std::size_t last, std::size_t size) {
  if (!JS_IsObject(box.get())) return std::nullopt;
  Value was = field_of(c, box.get(), n, LabelNames::kDrawn);
  if (!JS_IsObject(was.get())) return std::nullopt;
  const std::optional<double> bx = number_of(c, box.get(), n, LabelNames::kX);
  const std::optional<double> by = number_of(c, box.get(), n, LabelNames::kY);
  const std::optional<double> opacity = number_of(c, was.get(), n, LabelNames::kOpacity);
  if (!bx || !by || !opacity || *opacity != op) return std::nullopt;
  const double x = ox + *bx;
  const double y = oy + *by;
  Value arranged = field_of(c, was.get(), n, LabelNames::kArranged);
  Value with = field_of(c, box.get(), n, LabelNames::kArrangedWith);
  if (arranged.is_exception() || with.is_exception() || !JS_IsStrictEqual(c, arranged.get(), with.get())) return std::nullopt;
  const double painting = state[kPaintAt], bottom = state[kBottomAt], right = state[kRightAt];
  const std::optional<double> ink_top = number_of(c, was.get(), n, LabelNames::kInkTop);
  const std::optional<double> ink_left = number_of(c, was.get(), n, LabelNames::kInkLeft);
  if (!ink_top || !ink_left || (*ink_top != INFINITY && (y + *ink_top >= bottom + 1 || x + *ink_left >= right + 1))) {
    return std::nullopt;
  }
  const std::optional<double> paint = number_of(c, was.get(), n, LabelNames::kPaint);
  const std::optional<double> wx = number_of(c, was.get(), n, LabelNames::kX);
  const std::optional<double> follows = number_of(c, was.get(), n, LabelNames::kFollows);
  if (!paint || *paint != painting - 1 || !wx || !follows || *follows != painting - 1) return std::nullopt;
  // (moved by whole pixels across: copied whole where it can be, the script's way)
  const double across = x - *wx - script_round(x - *wx);
  if (across < 1e-9 && across > -1e-9) return std::nullopt;
  Value rects = field_of(c, was.get(), n, LabelNames::kRects);
  Value abs = field_of(c, box.get(), n, LabelNames::kAbs);
  Value atom = field_of(c, box.get(), n, LabelNames::kAtom);
  const std::optional<std::uint32_t> held_abs = length_of(c, abs.get());
  const std::optional<double> follow_top = number_of(c, was.get(), n, LabelNames::kFollowTop);
  const std::optional<double> follow_left = number_of(c, was.get(), n, LabelNames::kFollowLeft);
  constexpr double kFollowSlack = 2;  // the overlay's FOLLOW_SLACK
  if (JS_IsNull(rects.get()) || !held_abs || *held_abs != 0 || atom.is_exception() || JS_ToBool(c, atom.get()) != 0 ||
      !follow_top || !follow_left || !(y + *follow_top < bottom - kFollowSlack) ||
      !(x + *follow_left < right - kFollowSlack)) {
    return std::nullopt;
  }
  // moveWords: its last quads copied to the end of this paint's
  const std::optional<double> first = number_of(c, was.get(), n, LabelNames::kFirst);
  const std::optional<double> end = number_of(c, was.get(), n, LabelNames::kEnd);
  if (!first || !end || !(*first >= 0 && *first <= *end && *end <= static_cast<double>(last)) ||
      std::trunc(*first) != *first || std::trunc(*end) != *end) {
    return std::nullopt;
  }
  const double now = static_cast<double>(at);
  const double shift = now - *first;
  if (now + (*end - *first) > static_cast<double>(size)) return std::nullopt;
  std::optional<std::vector<double>> notes = notes_of(c, rects.get());
  const std::optional<std::pair<double, double>> inside = content_at(c, n, box.get(), x, y);
  Value kids = field_of(c, box.get(), n, LabelNames::kKids);
  const std::optional<std::uint32_t> count = length_of(c, kids.get());
  if (!notes || !inside || !count) return std::nullopt;
  LabelMoved out{Value(), Value(), x, y, now, now + (*end - *first), *first, std::move(*notes), {}, {}};
  // wordsPlacedAgain without a recolour
  for (std::uint32_t k = 0; k < *count; ++k) {
    Value kid(c, JS_GetPropertyUint32(c, kids.get(), k));
    if (!JS_IsObject(kid.get())) return std::nullopt;
    Value run = field_of(c, kid.get(), n, LabelNames::kRun);
    if (run.is_exception()) return std::nullopt;
    const std::optional<double> ky = number_of(c, kid.get(), n, LabelNames::kY);
    if (!ky) return std::nullopt;
    if (JS_ToBool(c, run.get()) == 0) {
      Value drawn = field_of(c, kid.get(), n, LabelNames::kDrawn);
      const std::optional<double> kx = number_of(c, kid.get(), n, LabelNames::kX);
      if (!JS_IsObject(drawn.get()) || !kx) return std::nullopt;
      const std::optional<double> rel = number_of(c, drawn.get(), n, LabelNames::kRel);
      if (!rel || !rects_alone(c, n, kid.get(), drawn.get(), was.get(), inside->first + *kx, inside->second + *ky,
                               *first + *rel + shift, out.blocks)) {
        return std::nullopt;
      }
      continue;
    }
    Value placed = field_of(c, kid.get(), n, LabelNames::kPlaced);
    std::optional<std::vector<WordMoved>> words = words_moved(c, wn, placed.get(), inside->first,
                                                              inside->second + *ky, shift, size);
    if (!words) return std::nullopt;
    for (WordMoved& w : *words) out.words.push_back(std::move(w));
  }
  out.box = std::move(box);
  out.was = std::move(was);
  return out;
}

// Whether the rectangles a moved box's blocks place lie in the list `size` quads long.
bool blocks_fit(const std::vector<RectsPlaced>& blocks, std::size_t size) {
  for (const RectsPlaced& b : blocks) {
    const double count = static_cast<double>(b.notes.size() / kRectNotes);
    if (!(b.first >= 0 && b.first + count <= static_cast<double>(size)) || std::trunc(b.first) != b.first) return false;
  }
  return true;
}

// Writes what label_moved found, as moveWords, wordsMoved, wordsPlacedAgain and rectsPlaced write
// it: the quads copied from `last` and placed, the records brought up to this paint and the box's
// held in `held`, the state's ink, held count and quads so far. False where a write failed (the
// exception pending).
bool write_label(JSContext* c, const WordNames& wn, const LabelNames& n, const LabelMoved& m, std::span<float> q,
                 std::span<const float> last, std::span<double> state, JSValueConst held) {
  const double painting = state[kPaintAt];
  const auto first = static_cast<std::size_t>(m.first);
  move_quads(q, first, last, static_cast<std::size_t>(m.from), static_cast<std::size_t>(m.from + (m.end - m.first)), 0, 0);
  RectInk ink{{0, 0, 0, 0}, INFINITY, INFINITY};
  if (!m.notes.empty()) place_box_rects(q, first, m.notes, m.x, m.y, ink);
  for (const RectsPlaced& b : m.blocks) place_box_rects(q, static_cast<std::size_t>(b.first), b.notes, b.x, b.y, ink);
  for (const WordMoved& w : m.words) {
    const auto from = static_cast<std::size_t>(w.first);
    if (w.dx != 0 || w.dy != 0) move_quads(q, from, q, from, static_cast<std::size_t>(w.end), w.dx, w.dy);
    if (w.y - 1 < ink.top) ink.top = w.y - 1;
    if (w.x - 1 < ink.left) ink.left = w.x - 1;
  }
  // (the state brought up before the records: a write to one may run a setter that lets the
  // arrays go)
  const double count = state[kHeldAt];
  const double was_top = ink.top - m.y, was_left = ink.left - m.x;
  if (state[kInkTopAt] < ink.top) ink.top = state[kInkTopAt];
  if (state[kInkLeftAt] < ink.left) ink.left = state[kInkLeftAt];
  state[kInkTopAt] = ink.top;
  state[kInkLeftAt] = ink.left;
  state[kHeldAt] = count + 1;
  state[kQuadsAt] = m.end;
  const auto set = [&](JSValueConst object, JSAtom name, double v) {
    return JS_SetProperty(c, object, name, JS_NewNumber(c, v)) >= 0;
  };
  for (const WordMoved& w : m.words) {
    const JSValueConst r = w.drawn.get();
    if (!set(r, wn.atoms[WordNames::kPaint], painting) || !set(r, wn.atoms[WordNames::kEnd], w.end) ||
        !set(r, wn.atoms[WordNames::kFirst], w.first) || !set(r, wn.atoms[WordNames::kX], w.x) ||
        !set(r, wn.atoms[WordNames::kY], w.y) ||
        JS_SetProperty(c, r, n.atoms[LabelNames::kUp], JS_DupValue(c, m.was.get())) < 0 ||
        !set(r, n.atoms[LabelNames::kRel], w.first - m.first) || !set(r, n.atoms[LabelNames::kRelX], w.x - m.x) ||
        !set(r, n.atoms[LabelNames::kRelY], w.y - m.y)) {
      return false;
    }
  }
  const JSValueConst was = m.was.get();
  if (!set(was, n.atoms[LabelNames::kFollows], painting) || !set(was, n.atoms[LabelNames::kPaint], painting) ||
      !set(was, n.atoms[LabelNames::kFirst], m.first) || !set(was, n.atoms[LabelNames::kEnd], m.end) ||
      !set(was, n.atoms[LabelNames::kX], m.x) || !set(was, n.atoms[LabelNames::kY], m.y) ||
      !set(was, n.atoms[LabelNames::kInkTop], was_top) || !set(was, n.atoms[LabelNames::kInkLeft], was_left)) {
    return false;
  }
  return JS_SetPropertyUint32(c, held, static_cast<std::uint32_t>(count), JS_DupValue(c, was)) >= 0;
}

}  // namespace

Result<void> install_quad_vertices(JSContext* ctx) {
  Value object(ctx, JS_NewObject(ctx));
  if (object.is_exception()) return std::unexpected(exception_text(ctx));
  // vertices(q, first, end, bytes, sheetW, sheetH): q a Float32Array, bytes a Uint8Array.
  Value made = TRY(make_native(ctx, "vertices", 6, [](Args& a) -> JSValue {
    const std::optional<std::span<float>> quads = elements_of<float>(a.ctx(), a.at(0), JS_TYPED_ARRAY_FLOAT32);
    const std::optional<std::span<std::uint8_t>> block =
        elements_of<std::uint8_t>(a.ctx(), a.at(3), JS_TYPED_ARRAY_UINT8);
    const std::optional<std::size_t> first = count_at(a, 1), end = count_at(a, 2);
    if (!quads || !block || !first || !end) return JS_FALSE;
    const bool wrote = write_quad_vertices(*quads, *first, *end, *block, number_at(a, 4), number_at(a, 5));
    return JS_NewBool(a.ctx(), wrote);
  }));
  TRY(set_member(ctx, object.get(), "vertices", std::move(made)));
  // glyphs(q, first, text, x, y, k, colour, alpha, table): q a Float32Array, table a Float64Array;
  // gives the quad after the last written, or -1 where the script is to write them itself.
  Value glyphs = TRY(make_native(ctx, "glyphs", 9, [](Args& a) -> JSValue {
    const std::optional<std::span<float>> quads = elements_of<float>(a.ctx(), a.at(0), JS_TYPED_ARRAY_FLOAT32);
    const std::optional<std::span<double>> table = elements_of<double>(a.ctx(), a.at(8), JS_TYPED_ARRAY_FLOAT64);
    const std::optional<std::size_t> first = count_at(a, 1);
    if (!quads || !table || !first || !JS_IsString(a.at(2))) return JS_NewInt32(a.ctx(), -1);
    std::size_t length = 0;
    const char* text = JS_ToCStringLen(a.ctx(), &length, a.at(2));
    if (text == nullptr) return JS_EXCEPTION;
    const std::optional<std::size_t> end =
        write_glyph_quads(*quads, *first, std::string_view(text, length), number_at(a, 3), number_at(a, 4),
                          number_at(a, 5), to_int32(number_at(a, 6)) & 0xffffff, number_at(a, 7), *table);
    JS_FreeCString(a.ctx(), text);
    // (a whole number as the engine keeps one: a float would slow every use of the count after it)
    return JS_NewInt64(a.ctx(), end ? static_cast<std::int64_t>(*end) : -1);
  }));
  TRY(set_member(ctx, object.get(), "glyphs", std::move(glyphs)));
  // rects(q, first, x, y, w, h, top, right, bottom, left, ink, opacity, state[, last]): q a
  // Float32Array, ink a Float64Array of kBoxInkFields, state a Float64Array of the sheet's block
  // and the ink's top and left (updated); gives the rectangles' notes as a list, or null where the
  // script is to draw them itself. A state of kRectStateFields keeps the notes last given after
  // its first six numbers: given the list it gave last (`last`), notes the same give that list
  // back, as boxes alike one after another draw alike (a list made is a part of every box
  // painted; the script only reads them).
  Value rects = TRY(make_native(ctx, "rects", 13, [](Args& a) -> JSValue {
    JSContext* c = a.ctx();
    const std::optional<std::span<float>> quads = elements_of<float>(c, a.at(0), JS_TYPED_ARRAY_FLOAT32);
    const std::optional<std::span<double>> ink = elements_of<double>(c, a.at(10), JS_TYPED_ARRAY_FLOAT64);
    const std::optional<std::span<double>> state = elements_of<double>(c, a.at(12), JS_TYPED_ARRAY_FLOAT64);
    const std::optional<std::size_t> first = count_at(a, 1);
    if (!quads || !ink || !state || state->size() < 6 || !first) return JS_NULL;
    const BoxPlace box{number_at(a, 2), number_at(a, 3), number_at(a, 4), number_at(a, 5),
                       number_at(a, 6), number_at(a, 7), number_at(a, 8), number_at(a, 9)};
    RectInk at{{(*state)[0], (*state)[1], (*state)[2], (*state)[3]}, (*state)[4], (*state)[5]};
    std::array<double, kBoxRects * kRectNotes> notes{};
    const std::optional<std::size_t> written = write_box_rects(*quads, *first, box, *ink, number_at(a, 11), at, notes);
    if (!written) return JS_NULL;
    (*state)[4] = at.top;
    (*state)[5] = at.left;
    const std::size_t count = *written * kRectNotes;
    const bool keeps = state->size() >= kRectStateFields;
    double* kept = keeps ? state->data() + (kRectStateFields - kBoxRects * kRectNotes) : nullptr;
    if (keeps && JS_IsObject(a.at(13)) && (*state)[6] == static_cast<double>(count) &&
        std::memcmp(kept, notes.data(), count * sizeof(double)) == 0) {
      return JS_DupValue(c, a.at(13));
    }
    if (keeps) {
      (*state)[6] = static_cast<double>(count);
      std::copy_n(notes.begin(), count, kept);
    }
    // The list made whole at once: set one element at a time, it grew a step for each (a third of
    // the call's instructions).
    std::array<JSValue, kBoxRects * kRectNotes> values;
    for (std::size_t k = 0; k < count; ++k) values[k] = JS_NewNumber(c, notes[k]);
    return JS_NewArrayFrom(c, static_cast<int>(count), values.data());
  }));
  TRY(set_member(ctx, object.get(), "rects", std::move(rects)));
  // same(a, b): whether two Float32Arrays hold the same bits, as many of them (a loop over a few
  // thousand numbers in script costs a page's first paint as much as its layout).
  Value same = TRY(make_native(ctx, "same", 2, [](Args& a) -> JSValue {
    const std::optional<std::span<float>> left = elements_of<float>(a.ctx(), a.at(0), JS_TYPED_ARRAY_FLOAT32);
    const std::optional<std::span<float>> right = elements_of<float>(a.ctx(), a.at(1), JS_TYPED_ARRAY_FLOAT32);
    const bool equal = left && right && left->size() == right->size() &&
                       (left->empty() || std::memcmp(left->data(), right->data(), left->size_bytes()) == 0);
    return JS_NewBool(a.ctx(), equal);
  }));
  TRY(set_member(ctx, object.get(), "same", std::move(same)));
  // move(to, at, from, first, end, dx, dy): to and from Float32Arrays (the same one too); gives
  // the quad after the last written, or -1 where the script is to move them itself. (A typed
  // array's numbers read and written one by one in script cost a label moved every frame more
  // than the rest of its paint.)
  Value move = TRY(make_native(ctx, "move", 7, [](Args& a) -> JSValue {
    const std::optional<std::span<float>> to = elements_of<float>(a.ctx(), a.at(0), JS_TYPED_ARRAY_FLOAT32);
    const std::optional<std::span<float>> from = elements_of<float>(a.ctx(), a.at(2), JS_TYPED_ARRAY_FLOAT32);
    const std::optional<std::size_t> at = count_at(a, 1), first = count_at(a, 3), end = count_at(a, 4);
    const double dx = number_at(a, 5), dy = number_at(a, 6);
    std::optional<std::size_t> moved;
    if (to && from && at && first && end && !std::isnan(dx) && !std::isnan(dy)) {
      moved = move_quads(*to, *at, *from, *first, *end, dx, dy);
    }
    return JS_NewInt64(a.ctx(), moved ? static_cast<std::int64_t>(*moved) : -1);
  }));
  TRY(set_member(ctx, object.get(), "move", std::move(move)));
  // place(q, first, notes, x, y, state): q a Float32Array, notes a list of numbers (as rects gives
  // them), state a Float64Array whose fifth and sixth numbers are the ink's top and left (lowered);
  // gives whether it placed them (false: the script is to place them itself).
  Value place = TRY(make_native(ctx, "place", 6, [](Args& a) -> JSValue {
    JSContext* c = a.ctx();
    // The notes are read first: reading a list may run the page's script (a getter, a proxy's
    // trap), which may let go of the typed arrays' memory, so their bytes are taken after it.
    if (!JS_IsArray(a.at(2))) return JS_FALSE;
    std::int64_t length = 0;
    if (JS_GetLength(c, a.at(2), &length) < 0) return JS_EXCEPTION;
    if (length < 0 || static_cast<std::size_t>(length) > kBoxRects * kRectNotes) return JS_FALSE;
    std::array<double, kBoxRects * kRectNotes> notes{};
    for (std::int64_t k = 0; k < length; ++k) {
      Value v(c, JS_GetPropertyUint32(c, a.at(2), static_cast<std::uint32_t>(k)));
      if (v.is_exception()) return JS_EXCEPTION;
      if (!JS_IsNumber(v.get()) || JS_ToFloat64(c, &notes[static_cast<std::size_t>(k)], v.get()) != 0) return JS_FALSE;
    }
    const std::optional<std::span<float>> quads = elements_of<float>(c, a.at(0), JS_TYPED_ARRAY_FLOAT32);
    const std::optional<std::span<double>> state = elements_of<double>(c, a.at(5), JS_TYPED_ARRAY_FLOAT64);
    const std::optional<std::size_t> first = count_at(a, 1);
    if (!quads || !state || state->size() < 6 || !first) return JS_FALSE;
    RectInk at{{(*state)[0], (*state)[1], (*state)[2], (*state)[3]}, (*state)[4], (*state)[5]};
    if (!place_box_rects(*quads, *first, std::span(notes).first(static_cast<std::size_t>(length)), number_at(a, 3),
                         number_at(a, 4), at)) {
      return JS_FALSE;
    }
    (*state)[4] = at.top;
    (*state)[5] = at.left;
    return JS_TRUE;
  }));
  TRY(set_member(ctx, object.get(), "place", std::move(place)));
  // words(q, placed, cx, oy, shift, paint, held, heldCount, ink): the words of a run's entries
  // `placed` moved with their box, as the overlay's wordsPlacedAgain moves them without a
  // recolour: each word's quads in q (a Float32Array) moved to where it now lies, its record
  // brought up to the paint `paint` and held in the list `held` from heldCount on, the ink's top
  // and left (ink, a Float64Array's first two numbers) lowered to its letters'. Gives the count
  // held after them, or -1, having changed nothing, where the script is to move them itself.
  // (A word moved in script costs a moved label's paint some thousands of instructions.)
  auto names = std::make_shared<WordNames>(ctx);
  Value words = TRY(make_native(ctx, "words", 9, [names](Args& a) -> JSValue {
    JSContext* c = a.ctx();
    const double cx = number_at(a, 2), oy = number_at(a, 3), shift = number_at(a, 4), paint = number_at(a, 5);
    const std::optional<std::size_t> held_count = count_at(a, 7);
    std::optional<std::span<float>> quads = elements_of<float>(c, a.at(0), JS_TYPED_ARRAY_FLOAT32);
    if (!quads || !held_count || !JS_IsArray(a.at(6)) || std::isnan(paint)) return JS_NewInt32(c, -1);
    const std::optional<std::vector<WordMoved>> moved =
        words_moved(c, *names, a.at(1), cx, oy, shift, quads->size() / kQuadFloats);
    // (the arrays' memory taken again after the reads: a getter may have let it go)
    quads = elements_of<float>(c, a.at(0), JS_TYPED_ARRAY_FLOAT32);
    const std::optional<std::span<double>> ink = elements_of<double>(c, a.at(8), JS_TYPED_ARRAY_FLOAT64);
    if (!moved || !quads || !ink || ink->size() < 2) return JS_NewInt32(c, -1);
    for (const WordMoved& w : *moved) {
      if (static_cast<std::size_t>(w.end) > quads->size() / kQuadFloats) return JS_NewInt32(c, -1);
    }
    double& top = (*ink)[0];
    double& left = (*ink)[1];
    std::uint32_t count = static_cast<std::uint32_t>(*held_count);
    for (const WordMoved& w : *moved) {
      const auto first = static_cast<std::size_t>(w.first);
      if (w.dx != 0 || w.dy != 0) move_quads(*quads, first, *quads, first, static_cast<std::size_t>(w.end), w.dx, w.dy);
      if (w.y - 1 < top) top = w.y - 1;
      if (w.x - 1 < left) left = w.x - 1;
    }
    for (const WordMoved& w : *moved) {
      const std::pair<std::size_t, double> fields[] = {{WordNames::kPaint, paint}, {WordNames::kEnd, w.end},
                                                       {WordNames::kFirst, w.first}, {WordNames::kX, w.x},
                                                       {WordNames::kY, w.y}};
      for (const auto& [name, v] : fields) {
        if (JS_SetProperty(c, w.drawn.get(), names->atoms[name], JS_NewNumber(c, v)) < 0) return JS_EXCEPTION;
      }
      if (JS_SetPropertyUint32(c, a.at(6), count++, JS_DupValue(c, w.drawn.get())) < 0) return JS_EXCEPTION;
    }
    return JS_NewInt64(c, count);
  }));
  TRY(set_member(ctx, object.get(), "words", std::move(words)));
  // labels(abs, from, ox, oy, op, q, last, held, state): the absolutely placed boxes abs[from], …
  // of a box whose place is (ox, oy), painted with opacity op, each a box of words and blocks
  // found so in the last paint and moved so again by part of a pixel, painted as the overlay's
  // paint paints one (moveWords): its quads copied from the last paint's `last` to the end of q's
  // (Float32Arrays), its own rectangles and its blocks' placed again, its words moved to the whole
  // pixels they now lie at, its records brought up to this paint and its own held in the list
  // `held`. state (a Float64Array) holds the ink's top and left, the count of records held and the
  // quads so far, brought up as they go, then the paint, the page's bottom and right. Gives the
  // index of the first box it leaves to the script, having changed nothing of it. (A moved label's
  // paint costs some tens of thousands of instructions in script.)
  auto label_names = std::make_shared<LabelNames>(ctx);
  Value labels = TRY(make_native(ctx, "labels", 9, [names, label_names](Args& a) -> JSValue {
    JSContext* c = a.ctx();
    const std::optional<std::size_t> from = count_at(a, 1);
    const double ox = number_at(a, 2), oy = number_at(a, 3), op = number_at(a, 4);
    const JSValueConst abs = a.at(0), held = a.at(7);
    if (!from) return JS_NewInt32(c, 0);
    std::int64_t length = 0;
    if (!JS_IsArray(abs) || !JS_IsArray(held) || std::isnan(ox) || std::isnan(oy) || std::isnan(op) ||
        JS_GetLength(c, abs, &length) < 0) {
      return JS_NewInt64(c, static_cast<std::int64_t>(*from));
    }
    auto k = static_cast<std::int64_t>(*from);
    for (; k < length; ++k) {
      // (taken for each box: the writes for the one before may have run a setter)
      std::optional<std::span<float>> q = elements_of<float>(c, a.at(5), JS_TYPED_ARRAY_FLOAT32);
      std::optional<std::span<float>> last = elements_of<float>(c, a.at(6), JS_TYPED_ARRAY_FLOAT32);
      std::optional<std::span<double>> state = elements_of<double>(c, a.at(8), JS_TYPED_ARRAY_FLOAT64);
      if (!q || !last || !state || state->size() < kLabelState) break;
      // (the state's numbers copied: the reads below may run a getter that lets the array go)
      std::array<double, kLabelState> now{};
      std::copy_n(state->begin(), kLabelState, now.begin());
      const double at = now[kQuadsAt];
      if (!(at >= 0 && at <= static_cast<double>(q->size() / kQuadFloats)) || std::trunc(at) != at) break;
      const std::size_t size = q->size(), last_size = last->size();
      Value box(c, JS_GetPropertyUint32(c, abs, static_cast<std::uint32_t>(k)));
      const std::optional<LabelMoved> moved = label_moved(c, *names, *label_names, std::move(box), ox, oy, op, now,
                                                          static_cast<std::size_t>(at), last_size / kQuadFloats,
                                                          size / kQuadFloats);
      if (JS_HasException(c)) return JS_EXCEPTION;  // (a read threw: as the script's would)
      if (!moved || !blocks_fit(moved->blocks, size / kQuadFloats)) break;
      // (the arrays' memory taken again after the reads: a getter may have let it go)
      q = elements_of<float>(c, a.at(5), JS_TYPED_ARRAY_FLOAT32);
      last = elements_of<float>(c, a.at(6), JS_TYPED_ARRAY_FLOAT32);
      state = elements_of<double>(c, a.at(8), JS_TYPED_ARRAY_FLOAT64);
      if (!q || !last || !state || q->size() != size || last->size() != last_size || state->size() < kLabelState ||
          (*state)[kQuadsAt] != at) {
        break;
      }
      if (!write_label(c, *names, *label_names, *moved, *q, *last, *state, held)) return JS_EXCEPTION;
    }
    return JS_NewInt64(c, k);
  }));
  TRY(set_member(ctx, object.get(), "labels", std::move(labels)));
  return define_host_global(ctx, "KRQuads", std::move(object));
}

}  // namespace js
