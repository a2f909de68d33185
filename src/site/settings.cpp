/*
 * Reads the environment and gives back a checked site address and the path of the key file.
 * site_address tidies the text, rules out the placeholder and lets is_host_and_port judge what
 * follows the scheme. key_file_path only builds a path and doesn't look whether the file is there.
 */
#include "site/settings.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "common/utf8.h"

namespace site {
namespace {

bool is_host_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// "host" or "host:port": a name or IPv4 address made of letters, digits, "-" and ".", and a
// port from 1 to 65535.
bool is_host_and_port(std::string_view text) {
  // A second colon lands in the port and fails the digit test.
  const std::size_t colon = text.find(':');
  const std::string_view host = text.substr(0, colon);
  if (host.empty() || host.front() == '-' || host.front() == '.') return false;
  if (!std::ranges::all_of(host, is_host_character)) return false;
  if (colon == std::string_view::npos) return true;
  const std::string_view port = text.substr(colon + 1);
  if (port.empty() || port.size() > 5 || !std::ranges::all_of(port, [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  // At most five digits reach atoi, so the number can't overflow an int; "99999" gets this far and
  // is refused by the range.
  const int number = std::atoi(std::string(port).c_str());
  return number >= 1 && number <= 65535;
}

// The variable when it is set to a non-empty text that is valid UTF-8.
std::optional<std::string> usable_variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0' || !common::is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

}  // namespace

Result<std::string> site_address() {
  const char* set = std::getenv("HARROWMERE_SITE");
  std::string address = set != nullptr ? common::valid_utf8(set) : std::string(kSiteNotSet);
  // One slash is taken off before the placeholder is compared, so the placeholder is known with a
  // slash too. A second slash or a path stays and fails as a host character.
  if (address.ends_with('/')) address.pop_back();
  if (address == kSiteNotSet) return fail("no site is set: put the site's address (https://…) in HARROWMERE_SITE");
  constexpr std::string_view kScheme = "https://";
  if (!address.starts_with(kScheme) || !is_host_and_port(std::string_view(address).substr(kScheme.size()))) {
    return fail("HARROWMERE_SITE isn't an https:// address of a host: {}", set != nullptr ? common::valid_utf8(set) : "");
  }
  return address;
}

std::filesystem::path key_file_path() {
  if (const char* chosen = std::getenv("HARROWMERE_GAMES_KEY_FILE")) return chosen;
  constexpr std::string_view kName = ".harrowmere-games-key";
  // An unset, empty or non-UTF-8 USERPROFILE leads on to HOME.
  for (const char* home : {"USERPROFILE", "HOME"}) {
    if (const auto folder = usable_variable(home)) return std::filesystem::path(*folder) / kName;
  }
  return kName;
}

}  // namespace site
