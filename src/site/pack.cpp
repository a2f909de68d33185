/*
 * Builds the list of files a game goes to the site with, and the lines saying what stayed behind.
 * pack_game puts in the page, the profile and the engines first, then walks the game's folder and
 * tests each file found there. The order matters: a file of the folder can't displace one packed
 * before it. A file the tests turn away doesn't fail the pack, but one that can't be read does.
 */
#include "site/pack.h"

#include <algorithm>
#include <array>

#include "common/files.h"
#include "common/format.h"
#include "common/path_error.h"
#include "common/utf8.h"
#include "engines/engines.h"

namespace site {
namespace {

namespace fs = std::filesystem;

// The kinds of file the site serves, by what follows a name's last ".", in lower case.
constexpr std::array<std::string_view, 34> kServedKinds = {
    "html", "htm", "js",   "mjs",  "css",  "json", "txt",  "wasm", "glb", "gltf", "bin",  "ktx2",
    "basis", "png", "jpg", "jpeg", "webp", "gif",  "avif", "svg",  "ico", "ogg",  "oga",  "opus",
    "mp3",  "wav", "m4a",  "flac", "mp4",  "webm", "woff", "woff2", "ttf", "otf"};

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// Letters, digits, ".", "-" and "_" between the slashes, and no part empty.
bool site_takes_name(std::string_view name) {
  // True at the start and after each slash, so an empty name, "/a", "a//b" and "a/" are all
  // refused: the first and last by the final return, the others at the slash.
  bool part_empty = true;
  for (const char c : name) {
    if (c == '/') {
      if (part_empty) return false;
      part_empty = true;
      continue;
    }
    const bool fits = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                      c == '-' || c == '_';
    if (!fits) return false;
    part_empty = false;
  }
  return !part_empty;
}

bool has_hidden_part(std::string_view name) {
  // Here at stands on the first character of each part: in "a/.b/c" it goes from 0 to 2 and finds
  // the dot. After a trailing slash it equals the size, which the first test guards against.
  for (std::size_t at = 0; at <= name.size();) {
    if (at < name.size() && name[at] == '.') return true;
    const std::size_t slash = name.find('/', at);
    if (slash == std::string_view::npos) break;
    at = slash + 1;
  }
  return false;
}

// The page as it is served beside the engines: "../{engine}" in quotes loses its "../".
std::string page_beside_engines(std::string_view page) {
  std::string text(page);
  for (const std::string_view engine : engines::kEngineNames) {
    for (const char quote : {'"', '\''}) {
      const std::string from = common::format("{}../{}{}", quote, engine, quote);
      const std::string to = common::format("{}{}{}", quote, engine, quote);
      // The search goes on behind the text just put in, so the loop always moves forward. Both
      // quotes must fit: a longer path, such as one with a query after the engine's name, is left
      // as it is.
      for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
      }
    }
  }
  return text;
}

bool names_file_above(std::string_view page) {
  return page.find("\"../") != std::string_view::npos || page.find("'../") != std::string_view::npos;
}

// The games folder's own engine when it is a plain file, else the carried one; none when
// neither is there (an engine the program doesn't carry yet).
Result<std::optional<std::vector<std::uint8_t>>> engine_bytes(const fs::path& games_folder, std::string_view name) {
  const fs::path path = games_folder / name;
  std::error_code error;
  // symlink_status doesn't follow links, so a link in the engine's place falls through to the
  // carried engine. A plain file that can't be read is an error instead, not a silent change to
  // the carried one.
  if (fs::symlink_status(path, error).type() == fs::file_type::regular) return bytes_of(TRY(common::read_file(path)));
  if (const auto carried = engines::builtin_engine(name)) return bytes_of(*carried);
  return std::nullopt;
}

}  // namespace

std::string kind_of(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return "";
  std::string kind(name.substr(dot + 1));
  for (char& c : kind) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return kind;
}

Result<void> list_game_files(const fs::path& folder, std::string_view prefix, std::vector<ListedFile>& list) {
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return common::fail_at(folder, error);
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : entries) names.push_back(entry.path().filename().string());
  std::ranges::sort(names);  // byte order: upper case before lower case
  for (const std::string& raw : names) {
    // The path keeps the raw name so that the file can be opened, while the listed name is made
    // valid UTF-8.
    const fs::path path = folder / raw;
    const std::string name = common::valid_utf8(raw);
    const std::string relative = prefix.empty() ? name : common::format("{}/{}", prefix, name);
    // A link is neither a directory nor a regular file here, so a link back to a parent folder
    // can't make the recursion endless.
    const fs::file_type type = fs::symlink_status(path, error).type();
    if (error) continue;
    if (type == fs::file_type::directory) {
      TRY(list_game_files(path, relative, list));
    } else if (type == fs::file_type::regular) {
      list.emplace_back(relative, path);
    }
  }
  return {};
}

Result<SitePack> pack_game(const fs::path& games_folder, std::string_view id, std::string_view page,
                           const maker::GameProfile& profile) {
  SitePack pack;
  const std::string served_page = page_beside_engines(page);
  if (names_file_above(served_page)) {
    pack.left_out.push_back("the page still names a file above its folder (\"../…\"): it won't load on the site");
  }
  pack.files.push_back({"index.html", bytes_of(served_page)});
  pack.files.push_back({"game.json", bytes_of(maker::profile_json(profile))});
  for (const std::string_view engine : engines::kEngineNames) {
    std::optional<std::vector<std::uint8_t>> bytes = TRY(engine_bytes(games_folder, engine));
    if (bytes) pack.files.push_back({std::string(engine), std::move(*bytes)});
  }

  std::vector<ListedFile> listed;
  TRY(list_game_files(games_folder / id, "", listed));
  for (auto& [name, path] : listed) {
    if (name == "index.html" || name == "game.json") continue;
    // Finds the folder's own copies of the engines, and a second raw name that valid_utf8 turned
    // into a text already packed. These and hidden files are passed over without a line.
    const bool packed = std::ranges::any_of(pack.files, [&](const PackFile& file) { return file.name == name; });
    if (packed || has_hidden_part(name)) continue;
    const std::string kind = kind_of(name);
    // The kind is tested before the name, so a file gets one line at most: "my song.mid" is left
    // out for its kind, "my song.mp3" for its space.
    if (std::ranges::find(kServedKinds, kind) == kServedKinds.end()) {
      pack.left_out.push_back(common::format("{}: a kind of file the site doesn't serve (.{})", name, kind));
      continue;
    }
    if (!site_takes_name(name)) {
      pack.left_out.push_back(common::format("{}: a name the site doesn't take (letters, digits, . - _ only)", name));
      continue;
    }
    // The size is looked at first: a file too large to go is never read.
    const common::BoundedRead read = TRY(common::read_file_at_most(path, kMaxPackBytes));
    if (!read.bytes) {
      pack.left_out.push_back(
          common::format("{}: {} MB, more than the 8 MB one file can be", name, read.size / 1'000'000));
      continue;
    }
    pack.files.push_back({std::move(name), bytes_of(*read.bytes)});
  }
  return pack;
}

}  // namespace site
