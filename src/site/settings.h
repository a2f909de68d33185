// Where the site is and where the key lies: both read from the environment at each ask.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"

namespace site {

// The site's address until HARROWMERE_SITE names one: a name that can't be looked up.
inline constexpr std::string_view kSiteNotSet = "https://site.not-set.invalid";

// The site's address, "https://host[:port]", from HARROWMERE_SITE (kSiteNotSet when it is not
// set). Fails when it is the placeholder ("no site is set: …") or isn't an https:// address of
// a host ("HARROWMERE_SITE isn't an https:// address of a host: {}").
Result<std::string> site_address();

// The key file: HARROWMERE_GAMES_KEY_FILE as it stands (also empty), else
// ".harrowmere-games-key" in the home folder, else that name alone.
std::filesystem::path key_file_path();

}  // namespace site
