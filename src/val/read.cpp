/*
 * Reads JSON by recursive descent over one shared cursor, a byte index that the readers move past
 * what they take. read_value chooses by the first byte; arrays and objects call it again for their
 * contents with a greater depth, which bounds the recursion. The first failure ends the whole
 * read. The grammar is wider than strict JSON: a number may begin with a plus, a point or extra
 * zeros, and an unknown escape stands for its own character.
 */
#include "val/read.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "common/utf8.h"

namespace val {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

void skip_space(std::string_view text, size_t& cursor) {
  while (cursor < text.size() && is_space(text[cursor])) ++cursor;
}

// Only gathers a run of bytes for is_decimal to judge. "1-2" is therefore taken whole and refused,
// not read as 1 with text after it.
bool is_number_byte(char c) {
  return is_digit(c) || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

// Whether `run` is a decimal number: an optional sign, digits with an optional point (one
// side may be empty, not both), then an optional exponent with at least one digit.
bool is_decimal(std::string_view run) {
  size_t i = 0;
  if (i < run.size() && (run[i] == '+' || run[i] == '-')) ++i;
  // Counts digits on both sides of the point, so "5." and ".5" pass and "." does not.
  size_t digits = 0;
  while (i < run.size() && is_digit(run[i])) ++i, ++digits;
  if (i < run.size() && run[i] == '.') {
    ++i;
    while (i < run.size() && is_digit(run[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < run.size() && (run[i] == 'e' || run[i] == 'E')) {
    ++i;
    if (i < run.size() && (run[i] == '+' || run[i] == '-')) ++i;
    size_t exponent_digits = 0;
    while (i < run.size() && is_digit(run[i])) ++i, ++exponent_digits;
    if (exponent_digits == 0) return false;
  }
  return i == run.size();
}

// For a decimal that does not fit a double: whether its magnitude is huge (else it is tiny).
bool overflows(std::string_view run) {
  // The run must have passed is_decimal, since its first byte and the one after an e are read
  // without a check. For "123e400" the sum is 3 + 400, so huge; for "0.001e-400" it is -2 - 400,
  // so tiny.
  size_t i = 0;
  if (run[i] == '+' || run[i] == '-') ++i;
  // Position of the first significant digit relative to the decimal point.
  long long magnitude = 0;
  bool seen_point = false, seen_significant = false;
  for (; i < run.size() && run[i] != 'e' && run[i] != 'E'; ++i) {
    if (run[i] == '.') {
      seen_point = true;
    } else if (!seen_significant && run[i] == '0') {
      if (seen_point) --magnitude;
    } else {
      seen_significant = true;
      if (!seen_point) ++magnitude;
    }
  }
  long long exponent = 0;
  if (i < run.size()) {
    ++i;
    bool negative = false;
    if (run[i] == '+' || run[i] == '-') negative = run[i++] == '-';
    // The cap keeps a very long exponent from overflowing.
    for (; i < run.size(); ++i) exponent = std::min(exponent * 10 + (run[i] - '0'), 1'000'000'000LL);
    if (negative) exponent = -exponent;
  }
  // The sign alone is enough because a decimal that doesn't fit a double lies far from 1 in either
  // direction.
  return magnitude + exponent > 0;
}

std::optional<double> read_number(std::string_view run) {
  if (!is_decimal(run)) return std::nullopt;
  const bool negative = run.front() == '-';
  std::string_view digits = run;
  // from_chars takes a leading minus but not a plus.
  if (digits.front() == '+') digits.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // from_chars leaves value as it was when out of range, so the result is chosen here: "-1e999"
  // gives minus infinity and "-1e-999" gives -0.
  if (error == std::errc::result_out_of_range) {
    value = overflows(run) ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -value : value;
  }
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// Starts with the cursor just after the opening quote and leaves it just after the closing one.
// The bytes between are copied as they are, apart from escapes.
Result<std::string> read_string(std::string_view text, size_t& cursor) {
  std::string out;
  while (true) {
    if (cursor >= text.size()) return fail("a string that doesn't end");
    const char c = text[cursor++];
    if (c == '"') break;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (cursor >= text.size()) return fail("a string that doesn't end");
    const char escape = text[cursor++];
    switch (escape) {
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': {
        const auto unit = hex4(text, cursor);
        if (!unit) return fail("a bad \\u");
        cursor += 4;
        char32_t code_point = *unit;
        if (*unit >= 0xD800 && *unit <= 0xDBFF && cursor + 1 < text.size() &&
            text[cursor] == '\\' && text[cursor + 1] == 'u') {
          const auto low = hex4(text, cursor + 2);
          if (!low) return fail("a bad \\u");
          // If the second escape isn't a low surrogate the cursor stays before it, so the next
          // round reads it as a character of its own.
          if (*low >= 0xDC00 && *low <= 0xDFFF) {
            cursor += 6;
            code_point = 0x10000 + (*unit - 0xD800) * 0x400 + (*low - 0xDC00);
          }
        }
        common::append_utf8(out, code_point);  // a lone surrogate becomes U+FFFD
        break;
      }
      // Covers the escaped quote, backslash and slash.
      default: out += escape; break;
    }
  }
  return common::valid_utf8(out);
}

// Declared early because the array and object readers call it and it calls them.
Result<JsonValue> read_value(std::string_view text, size_t& cursor, int depth);

Result<JsonValue> read_array(std::string_view text, size_t& cursor, int depth) {
  JsonValue::Array items;
  skip_space(text, cursor);
  // The empty array needs its own test because the loop wants a value each time. For the same
  // reason "[1,]" fails, with "not JSON at 3".
  if (cursor < text.size() && text[cursor] == ']') {
    ++cursor;
    return JsonValue(std::move(items));
  }
  while (true) {
    items.push_back(TRY(read_value(text, cursor, depth)));
    skip_space(text, cursor);
    if (cursor < text.size() && text[cursor] == ',') {
      ++cursor;
    } else if (cursor < text.size() && text[cursor] == ']') {
      ++cursor;
      return JsonValue(std::move(items));
    } else {
      return fail("a comma or ], at {}", cursor);
    }
  }
}

Result<JsonValue> read_object(std::string_view text, size_t& cursor, int depth) {
  JsonValue::Object entries;
  skip_space(text, cursor);
  if (cursor < text.size() && text[cursor] == '}') {
    ++cursor;
    return JsonValue(std::move(entries));
  }
  while (true) {
    // The key is read as any value and checked afterwards, so the index in the error lies after
    // it: {1:2} gives "a name, at 2".
    const JsonValue key = TRY(read_value(text, cursor, depth));
    if (key.kind() != JsonValue::Kind::string) return fail("a name, at {}", cursor);
    skip_space(text, cursor);
    if (cursor >= text.size() || text[cursor] != ':') return fail("a colon, at {}", cursor);
    ++cursor;
    // Appends without looking for the same key, which is how duplicates are kept.
    entries.push_back(JsonEntry{*key.as_string(), TRY(read_value(text, cursor, depth))});
    skip_space(text, cursor);
    if (cursor < text.size() && text[cursor] == ',') {
      ++cursor;
    } else if (cursor < text.size() && text[cursor] == '}') {
      ++cursor;
      return JsonValue(std::move(entries));
    } else {
      return fail("a comma or }}, at {}", cursor);
    }
  }
}

Result<JsonValue> read_value(std::string_view text, size_t& cursor, int depth) {
  skip_space(text, cursor);
  if (cursor >= text.size()) return fail("the JSON ends early");
  const std::string_view rest = text.substr(cursor);
  switch (text[cursor]) {
    case '"': {
      ++cursor;
      return JsonValue(TRY(read_string(text, cursor)));
    }
    case '[':
    case '{': {
      // depth is the number of arrays and objects already open, so 512 levels are read and the
      // next one fails. The cursor still stands on the bracket, so the error points at it.
      if (depth >= kMaxNesting) return fail("nested too deep, at {}", cursor);
      const bool array = text[cursor++] == '[';
      return array ? read_array(text, cursor, depth + 1) : read_object(text, cursor, depth + 1);
    }
    case 't':
      // Only the prefix is compared; what follows is left to the caller. Given "truex", parse
      // reads true and then reports more after the value, at 4.
      if (rest.starts_with("true")) {
        cursor += 4;
        return JsonValue(true);
      }
      break;
    case 'f':
      if (rest.starts_with("false")) {
        cursor += 5;
        return JsonValue(false);
      }
      break;
    case 'n':
      if (rest.starts_with("null")) {
        cursor += 4;
        return JsonValue(nullptr);
      }
      break;
    default:
      break;
  }
  // Words that didn't match also get here. They give an empty run, which read_number refuses, so
  // the error names where the value began.
  const size_t start = cursor;
  while (cursor < text.size() && is_number_byte(text[cursor])) ++cursor;
  const auto number = read_number(text.substr(start, cursor - start));
  if (!number) return fail("not JSON at {}", start);
  return JsonValue(*number);
}

}  // namespace

std::optional<unsigned> hex4(std::string_view text, size_t index) {
  // The first test must come before the subtraction, which would wrap around for an index past the
  // end.
  if (index > text.size() || text.size() - index < 4) return std::nullopt;
  unsigned value = 0;
  for (size_t i = index; i < index + 4; ++i) {
    const char c = text[i];
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    // "00e9" goes 0, 0, 14, then 14 * 16 + 9 = 233.
    value = value * 16 + digit;
  }
  return value;
}

// Nesting is counted from this value, whatever the caller has already read around it.
Result<JsonValue> parse_value(std::string_view text, size_t& cursor) {
  return read_value(text, cursor, 0);
}

Result<JsonValue> parse(std::string_view text) {
  size_t cursor = 0;
  auto value = read_value(text, cursor, 0);
  if (!value) return value;
  // The cursor stops right after the value, so trailing white space has to be passed before
  // testing for the end.
  skip_space(text, cursor);
  if (cursor != text.size()) return fail("more after the value, at {}", cursor);
  return value;
}

}  // namespace val
