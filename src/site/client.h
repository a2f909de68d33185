// The client of the maker's games site (Harrowmere): it asks the site to check a packed game or
// to take it for review. Each ask is one HTTPS POST of the pack's JSON body, made by the curl
// program; the access key is read from the key file at the moment of the ask and handed to curl
// on its standard input only. Every call blocks until the ask ends (curl is given 300 s) and
// may run on any thread: the command line's, or a site worker's.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/result.h"
#include "maker/val/json_value.h"
#include "site/body.h"
#include "site/pack.h"

namespace site {

// What one ask gives: the site's JSON answer, or one error text ready to show.
using SiteReply = Result<val::JsonValue>;

// The four characters every key begins with.
inline constexpr std::string_view kKeyPrefix = "hmg_";

// The site's address until HARROWMERE_SITE names one: a name that can't be looked up.
inline constexpr std::string_view kSiteNotSet = "https://site.not-set.invalid";

// Writes an ask's body into the sink it is given.
using BodyWriter = std::function<Result<void>(const BodySink& sink)>;

// The site's address, "https://host[:port]", from HARROWMERE_SITE (kSiteNotSet when it is not
// set). Fails when it is the placeholder ("no site is set: …") or isn't an https:// address of
// a host ("HARROWMERE_SITE isn't an https:// address of a host: {}").
Result<std::string> site_address();

// The key file: HARROWMERE_GAMES_KEY_FILE as it stands (also empty), else
// ".harrowmere-games-key" in the home folder, else that name alone.
std::filesystem::path key_file_path();

// Asks the site: `action` is "check" or "send"; the body is written into a file of its own
// (made only for this ask, readable by its owner alone, removed whatever happens). Every
// failure comes back as its text: no site, no key, the body file, curl, the site's status
// (401, 429, anything outside 200-299), an answer that isn't JSON.
SiteReply ask_site(std::string_view action, const BodyWriter& body);
SiteReply ask_site(std::string_view action, std::string_view body);

// The pack's files up to 8,388,608 bytes in all are asked about with the action "check" /
// "send"; a larger pack starts nothing and gives "{} MB: more than goes in one ask (8 MB); …".
SiteReply check_game(const SitePack& pack);
SiteReply send_game(const SitePack& pack);

// The lines a check's answer gives: "the site's check: ok" or "… not yet", then "  to fix: {}"
// for each error and "  for the reviewer: {}" for each warning, their control characters
// written out visibly (common::terminal_text).
std::vector<std::string> check_report_lines(const val::JsonValue& reply);

// "curl: {why}".
std::string curl_error(const std::error_code& error);

// "the site answered {status} with what isn't JSON ({why}): {the body's first 200 characters}".
std::string not_json_error(std::string_view status, std::string_view parse_error, std::string_view body);

}  // namespace site
