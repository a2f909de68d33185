/*
 * Gives access to the variant by kind, finds and replaces object entries, and compares whole
 * values. Objects are plain lists searched from the front, so get and set_entry mean the same
 * entry when a key is repeated, and the time they take grows with the list.
 */
#include "val/json_value.h"

namespace val {

std::optional<bool> JsonValue::as_bool() const {
  if (const auto* b = std::get_if<bool>(&data_)) return *b;
  return std::nullopt;
}

std::optional<double> JsonValue::as_number() const {
  if (const auto* n = std::get_if<double>(&data_)) return *n;
  return std::nullopt;
}

// These pointers lead into this value, which keeps ownership; null means another kind.
const std::string* JsonValue::as_string() const { return std::get_if<std::string>(&data_); }
const JsonValue::Array* JsonValue::as_array() const { return std::get_if<Array>(&data_); }
const JsonValue::Object* JsonValue::as_object() const { return std::get_if<Object>(&data_); }
JsonValue::Array* JsonValue::as_array() { return std::get_if<Array>(&data_); }
JsonValue::Object* JsonValue::as_object() { return std::get_if<Object>(&data_); }

// Null means no such entry; an entry holding JSON null gives a pointer to that value. Adding
// entries may move them and leave the pointer dangling.
const JsonValue* JsonValue::get(std::string_view key) const {
  const Object* entries = as_object();
  if (entries == nullptr) return nullptr;
  for (const JsonEntry& entry : *entries) {
    if (entry.key == key) return &entry.value;
  }
  return nullptr;
}

bool JsonValue::eq(const JsonValue& a, const JsonValue& b) {
  // Equal kinds are what let the cases below dereference both accessors untested.
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case Kind::null:
      return true;
    case Kind::boolean:
      return *a.as_bool() == *b.as_bool();
    case Kind::number:
      return *a.as_number() == *b.as_number();
    case Kind::string:
      return *a.as_string() == *b.as_string();
    case Kind::array: {
      const Array& x = *a.as_array();
      const Array& y = *b.as_array();
      if (x.size() != y.size()) return false;
      for (size_t i = 0; i < x.size(); ++i) {
        if (!eq(x[i], y[i])) return false;
      }
      return true;
    }
    case Kind::object: {
      const Object& x = *a.as_object();
      const Object& y = *b.as_object();
      if (x.size() != y.size()) return false;
      // Order counts: a then b differs from b then a.
      for (size_t i = 0; i < x.size(); ++i) {
        if (x[i].key != y[i].key || !eq(x[i].value, y[i].value)) return false;
      }
      return true;
    }
  }
  return false;
}

// Later duplicates stay: setting a to 3 in a: 1, a: 2 gives a: 3, a: 2.
void set_entry(JsonValue::Object& entries, std::string_view key, JsonValue value) {
  for (JsonEntry& entry : entries) {
    if (entry.key == key) {
      entry.value = std::move(value);
      return;
    }
  }
  entries.push_back(JsonEntry{std::string(key), std::move(value)});
}

}  // namespace val
