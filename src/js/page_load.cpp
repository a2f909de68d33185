// Loading a page: KR, the host scripts in order, the page's HTML, then its own scripts.
#include <algorithm>
#include <climits>

#include "common/format.h"
#include "embedded/embedded.h"
#include "engines/engines.h"
#include "js/binding.h"
#include "js/page_files.h"
#include "js/page_host.h"
#include "js/pixels_script.h"
#include "js/mesh_bake.h"
#include "js/label_places.h"
#include "js/quad_vertices.h"
#include "js/style_colours.h"

namespace js {
namespace {

constexpr std::string_view kHostScripts[] = {"host/clock.js", "host/page.js", "host/audio.js", "host/canvas2d.js",
                                             "host/nullgl.js"};
// The capture, then the overlay's scripts in their order: its styles, its layout, its drawing.
constexpr std::string_view kAfterMur3d[] = {
    "host/tap.js",         "host/menu_styles.js", "host/menu_boxes.js",  "host/menu_measures.js",
    "host/menu_keeping.js", "host/menu_lines.js",  "host/menu_flex.js",   "host/menu_again.js",
    "host/menu_paints.js", "host/menu_drawing.js", "host/menu_tick.js"};
constexpr std::string_view kBenchScripts[] = {"host/scene.js", "host/bench.js"};

// A carried host script, evaluated under its own name.
Result<void> run_host_script(JSContext* ctx, std::string_view name) {
  std::optional<std::string_view> text = embedded::text(name);
  if (!text) return fail("{}: the program carries no such script", name);
  return eval_named(ctx, *text, name);
}

// The src marker is src=" (the quote included).
std::optional<std::string> src_of(std::string_view tag) {
  constexpr std::string_view kMarker = "src=\"";
  size_t at = tag.find(kMarker);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = tag.substr(at + kMarker.size());
  // Up to the next quote; a second marker before it ends the src there, and with no quote
  // the src runs to the end of the tag, its ">" included.
  return std::string(rest.substr(0, std::min(rest.find('"'), rest.find(kMarker))));
}

// The text of a src script: the file inside the games folder, else a carried engine of that
// name when nothing is there.
Result<std::string> src_script_text(const std::filesystem::path& games, const std::filesystem::path& page_folder,
                                    const std::string& src) {
  std::optional<std::filesystem::path> path = resolve_page_url(games, page_folder, src);
  // The file's name without a query or fragment, as the engines are served by name.
  std::filesystem::path without_query = src.substr(0, src.find_first_of("?#"));
  std::string file_name = (path ? *path : without_query).filename().string();
  std::optional<std::string_view> engine = engines::builtin_engine(file_name);
  if (!path) {
    if (engine) return std::string(*engine);
    return not_a_games_file(page_folder / src);
  }
  Result<std::string> text = read_games_file(games, *path);
  if (text) return text;
  std::error_code error;
  std::filesystem::file_status status = std::filesystem::status(*path, error);
  bool nothing_there = error || !std::filesystem::exists(status);
  if (engine && nothing_there) return std::string(*engine);
  return text;
}

// Why a page that has no KRTap after its load draws nothing, in words its maker can act on.
std::string no_capture_text(std::string_view page, std::string_view html, const ScannedPage& scanned) {
  bool loads_mur3d = false;
  for (const PageScript& script : scanned.scripts) loads_mur3d = loads_mur3d || (script.src && script.src->ends_with("mur3d.js"));
  if (loads_mur3d) return common::format("{}/index.html: the page's mur3d.js gives no Mur3D with a GL to draw with", page);
  if (html.find("Mur3D") != std::string_view::npos) {
    return common::format("{}/index.html: the page uses Mur3D but loads no mur3d.js", page);
  }
  return common::format("{}/index.html: the page loads no mur3d.js, so nothing it draws can be shown", page);
}

bool has_capture(JSContext* ctx) {
  Value global(ctx, JS_GetGlobalObject(ctx));
  Value tap(ctx, JS_GetPropertyStr(ctx, global.get(), "KRTap"));
  if (tap.is_exception()) JS_FreeValue(ctx, JS_GetException(ctx));
  return JS_IsObject(tap.get());
}

}  // namespace

Result<ScannedPage> scan_scripts(std::string_view html) {
  ScannedPage page;
  size_t cursor = 0;
  // The line reached so far, counted from the start as the scan goes, and where it begins.
  int line = 1;
  size_t line_start = 0;
  size_t counted = 0;
  for (;;) {
    size_t open = html.find("<script", cursor);
    if (open == std::string_view::npos) {
      page.html.append(html.substr(cursor));
      return page;
    }
    page.html.append(html.substr(cursor, open - cursor));
    size_t close = html.find('>', open);
    if (close == std::string_view::npos) return fail("a <script> tag that doesn't close");
    size_t end = html.find("</script>", close);
    if (end == std::string_view::npos) return fail("a <script> with no </script>");
    std::string_view tag = html.substr(open, close + 1 - open);
    for (; counted <= close; ++counted) {
      if (html[counted] == '\n') {
        if (line < INT_MAX) ++line;
        line_start = counted + 1;
      }
    }
    const int column = static_cast<int>(std::min<size_t>(close + 1 - line_start, INT_MAX - 1)) + 1;
    page.scripts.push_back({.src = src_of(tag),
                            .text = std::string(html.substr(close + 1, end - close - 1)),
                            .start = {.line = line, .column = column}});
    cursor = end + std::string_view("</script>").size();
  }
}

Result<LoadedPage> load_page(const HostSettings& settings, const std::filesystem::path& index,
                             std::string_view html, const std::shared_ptr<HostState>& state, JSContext* ctx) {
  std::filesystem::path page_folder = index.parent_path();
  TRY(install_kr(settings, page_folder, state, ctx));
  TRY(install_pixels(ctx));
  TRY(install_quad_vertices(ctx));
  TRY(install_label_places(ctx));
  TRY(install_mesh_bake(ctx));
  TRY(install_style_colours(ctx));
  for (std::string_view name : kHostScripts) TRY(run_host_script(ctx, name));
  const ScannedPage scanned = TRY(scan_scripts(html));

  Value page = TRY(global_function(ctx, "KRHost", "page"));
  Value markup = new_text(ctx, scanned.html);
  JSValueConst args[] = {markup.get()};
  TRY(call(ctx, page.get(), args));

  std::string inline_name = common::format("{}/index.html", settings.page);
  for (const PageScript& script : scanned.scripts) {
    if (!script.src) {
      TRY(eval_named(ctx, script.text, inline_name, script.start));
      continue;
    }
    const std::string text = TRY(src_script_text(settings.games, page_folder, *script.src));
    TRY(eval_named(ctx, text, *script.src));
    if (script.src->ends_with("mur3d.js")) {
      for (std::string_view name : kAfterMur3d) TRY(run_host_script(ctx, name));
    }
  }
  if (settings.bench) {
    for (std::string_view name : kBenchScripts) TRY(run_host_script(ctx, name));
  }
  LoadedPage loaded;
  if (!has_capture(ctx)) loaded.no_capture = no_capture_text(settings.page, html, scanned);
  return loaded;
}

}  // namespace js
