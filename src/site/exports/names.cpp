// The texts an export makes from a game's name: the file name, HTML, and the small error texts.

#include "common/utf8.h"
#include "unicode_text/unicode.h"
#include "site/exports/exports.h"

namespace exports {
namespace {

// Characters no file name on any system the game may travel to can hold.
bool is_dropped(char32_t c) {
  return c == '"' || c == '*' || c == '/' || c == ':' || c == '<' || c == '>' || c == '?' || c == '\\' || c == '|' ||
         c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

// Decodes one code point of valid UTF-8 at `at` and moves past it.
char32_t next_code_point(std::string_view text, std::size_t& at) {
  const auto byte = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(text[at + i])); };
  const char32_t lead = byte(0);
  std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
  for (std::size_t i = 1; i < length; ++i) c = (c << 6) | (byte(i) & 0x3F);
  at += length;
  return c;
}

}  // namespace

std::optional<ExportKind> export_kind_named(std::string_view name) {
  if (name == "app") return ExportKind::app;
  if (name == "web") return ExportKind::web;
  return std::nullopt;
}

std::string safe_file_name(std::string_view name) {
  const std::string text = common::valid_utf8(name);
  std::string kept;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t start = at;
    if (!is_dropped(next_code_point(text, at))) kept.append(text, start, at - start);
  }
  std::string trimmed = unicode_text::trim_white_space(kept);
  const std::size_t first = trimmed.find_first_not_of('.');
  if (first == std::string::npos) return "Game";
  trimmed = trimmed.substr(first, trimmed.find_last_not_of('.') + 1 - first);
  return trimmed;
}

std::string html_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace exports
