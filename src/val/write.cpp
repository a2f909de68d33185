/*
 * Turns a value into script text by walking it recursively and appending to one string, with
 * number_text and quote spelling the numbers and strings. The recursion goes as deep as the value
 * is nested and sets no limit of its own. The result is JavaScript and not JSON: bare keys, NaN
 * and the infinities are not accepted by this namespace's parse.
 */
#include "val/write.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "common/format.h"

namespace val {
namespace {

// Looks at ASCII only, so a key such as "é" is quoted although script would allow it bare.
// Reserved words pass, since script accepts them as property names.
bool is_plain_identifier(std::string_view key) {
  if (key.empty()) return false;
  const auto starts = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
  };
  if (!starts(key.front())) return false;
  for (char c : key) {
    if (!starts(c) && !(c >= '0' && c <= '9')) return false;
  }
  return true;
}

// Shortest round-trip digits of a finite, non-zero magnitude written without an exponent.
std::string positional(double magnitude) {
  // The shortest form has at most 17 digits, a point and an exponent such as e-308, so it fits.
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                          std::chars_format::scientific);
  const std::string_view text(buffer, static_cast<size_t>(end - buffer));
  // text is "d.ddde±xx" or "de±xx"
  const size_t e = text.find('e');
  std::string digits;
  for (char c : text.substr(0, e)) {
    if (c != '.') digits += c;
  }
  const int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
  const int point = exponent + 1;  // digits before the decimal point
  const int count = static_cast<int>(digits.size());
  // Three cases by where the point falls. 1.5e-7 has point -6, giving "0.", six zeros and "15";
  // 1e21 has point 22 and one digit, so 21 zeros follow; 12.5 has digits "125" and point 2, so it
  // is split after "12".
  if (point <= 0) return "0." + std::string(static_cast<size_t>(-point), '0') + digits;
  if (point >= count) return digits + std::string(static_cast<size_t>(point - count), '0');
  return digits.substr(0, static_cast<size_t>(point)) + "." + digits.substr(static_cast<size_t>(point));
}

void write(std::string& out, const JsonValue& value) {
  switch (value.kind()) {
    case JsonValue::Kind::null:
      out += "null";
      return;
    case JsonValue::Kind::boolean:
      out += *value.as_bool() ? "true" : "false";
      return;
    case JsonValue::Kind::number:
      out += number_text(*value.as_number());
      return;
    case JsonValue::Kind::string:
      out += quote(*value.as_string());
      return;
    case JsonValue::Kind::array: {
      out += '[';
      bool first = true;
      for (const JsonValue& item : *value.as_array()) {
        if (!first) out += ", ";
        first = false;
        write(out, item);
      }
      out += ']';
      return;
    }
    case JsonValue::Kind::object: {
      out += "{ ";
      bool first = true;
      for (const JsonEntry& entry : *value.as_object()) {
        if (!first) out += ", ";
        first = false;
        // A key that is not a plain identifier would not read back as script: quote it.
        out += is_plain_identifier(entry.key) ? entry.key : quote(entry.key);
        out += ": ";
        write(out, entry.value);
      }
      out += " }";
      return;
    }
  }
}

}  // namespace

std::string number_text(double number) {
  if (std::isnan(number)) return "NaN";
  if (std::isinf(number)) return number > 0 ? "Infinity" : "-Infinity";
  // Catches -0 as well, which is written without its sign.
  if (number == 0) return "0";
  const double magnitude = std::fabs(number);
  const std::string sign = number < 0 ? "-" : "";
  // Whole numbers below 1e21 get their exact digits, at most 21 of them. 2 to the 60th is written
  // 1152921504606846976, where positional would end it in 847000.
  if (magnitude < 1e21 && std::trunc(magnitude) == magnitude) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                      std::chars_format::fixed, 0);
    return sign + std::string(buffer, result.ptr);
  }
  return sign + positional(magnitude);
}

std::string quote(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '/':
        // "</" could close the page's script element.
        out += i > 0 && text[i - 1] == '<' ? "\\/" : "/";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += common::format("\\u{:04x}", static_cast<unsigned>(c));
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

std::string to_script(const JsonValue& value) {
  std::string out;
  write(out, value);
  return out;
}

}  // namespace val
