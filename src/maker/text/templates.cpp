#include "maker/text/templates.h"

#include <array>
#include <optional>
#include <utility>

#include "common/format.h"
#include "common/invariant.h"
#include "common/utf8.h"
#include "embedded/embedded.h"
#include "maker/text/blocks.h"
#include "maker/text/setup_text.h"
#include "unicode_text/unicode.h"
#include "val/write.h"

namespace text {
namespace {

// A carried template text; its final line feed belongs to the file, not to the text.
std::string carried(std::string_view name) {
  const auto found = embedded::text(name);
  if (!found) common::broken_invariant(common::format("the template {} is not carried", name));
  std::string_view text = *found;
  if (text.ends_with('\n')) text.remove_suffix(1);
  return std::string(text);
}

using Fill = std::vector<std::pair<std::string_view, std::string>>;

// The template with each "{name}" of the fill replaced, in one pass, so a filled value is
// never looked at again (a title may hold "{id}").
std::string filled(std::string_view tmpl, const Fill& fill) {
  std::string out;
  out.reserve(tmpl.size() + 1024);
  size_t at = 0;
  while (at < tmpl.size()) {
    bool replaced = false;
    if (tmpl[at] == '{') {
      for (const auto& [token, value] : fill) {
        if (tmpl.substr(at).starts_with(token)) {
          out += value;
          at += token.size();
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out += tmpl[at++];
  }
  return out;
}

std::string joined_lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

const val::JsonValue::Object& entries(const val::JsonValue& value) {
  static const val::JsonValue::Object kNone;
  const auto* object = value.as_object();
  return object ? *object : kNone;
}

// The title in the page's HTML: escaped, and with the "/" of any "/* maker: " written as an
// entity, so a title can never pass for a marked block of the page.
std::string html_title(std::string_view title) {
  std::string out = escape_html(title);
  constexpr std::string_view kMarker = "/* maker: ";
  for (size_t at = out.find(kMarker); at != std::string::npos; at = out.find(kMarker, at + 1)) {
    out.replace(at, 1, "&#47;");
  }
  return out;
}

Fill page_fill(const NewPage& page) {
  return {{"{title}", html_title(page.title)},
          {"{comment_title}", comment_title(page.title)},
          {"{id}", val::quote(page.id)},
          {"{font_title}", val::quote(font_title(page.title))},
          {"{setup_blocks}", setup_blocks(page)}};
}

std::string whole_page(const NewPage& page, std::string_view style_name, std::string_view body, Fill fill) {
  std::string out = joined_lines(page_head(page.title, carried(style_name)));
  out += filled(body, fill);
  return out;
}

// The 3D body with the scene block and the code that builds, uploads and draws its things.
// The replacements are made in the template, before the game's texts go in, so a title or
// a profile value that happens to hold one of these lines is left alone.
std::string body_with_scene(std::string body) {
  const std::array<std::pair<std::string_view, std::string_view>, 5> changes = {{
      {"const M3 = window.Mur3D, cam = M3.camera(),",
       "{scene_block}const M3 = window.Mur3D, cam = M3.camera(),"},
      {"let playing = false, ground = null, block = null, sprite = null;",
       "let playing = false, ground = null, block = null, sprite = null, scene = null, lamps = null;"},
      {"    const b = new M3.Mesh(); b.at(0, 0, 0); b.box(0, 0, 0, 1, 1, 1, 0x39ff88);",
       "    const b = new M3.Mesh(); b.at(0, 0, 0); b.box(0, 0, 0, 1, 1, 1, 0x39ff88);\n"
       "    const sm = new M3.Mesh(), sl = new M3.Mesh(); window.krSceneBuilt = krScene.build(M3, SCENE, sm, sl);"
       "   // (the scene editor's things, baked)"},
      {"ground = E.g3.upload(g); block = E.g3.upload(b); }",
       "ground = E.g3.upload(g); block = E.g3.upload(b); scene = sm.n ? E.g3.upload(sm) : null;"
       " lamps = sl.n ? E.g3.upload(sl) : null; }"},
      {"E.g3.lit(block, M, 1, 1, 1, 0); }",
       "E.g3.lit(block, M, 1, 1, 1, 0); if (scene) E.g3.lit(scene, null, 1, 1, 1, 0);"
       " if (lamps) E.g3.lit(lamps, null, 1, 1, 1, 1); }"},
  }};
  for (const auto& [from, to] : changes) {
    const size_t at = body.find(from);
    if (at != std::string::npos) body.replace(at, from.size(), to);
  }
  return body;
}

constexpr std::string_view kStyle2d = "src/maker/text/page_2d_style.txt";
constexpr std::string_view kStyle3d = "src/maker/text/page_3d_style.txt";
constexpr std::string_view kBody2d = "src/maker/text/page_2d_body.html";
constexpr std::string_view kBody3d = "src/maker/text/page_3d_body.html";

}  // namespace

std::vector<std::string> page_head(std::string_view title, std::string_view style) {
  return {"<!doctype html>",
          "<html lang=\"en\">",
          "<head>",
          "<meta charset=\"utf-8\">",
          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">",
          "<title>" + html_title(title) + "</title>",
          "<style>",
          std::string(style),
          "</style>",
          "</head>",
          "<body>"};
}

std::string setup_blocks(const NewPage& page) {
  return script_safe(marked_setup_blocks(entries(page.profile), entries(page.camera)));
}

std::string escape_char(char32_t character) {
  switch (character) {
    case U'&': return "&amp;";
    case U'"': return "&quot;";
    case U'<': return "&lt;";
    case U'>': return "&gt;";
    default: break;
  }
  std::string out;
  common::append_utf8(out, character);
  return out;
}

std::string escape_html(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Bytes of a multi-byte character are never one of the four, so they pass as they are.
    if (static_cast<unsigned char>(c) < 0x80) {
      out += escape_char(static_cast<char32_t>(c));
    } else {
      out += c;
    }
  }
  return out;
}

std::string comment_title(std::string_view title) {
  std::string out(title);
  for (size_t at = out.find("*/"); at != std::string::npos; at = out.find("*/")) out.erase(at, 2);
  return script_safe(out);
}

std::string font_title(std::string_view title) {
  constexpr std::string_view kMarks = " !',-.:?";
  std::string out;
  for (const char c : unicode_text::upper(title)) {
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || kMarks.find(c) != std::string_view::npos) out += c;
  }
  return out.empty() ? "NEW GAME" : out;
}

std::string page_2d(const NewPage& page) {
  return whole_page(page, kStyle2d, carried(kBody2d) + "\n", page_fill(page));
}

std::string page_3d(const NewPage& page) {
  return whole_page(page, kStyle3d, carried(kBody3d) + "\n", page_fill(page));
}

std::string page_3d_with_scene(const NewPage& page, std::string_view scene) {
  Fill fill = page_fill(page);
  fill.emplace_back("{scene_block}", start_marker("scene") + script_safe(scene) + std::string(kEndMarker) + "\n");
  return whole_page(page, kStyle3d, body_with_scene(carried(kBody3d) + "\n"), fill);
}

}  // namespace text
