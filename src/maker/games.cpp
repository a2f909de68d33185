/*
 * Lists the games in a folder with the titles to show for them, and puts in the engine files it
 * lacks. Listing first gathers the directory's names, then keeps those that are real folders with
 * a plain index.html, gives each a title from games.json or the page, and sorts by the lower-cased
 * title. The title reader works on plain text and touches no files.
 */
#include "maker/games.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "common/utf8.h"
#include "engines/engines.h"
#include "common/files.h"
#include "common/path_error.h"
#include "maker/files.h"
#include "unicode_text/unicode.h"
#include "val/read.h"

namespace maker {
namespace {

namespace fs = std::filesystem;

// Uses lstat, so a link is reported as a link and fails the S_ISDIR and S_ISREG tests in
// list_games, even when it points to a folder or a file.
std::optional<struct stat> link_attributes(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
  return info;
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only `text` is lowered, so `what` must already be in small letters. Gives an offset from the
// start of `text`, not from `from`.
size_t find_ascii_caseless(std::string_view text, std::string_view what, size_t from) {
  if (what.size() > text.size()) return std::string_view::npos;
  for (size_t at = from; at + what.size() <= text.size(); ++at) {
    bool same = true;
    for (size_t k = 0; k < what.size() && same; ++k) same = ascii_lower(text[at + k]) == what[k];
    if (same) return at;
  }
  return std::string_view::npos;
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  // The search goes on after the text just put in, so a replacement is never replaced again in the
  // same pass: "&amp;amp;" becomes "&amp;", not "&".
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// The (id, name) pairs of games.json; empty when it is missing or not of the expected shape.
std::vector<std::pair<std::string, std::string>> games_json_pairs(const fs::path& folder) {
  std::vector<std::pair<std::string, std::string>> pairs;
  const auto text = common::read_utf8_file(folder / "games.json");
  if (!text) return pairs;
  const auto value = val::parse(*text);
  if (!value || !value->as_object()) return pairs;
  const auto* games = value->get("games");
  const auto* array = games ? games->as_array() : nullptr;
  if (!array) return pairs;
  for (const val::JsonValue& element : *array) {
    const auto* id = element.get("id");
    const auto* name = element.get("name");
    // An entry without a string id and a string name is passed over and the rest still count, so
    // its id is missing from GamesFolder::listed as well.
    if (id && name && id->as_string() && name->as_string()) pairs.emplace_back(*id->as_string(), *name->as_string());
  }
  return pairs;
}

}  // namespace

std::string page_title(std::string_view page) {
  const size_t open = find_ascii_caseless(page, "<title>", 0);
  if (open == std::string_view::npos) return {};
  // 7 is the length of "<title>". The opening tag is matched only in that bare form, so one with
  // attributes isn't found and the title comes out empty.
  const size_t start = open + 7;
  const size_t close = find_ascii_caseless(page, "</title>", start);
  if (close == std::string_view::npos) return {};
  std::string title(page.substr(start, close - start));
  // Five passes in this order, so "&amp;lt;" comes out as "&lt;" and is not undone twice.
  replace_all(title, "&lt;", "<");
  replace_all(title, "&gt;", ">");
  replace_all(title, "&quot;", "\"");
  replace_all(title, "&#39;", "'");
  replace_all(title, "&amp;", "&");
  return unicode_text::trim_white_space(title);
}

Result<GamesFolder> list_games(const fs::path& folder) {
  DIR* listing = ::opendir(folder.c_str());
  if (!listing) return common::fail_at(folder, common::system_error(errno));
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(listing);

  GamesFolder listed{folder, {}, {}};
  const auto pairs = games_json_pairs(folder);
  // Takes the ids as games.json has them, including those with no folder here.
  for (const auto& pair : pairs) listed.listed.push_back(pair.first);

  for (const std::string& name : names) {
    const fs::path game = folder / name;
    const auto attributes = link_attributes(game);
    if (!attributes || !S_ISDIR(attributes->st_mode)) continue;
    const auto page = link_attributes(game / "index.html");
    if (!page || !S_ISREG(page->st_mode)) continue;
    // Ids and titles are handled as UTF-8 text, while a directory name can be any bytes; a folder
    // whose name isn't valid UTF-8 is left out.
    if (!common::is_valid_utf8(name)) continue;
    std::string title = name;
    // Where games.json names an id twice, the first entry gives the title.
    const auto named = std::ranges::find(pairs, name, &std::pair<std::string, std::string>::first);
    if (named != pairs.end()) {
      title = named->second;
    } else if (const auto text = common::read_utf8_file(game / "index.html")) {
      // An empty title from the page leaves the id in place, as does a page that can't be read;
      // the game is listed either way.
      if (std::string from_page = page_title(*text); !from_page.empty()) title = std::move(from_page);
    }
    listed.games.push_back({name, std::move(title)});
  }
  std::vector<std::pair<std::string, GameEntry>> keyed;
  // The lower-cased key is worked out once for each game instead of at each comparison. std::move
  // is only a cast here: the entry is moved inside emplace_back, after lower has read the title.
  for (GameEntry& game : listed.games) keyed.emplace_back(unicode_text::lower(game.title), std::move(game));
  // Stable, so games whose keys are equal stay in the order the directory gave them.
  std::ranges::stable_sort(keyed, {}, &std::pair<std::string, GameEntry>::first);
  listed.games.clear();
  for (auto& [key, game] : keyed) listed.games.push_back(std::move(game));
  return listed;
}

Result<std::vector<std::string>> write_engines(const fs::path& folder) {
  std::vector<std::string> written;
  for (const engines::EngineFile& engine : engines::engine_files()) {
    const fs::path target = folder / engine.name;
    // Even a dangling link of that name counts as present, so nothing already there is replaced.
    if (something_at(target)) continue;
    TRY(common::write_file_atomically(target, engine.text, {.only_new = true}));
    written.emplace_back(engine.name);
  }
  return written;
}

}  // namespace maker
