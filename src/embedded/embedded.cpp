#include "embedded/embedded.h"

namespace embedded {

// Defined in the file the build generates from the list of carried texts.
extern const Carried table[];
extern const size_t table_size;

namespace {

Text view(const Carried& row) {
  return {row.name, std::string_view(reinterpret_cast<const char*>(row.bytes), row.size)};
}

}  // namespace

std::vector<Text> all() {
  std::vector<Text> texts;
  texts.reserve(table_size);
  for (size_t i = 0; i < table_size; ++i) texts.push_back(view(table[i]));
  return texts;
}

std::optional<std::string_view> text(std::string_view name) {
  for (size_t i = 0; i < table_size; ++i) {
    if (name == table[i].name) return view(table[i]).text;
  }
  return std::nullopt;
}

}  // namespace embedded
