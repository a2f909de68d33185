// The program's one JSON value: null, boolean, number, string, array, or an object whose
// entries keep their order (duplicate keys included; a lookup takes the first).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace val {

struct JsonEntry;

class JsonValue {
 public:
  using Array = std::vector<JsonValue>;
  using Object = std::vector<JsonEntry>;
  enum class Kind { null, boolean, number, string, array, object };

  JsonValue() = default;
  JsonValue(std::nullptr_t) {}
  JsonValue(bool value) : data_(value) {}
  JsonValue(double value) : data_(value) {}
  JsonValue(int value) : data_(static_cast<double>(value)) {}
  JsonValue(std::string value) : data_(std::move(value)) {}
  JsonValue(std::string_view value) : data_(std::string(value)) {}
  JsonValue(const char* value) : data_(std::string(value)) {}
  JsonValue(Array value) : data_(std::move(value)) {}
  JsonValue(Object value) : data_(std::move(value)) {}

  Kind kind() const { return static_cast<Kind>(data_.index()); }
  bool is_null() const { return kind() == Kind::null; }

  // Each gives the content when the value is of that kind, else nothing.
  std::optional<bool> as_bool() const;
  std::optional<double> as_number() const;
  const std::string* as_string() const;
  const Array* as_array() const;
  const Object* as_object() const;
  Array* as_array();
  Object* as_object();

  // The value of the first entry with exactly this key; none for other kinds.
  const JsonValue* get(std::string_view key) const;

  // Structural equality: same kind and content, numbers as floats (NaN equals nothing,
  // 0 equals -0), objects entry by entry in order.
  static bool eq(const JsonValue& a, const JsonValue& b);

 private:
  std::variant<std::monostate, bool, double, std::string, Array, Object> data_;
};

struct JsonEntry {
  std::string key;
  JsonValue value;
};

// Replaces the value of the first entry with this key where it stands, or appends a new entry.
void set_entry(JsonValue::Object& entries, std::string_view key, JsonValue value);

}  // namespace val
