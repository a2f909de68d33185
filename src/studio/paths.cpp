// The home folder, the application folder and what the studio does with paths.
#include "studio/paths.h"

#include <cstdlib>
#include <optional>
#include <ranges>
#include <vector>

#include "common/format.h"
#include "common/utf8.h"
#include "studio/kept_path.h"

namespace studio {
namespace {

// A variable that is unset or not valid UTF-8 counts as missing, so the callers go on to their
// next name. One set to empty text is returned as an empty string and ends their search.
std::optional<std::string> usable_variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || !common::is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

// The base of the application folder: APPDATA, else the home HOME or USERPROFILE, else here.
std::filesystem::path base_folder() {
  for (const char* name : {"APPDATA", "HOME", "USERPROFILE"}) {
    if (std::optional<std::string> value = usable_variable(name)) return *value;
  }
  return ".";
}

// The path's components, empty ones (from "//" or a trailing "/") left out.
std::vector<std::string_view> components(std::string_view text) {
  // The views point into the caller's text, which must outlive them. "/home//me/" splits into "",
  // "home", "", "me" and "", and keeps "home" and "me".
  std::vector<std::string_view> parts;
  for (auto part : text | std::views::split('/')) {
    if (!part.empty()) parts.emplace_back(part.begin(), part.end());
  }
  return parts;
}

// The home folder's text without a closing "/" (but "/" itself stays "/").
std::string home_text() {
  std::string home = home_folder().string();
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  return home;
}

}  // namespace

std::filesystem::path kept_path(std::string_view name) { return app_folder() / common::format("{}.kept", name); }

std::filesystem::path app_folder() { return base_folder() / "Kestrune"; }

std::filesystem::path home_folder() {
  for (const char* name : {"USERPROFILE", "HOME"}) {
    if (std::optional<std::string> value = usable_variable(name)) return *value;
  }
  return {};
}

std::string tilde_path(const std::filesystem::path& path) {
  const std::string text = common::valid_utf8(path.string());
  const std::string home = home_text();
  // Every text starts with an empty one, so without the first check an unknown home would put "~"
  // before every path.
  if (home.empty() || !text.starts_with(home)) return text;
  const std::string_view rest = std::string_view(text).substr(home.size());
  // The match must end at a component: with the home "/home/me", "/home/meg/x" leaves "g/x" and is
  // shown whole.
  if (!rest.empty() && rest.front() != '/') return text;
  return "~" + std::string(rest);
}

std::string home_relative(std::string_view typed) {
  // Joining with an empty path adds the closing separator: "/home/me" becomes "/home/me/".
  if (typed == "~") return (home_folder() / "").string();
  if (!typed.starts_with("~/")) return std::string(typed);
  return (home_folder() / typed.substr(2)).string();
}

std::string folder_name(const std::filesystem::path& path) {
  const std::vector<std::string_view> parts = components(path.native());
  return parts.empty() ? std::string() : common::valid_utf8(parts.back());
}

bool same_folder(const std::filesystem::path& a, const std::filesystem::path& b) {
  // Components drop the leading "/", so "/games" and "games" both give just "games"; comparing
  // is_absolute() keeps them apart.
  return a.is_absolute() == b.is_absolute() && components(a.native()) == components(b.native());
}

std::filesystem::path absolute_folder(const std::filesystem::path& path) {
  if (path.empty() || path.is_absolute()) return path;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  // If the working folder can't be used, the path comes back relative, as it was given.
  return error ? path : absolute.lexically_normal();
}

}  // namespace studio
