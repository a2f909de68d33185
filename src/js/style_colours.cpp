/*
 * Reads the plain, common forms of style text natively: rgb and hex colours, pixel lengths and
 * shares, lists of translates, and declarations whose names are known beforehand. Each reader
 * gives up with none at the first thing outside its narrow form, and the natives hand that to the
 * script as null, so a form may be refused freely but must not be read differently from the
 * script. The readers keep nothing between calls. install_style_colours puts four of them on the
 * KRColours global, each working through of_text_argument, which lends it the argument's text for
 * the length of one read.
 */
#include "js/style_colours.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>

#include "js/binding.h"

namespace js {
namespace {

// The blanks a style text's numbers may have around them (ASCII only: texts with others go to
// the script, whose reading is the one kept).
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Gives -1 for anything but a hex digit, which read_hex takes as its sign to give up; 'B' and 'b'
// both give 11.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = lower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads text from `at`, moving it on.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  void skip_blanks() {
    while (at_ < text_.size() && is_blank(text_[at_])) ++at_;
  }
  // Only the text's letter is lowered, so `c` must be given in lower case. A miss leaves the place
  // where it was, which lets callers try an optional character and go on.
  bool take(char c) {
    if (at_ < text_.size() && lower(text_[at_]) == c) {
      ++at_;
      return true;
    }
    return false;
  }
  bool done() const { return at_ == text_.size(); }

  // A plain decimal number, a sign first or not: digits with a point and digits or not, or a
  // point and digits (what the script's pattern takes and Number() reads the same).
  std::optional<double> number() {
    const std::size_t start = at_;
    const bool plus = take('+');
    if (!plus) take('-');
    const std::size_t digits = at_;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
    const bool whole = at_ > digits;
    if (take('.')) {
      const std::size_t fraction = at_;
      while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
      if (!whole && at_ == fraction) return std::nullopt;
    } else if (!whole) {
      return std::nullopt;
    }
    double value = 0;
    // from_chars reads a leading minus but refuses a plus, so a plus is stepped over: "+5" is read
    // from its 5, "-5" from its sign.
    const char* first = text_.data() + start + (plus ? 1 : 0);
    const auto [end, error] = std::from_chars(first, text_.data() + at_, value);
    // The scan above sets where from_chars must end, so an exponent is not taken: "1e3" gives 1
    // and leaves "e3", on which the caller fails. A number out of a double's range gives none.
    if (error != std::errc() || end != text_.data() + at_) return std::nullopt;
    return value;
  }

 private:
  std::string_view text_;
  // Never past the text's size, and not put back when number() fails, so a reader that failed
  // can't be used to try another form.
  std::size_t at_ = 0;
};

std::optional<StyleColour> read_rgb(Reader& in) {
  if (!in.take('r') || !in.take('g') || !in.take('b')) return std::nullopt;
  // The result isn't looked at: rgb( with an alpha and rgba( without one are both read.
  in.take('a');
  if (!in.take('(')) return std::nullopt;
  double channel[3];
  for (int k = 0; k < 3; ++k) {
    if (k > 0 && !in.take(',')) return std::nullopt;
    in.skip_blanks();
    const std::optional<double> v = in.number();
    if (!v) return std::nullopt;
    channel[k] = *v;
    in.skip_blanks();
  }
  double alpha = 1;
  if (in.take(',')) {
    in.skip_blanks();
    const std::optional<double> v = in.number();
    if (!v) return std::nullopt;
    // The percent sign must follow the number directly: "50%" gives 0.5, while "50 %" fails at the
    // closing bracket.
    alpha = in.take('%') ? *v / 100 : *v;
    in.skip_blanks();
  }
  if (!in.take(')')) return std::nullopt;
  // Only the alpha is held to its range here. The channels stay as written, so 300 is kept as 300
  // until rgb_of clamps it.
  return StyleColour{channel[0], channel[1], channel[2], std::max(0.0, std::min(1.0, alpha))};
}

std::optional<StyleColour> read_hex(std::string_view digits) {
  int value[8];
  for (std::size_t k = 0; k < digits.size(); ++k) {
    // The length is checked before the write, which keeps a long text from running past the eight
    // places.
    if (k >= 8 || (value[k] = hex_value(digits[k])) < 0) return std::nullopt;
  }
  // One digit stands for itself doubled: 8 gives 8 * 17 = 136, the same as 88 in hex, and f gives
  // 255.
  const auto one = [&](int k) { return static_cast<double>(value[k] * 17); };
  const auto pair = [&](int k) { return static_cast<double>(value[k * 2] * 16 + value[k * 2 + 1]); };
  switch (digits.size()) {
    case 3: return StyleColour{one(0), one(1), one(2), 1};
    case 4: return StyleColour{one(0), one(1), one(2), one(3) / 255};
    case 6: return StyleColour{pair(0), pair(1), pair(2), 1};
    case 8: return StyleColour{pair(0), pair(1), pair(2), pair(3) / 255};
    default: return std::nullopt;
  }
}

}  // namespace

double rgb_of(const StyleColour& colour) {
  // Each channel as Math.round rounds (to the nearer whole number, halves up), held to 0..255.
  const auto channel = [](double c) {
    // Compared with the half rather than floored after adding 0.5, as that sum can itself round
    // up: 0.49999999999999994 would become 1. So 127.5 gives 128 and -0.5 gives 0.
    double whole = std::floor(c);
    if (c - whole >= 0.5) whole += 1;
    // Clamped while still a double, since turning one too large for an int into an int is
    // undefined.
    return static_cast<int>(std::clamp(whole, 0.0, 255.0));
  };
  // Red is the highest byte and the alpha is left out: 255, 128, 0 gives 16711680 + 32768 + 0 =
  // 16744448.
  return static_cast<double>((channel(colour.r) << 16) | (channel(colour.g) << 8) | channel(colour.b));
}

std::optional<StyleColour> read_usual_colour(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  if (!text.empty() && text.front() == '#') return read_hex(text.substr(1));
  Reader in(text);
  std::optional<StyleColour> colour = read_rgb(in);
  // Text left after the closing bracket makes the whole no colour, rather than being dropped.
  if (!colour || !in.done()) return std::nullopt;
  return colour;
}

namespace {

// The number at the front of `text` (an optional minus, digits, a point and digits; its unit left),
// moved past; none where there is none.
std::optional<double> plain_number(std::string_view& text) {
  std::size_t at = 0;
  if (at < text.size() && text[at] == '-') ++at;
  const auto digits = [&] {
    const std::size_t from = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    return at - from;
  };
  const std::size_t whole = digits();
  std::size_t part = 0;
  if (at < text.size() && text[at] == '.') {
    ++at;
    part = digits();
  }
  if (whole == 0 && part == 0) return std::nullopt;
  double number = 0;
  const std::from_chars_result read = std::from_chars(text.data(), text.data() + at, number);
  if (read.ec != std::errc{} || read.ptr != text.data() + at) return std::nullopt;
  // The text moves only once the number is good, so after none the caller still has all of it.
  // From "-12.5px" this returns -12.5 and leaves "px".
  text.remove_prefix(at);
  return number;
}

void skip_blanks(std::string_view& text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
}

}  // namespace

std::optional<double> read_plain_pixels(std::string_view text) {
  const std::optional<double> number = plain_number(text);
  // `text` is now what follows the number, and only nothing or exactly "px" may. Blanks aren't
  // skipped, so " 12" and "12 px" both give none.
  if (!number || (!text.empty() && text != "px")) return std::nullopt;
  return number;
}

std::optional<double> read_plain_place(std::string_view text, double basis) {
  if (!text.ends_with('%')) return read_plain_pixels(text);
  text.remove_suffix(1);
  const std::optional<double> number = plain_number(text);
  if (!number || !text.empty()) return std::nullopt;
  // The share is taken of `basis`: "25%" with a basis of 200 gives 50. Without a percent sign the
  // basis plays no part.
  return *number * basis / 100;
}

// Sums a list of translates into {x share, y share, x pixels, y pixels}, shares as fractions of 1.
// For example "translate(-50%, 10px) translatex(4px)" gives {-0.5, 0, 4, 10}. An empty text gives
// four zeros, and any other function in the list gives none for the whole text. Names are compared
// in lower case, as they stand.
std::optional<std::array<double, 4>> read_plain_translates(std::string_view text) {
  std::array<double, 4> out{0, 0, 0, 0};
  skip_blanks(text);
  constexpr std::string_view kTranslate = "translate";
  while (!text.empty()) {
    if (!text.starts_with(kTranslate)) return std::nullopt;
    text.remove_prefix(kTranslate.size());
    int axis = -1;  // both
    // (translate3d: three lengths, the third its depth, which moves nothing on the page; read here
    // only where it is pixels or a bare number)
    int args = 2;
    if (!text.empty() && (text.front() == 'x' || text.front() == 'y')) {
      axis = text.front() == 'x' ? 0 : 1;
      text.remove_prefix(1);
    } else if (text.starts_with("3d")) {
      args = 3;
      text.remove_prefix(2);
    }
    if (text.empty() || text.front() != '(') return std::nullopt;
    text.remove_prefix(1);
    int read = 0;
    for (int arg = 0; arg < args; ++arg) {
      skip_blanks(text);
      const std::optional<double> number = plain_number(text);
      if (!number) return std::nullopt;
      bool share = false, pixels = false;
      if (text.starts_with("px")) {
        pixels = true;
        text.remove_prefix(2);
      } else if (text.starts_with("%")) {
        share = true;
        text.remove_prefix(1);
      }
      skip_blanks(text);
      ++read;
      if (arg == 2) {
        // The depth is checked but not added to the sums; a share has no meaning for it and
        // refuses the whole text.
        if (share) return std::nullopt;
        break;
      }
      // (the script's sums: a share over 100, pixels, a length of no unit only where it is 0)
      const int to = axis == 1 || (axis == -1 && arg == 1) ? 1 : 0;
      // With a single axis only the first argument counts; a second is read past without being
      // added.
      if (arg == 0 || axis == -1) {
        // A bare number other than 0 is accepted but adds nothing: "translate(5)" leaves the sums
        // as they were.
        if (share) out[static_cast<std::size_t>(to)] += *number / 100;
        else if (pixels || *number == 0) out[static_cast<std::size_t>(to) + 2] += *number;
      }
      // A comma is taken only while another argument may follow, so one too many stays in front
      // and fails the bracket check below, as does an unknown unit such as "em".
      if (!text.empty() && text.front() == ',' && arg + 1 < args) {
        text.remove_prefix(1);
        continue;
      }
      break;
    }
    // translate3d needs all three lengths, while the others may stop after one, the missing one
    // counting as 0.
    if ((args == 3 && read != 3) || text.empty() || text.front() != ')') return std::nullopt;
    text.remove_prefix(1);
    skip_blanks(text);
  }
  return out;
}

namespace {

// A piece of a style's text with the blanks the script's trim drops at its ends taken off.
std::string_view trimmed(std::string_view text) {
  // Wider than is_blank by the vertical tab. ASCII is enough, as read_declared_values refuses
  // other texts before it trims.
  const auto blank = [](char ch) { return ch == ' ' || (ch >= '\t' && ch <= '\r'); };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

// Gives the values of a declaration list only if it declares exactly `names`, in that order:
// "left: 4px; top: 8px;" with left and top gives "4px" and "8px", the other way round none. The
// values are views into `text` and live no longer than it does.
std::optional<std::vector<std::string_view>> read_declared_values(std::string_view text,
                                                                  std::span<const std::string_view> names) {
  if (std::ranges::any_of(text, [](char ch) { return static_cast<unsigned char>(ch) >= 0x80; })) return std::nullopt;
  std::vector<std::string_view> values;
  values.reserve(names.size());
  while (true) {
    const std::size_t end = text.find(';');
    const std::string_view piece = text.substr(0, end);
    const std::size_t colon = piece.find(':');
    if (colon == std::string_view::npos) {
      // Empty pieces are passed over, so doubled and closing semicolons do no harm.
      if (!trimmed(piece).empty()) return std::nullopt;
    } else {
      const std::string_view value = trimmed(piece.substr(colon + 1));
      // The count is compared first, as it guards the index into `names`. The piece is split at
      // its first colon, so a value may hold further ones.
      if (values.size() == names.size() || trimmed(piece.substr(0, colon)) != names[values.size()] || value.empty()) {
        return std::nullopt;
      }
      values.push_back(value);
    }
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  if (values.size() != names.size()) return std::nullopt;
  return values;
}

// What `read` makes of the call's first argument's text, read in place (a native the overlay calls
// for each label each frame: no copy); null for an argument that isn't a string.
template <class Read>
JSValue of_text_argument(Args& a, Read read) {
  JSContext* c = a.ctx();
  if (!JS_IsString(a.at(0))) return JS_NULL;
  std::size_t length = 0;
  const char* text = JS_ToCStringLen(c, &length, a.at(0));
  if (text == nullptr) return JS_EXCEPTION;
  const JSValue made = read(c, std::string_view(text, length));
  // The text is given back here, so what `read` returns must not point into it.
  JS_FreeCString(c, text);
  return made;
}

Result<void> install_style_colours(JSContext* ctx) {
  Value object(ctx, JS_NewObject(ctx));
  if (object.is_exception()) return std::unexpected(exception_text(ctx));
  Value usual = TRY(make_native(ctx, "usual", 1, [](Args& a) -> JSValue {
    return of_text_argument(a, [](JSContext* c, std::string_view text) -> JSValue {
      const std::optional<StyleColour> colour = read_usual_colour(text);
      if (!colour) return JS_NULL;
      JSValue made = JS_NewObject(c);
      if (JS_IsException(made)) return made;
      // (in the order of the script's own colours, so they share its objects' layout)
      const std::pair<const char*, double> fields[] = {{"r", colour->r}, {"g", colour->g},  {"b", colour->b},
                                                       {"a", colour->a}, {"rgb", rgb_of(*colour)}};
      for (const auto& [name, v] : fields) {
        // The define takes over the number whether it succeeds or not, so only the object itself
        // is left to free on failure.
        if (JS_DefinePropertyValueStr(c, made, name, JS_NewNumber(c, v), JS_PROP_C_W_E) < 0) {
          JS_FreeValue(c, made);
          return JS_EXCEPTION;
        }
      }
      return made;
    });
  }));
  TRY(set_member(ctx, object.get(), "usual", std::move(usual)));
  Value pixels = TRY(make_native(ctx, "pixels", 1, [](Args& a) -> JSValue {
    return of_text_argument(a, [](JSContext* c, std::string_view text) -> JSValue {
      const std::optional<double> number = read_plain_pixels(text);
      return number ? JS_NewNumber(c, *number) : JS_NULL;
    });
  }));
  TRY(set_member(ctx, object.get(), "pixels", std::move(pixels)));
  Value translates = TRY(make_native(ctx, "translates", 1, [](Args& a) -> JSValue {
    return of_text_argument(a, [](JSContext* c, std::string_view text) -> JSValue {
      const std::optional<std::array<double, 4>> sums = read_plain_translates(text);
      if (!sums) return JS_NULL;
      std::array<JSValue, 4> values;
      // Numbers hold no reference and can't fail to be made, so nothing here needs a check or a
      // free.
      for (std::size_t k = 0; k < 4; ++k) values[k] = JS_NewNumber(c, (*sums)[k]);
      return JS_NewArrayFrom(c, 4, values.data());
    });
  }));
  TRY(set_member(ctx, object.get(), "translates", std::move(translates)));
  // Takes a text and the earlier list of name, value, name, value, and gives such a list with the
  // text's values if its names are the same; otherwise null, and the script reads the text itself.
  Value declared = TRY(make_native(ctx, "declared", 2, [](Args& a) -> JSValue {
    JSContext* c = a.ctx();
    const JSValueConst old = a.at(1);
    std::int64_t length = 0;
    if (!JS_IsArray(old) || JS_GetLength(c, old, &length) < 0 || length % 2 != 0 || length > 64) {
      // Null covers an unfit list; an error the engine has already raised must go on as an
      // exception instead.
      return JS_HasException(c) ? JS_EXCEPTION : JS_NULL;
    }
    // (the old names as values, for the list made, and as texts, for comparing)
    std::vector<Value> held;
    std::vector<std::string> names;
    held.reserve(static_cast<std::size_t>(length / 2));
    names.reserve(static_cast<std::size_t>(length / 2));
    for (std::int64_t k = 0; k < length; k += 2) {
      held.emplace_back(c, JS_GetPropertyUint32(c, old, static_cast<std::uint32_t>(k)));
      std::size_t size = 0;
      const char* name = JS_IsString(held.back().get()) ? JS_ToCStringLen(c, &size, held.back().get()) : nullptr;
      if (name == nullptr) return JS_HasException(c) ? JS_EXCEPTION : JS_NULL;
      names.emplace_back(name, size);
      JS_FreeCString(c, name);
    }
    // Made only once `names` is complete, since adding to it could move the strings these views
    // point into.
    const std::vector<std::string_view> views(names.begin(), names.end());
    return of_text_argument(a, [&](JSContext*, std::string_view text) -> JSValue {
      const std::optional<std::vector<std::string_view>> values = read_declared_values(text, views);
      if (!values) return JS_NULL;
      std::vector<JSValue> out;
      out.reserve(values->size() * 2);
      for (std::size_t k = 0; k < values->size(); ++k) {
        // The old name value is shared instead of making a new string; the extra reference is for
        // the new array, which takes over what it is given.
        out.push_back(JS_DupValue(c, held[k].get()));
        out.push_back(JS_NewStringLen(c, (*values)[k].data(), (*values)[k].size()));
      }
      // Making a string can fail for want of memory. The values still belong to this code until
      // JS_NewArrayFrom, so all are freed here.
      if (std::ranges::any_of(out, [](JSValueConst v) { return JS_IsException(v); })) {
        for (const JSValue v : out) JS_FreeValue(c, v);
        return JS_EXCEPTION;
      }
      return JS_NewArrayFrom(c, static_cast<int>(out.size()), out.data());
    });
  }));
  TRY(set_member(ctx, object.get(), "declared", std::move(declared)));
  // Defined last, so a failure above leaves no half-filled global behind.
  return define_host_global(ctx, "KRColours", std::move(object));
}

}  // namespace js
