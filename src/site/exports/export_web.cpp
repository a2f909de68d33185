// The export as a web folder.
#include <array>

#include "common/files.h"
#include "common/format.h"
#include "site/exports/exports.h"
#include "site/exports/place.h"

namespace exports {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kFirstLine = "<!doctype html>";
constexpr std::string_view kBodyLine =
    "</head><body style=\"background:#050706;color:#e9ede8;font:16px monospace\">";

// The id as one part of a URL path: bytes outside A-Z a-z 0-9 - . _ ~ percent-encoded.
std::string url_part(std::string_view id) {
  std::string out;
  for (const char c : id) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~';
    if (plain) {
      out += c;
    } else {
      out += common::format("%{:02X}", static_cast<unsigned>(static_cast<unsigned char>(c)));
    }
  }
  return out;
}

// The page that sends the browser on to the game's page at once, with a link to it.
std::string web_page(std::string_view id, std::string_view name) {
  const std::string title = html_escape(name), address = html_escape(url_part(id));
  return common::format(
      "{}\n"
      "<html><head><meta charset=\"utf-8\"><title>{}</title>\n"
      "<meta http-equiv=\"refresh\" content=\"0; url={}/index.html\">\n"
      "{}\n"
      "<a href=\"{}/index.html\" style=\"color:#39ff88\">{}</a>\n"
      "</body></html>\n",
      kFirstLine, title, address, kBodyLine, address, title);
}

// An earlier web export: its index.html opens with this page's first lines.
bool is_earlier_web_export(const fs::path& folder) {
  const fs::path page = folder / "index.html";
  if (!is_plain_file(page)) return false;
  const Result<std::string> text = common::read_utf8_file(page);
  if (!text) return false;
  std::array<std::string_view, 4> lines{};
  std::string_view rest = *text;
  for (std::string_view& line : lines) {
    const std::size_t feed = rest.find('\n');
    if (feed == std::string_view::npos) return false;
    line = rest.substr(0, feed);
    rest.remove_prefix(feed + 1);
  }
  return lines[0] == kFirstLine && lines[3] == kBodyLine;
}

}  // namespace

Result<ExportResult> export_web(const maker::GamesFolder& games, std::string_view id, std::string_view name,
                                const fs::path& destination) {
  const fs::path web = destination / common::format("{} (web)", safe_file_name(name));
  const auto write = [&](const fs::path& folder) -> Result<std::uint64_t> {
    const std::uint64_t bytes = TRY(copy_game_with_engines(games.path, id, folder));
    const std::string page = web_page(id, name);
    // Errors name the export's own folder: the one being written is a hidden one beside it.
    TRY(common::write_file_atomically(folder / "index.html", page, {.only_new = true, .named_in_errors = &web}));
    return bytes + page.size();
  };
  const std::uint64_t bytes = TRY(export_in_place(web, games.path / id, is_earlier_web_export, write));
  return ExportResult{
      .folder = web, .note = "a page and its engines: put the folder on any web server, or open index.html", .bytes = bytes};
}

}  // namespace exports
