#include "maker/text/setup_text.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "maker/text/blocks.h"
#include "val/write.h"

namespace text {
namespace {

using Row = std::vector<std::string_view>;

const std::array<Row, 3>& known_rows() {
  static const std::array<Row, 3> kRows = {Row{"type", "look", "players", "fps"}, Row{"floor", "ceiling"},
                                          Row{"controls", "targets", "languages"}};
  return kRows;
}

bool is_known(std::string_view key) {
  return std::ranges::any_of(known_rows(), [&](const Row& row) { return std::ranges::find(row, key) != row.end(); });
}

// Script text of a value that can't end its block early: in a literal "*/" stands only inside
// a string, where "*\/" reads the same, so "/* maker: end */" never appears.
std::string literal(const val::JsonValue& value) {
  std::string text = val::to_script(value);
  for (size_t at = text.find("*/"); at != std::string::npos; at = text.find("*/", at + 3)) text.insert(at + 1, "\\");
  return text;
}

// "key: value", the key written as the script writer writes an object's keys (bare when it is
// a plain identifier, quoted otherwise, so the block always reads back as script).
std::string item(std::string_view key, const val::JsonValue& value) {
  const std::string object = literal(val::JsonValue(val::JsonValue::Object{{std::string(key), value}}));
  return object.substr(2, object.size() - 4);
}

std::string joined(const std::vector<std::string>& parts, std::string_view between) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += between;
    out += parts[i];
  }
  return out;
}

}  // namespace

std::string profile_block(const val::JsonValue::Object& answers) {
  std::vector<std::string> rows;
  for (const Row& row : known_rows()) {
    std::vector<std::string> items;
    for (std::string_view key : row) {
      const auto entry = std::ranges::find(answers, key, &val::JsonEntry::key);
      if (entry != answers.end() && !entry->value.is_null()) items.push_back(item(key, entry->value));
    }
    if (!items.empty()) rows.push_back(joined(items, ", "));
  }
  std::vector<std::string> extra;
  for (const val::JsonEntry& entry : answers) {
    if (!is_known(entry.key) && !entry.value.is_null()) extra.push_back(item(entry.key, entry.value));
  }
  if (!extra.empty()) rows.push_back(joined(extra, ", "));
  return "\nconst PROFILE = {\n  " + joined(rows, ",\n  ") + "\n};\n";
}

std::string camera_block(const val::JsonValue::Object& camera) {
  return "\nconst CAMERA = " + literal(val::JsonValue(camera)) + ";\n";
}

std::string marked_setup_blocks(const val::JsonValue::Object& profile, const val::JsonValue::Object& camera) {
  return start_marker("profile") + profile_block(profile) + std::string(kEndMarker) + "\n" + start_marker("camera") +
         camera_block(camera) + std::string(kEndMarker);
}

}  // namespace text
